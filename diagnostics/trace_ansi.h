// The trace text for an ANSI terminal, less -R or grep: a colour sequence only where the colour
// changes, the trace's line breaks as CR LF, and every other control byte as the console's
// picture of it, so nothing in the trace can drive the terminal that shows it or break a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/console_server.h"

namespace pelmora {

// Console attribute (bits 0-3 foreground blue, green, red, intensity; 4-6 background) to SGR.
std::string AnsiColour(uint8_t attribute);

// Trace text in, ANSI text out, piece by piece: feed the ring's bytes to Reader() as they come
// and take Text() as it grows.
class AnsiTrace final : public ConsoleOutput {
  public:
    TraceReader& Reader() { return reader_; }
    std::string& Text() { return text_; }
    // The end: a CR still waiting, then the terminal's colours back to its own.
    void Finish();

    void WriteByte(uint8_t b) override;
    void NewLine() override;
    void SetAttribute(uint8_t attribute) override { wanted_ = attribute; }

  private:
    void Colour();

    TraceReader reader_{*this};
    std::string text_;
    int wanted_ = -1, shown_ = -1;  // -1: none asked for or written yet
};

// A whole trace at once.
std::string TraceToAnsi(std::string_view trace);

}  // namespace pelmora
