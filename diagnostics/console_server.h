// The console server's own logic, apart from its window: the banner, the reading of the trace
// text and the read step that moves the ring's text onto the console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/console_ring.h"

namespace pelmora {

// Where the trace text is shown: characters (code page 437 bytes, control bytes as their
// pictures), the trace's line breaks, and text attributes (bits 0-3 foreground blue, green,
// red, intensity; bits 4-6 background blue, green, red).
class ConsoleOutput {
  public:
    virtual ~ConsoleOutput() = default;
    virtual void WriteByte(uint8_t b) = 0;
    virtual void NewLine() = 0;
    virtual void SetAttribute(uint8_t attribute) = 0;
};

// Reads the trace byte stream. The trace breaks its lines with CR LF and uses no other
// control byte of its own, so only that pair is a line break; every other byte below 0x20,
// a lone CR or LF included, is a character shown as its picture. Bytes a board put inside a
// sequence therefore cannot start a line of their own. Bytes of 0x80 and above set the
// attribute to the byte AND 0x7F. A CR at the end of what has arrived waits for the next byte.
class TraceReader {
  public:
    explicit TraceReader(ConsoleOutput& out) : out_(out) {}
    void Put(uint8_t b);
    void Put(std::string_view text) {
        for (char c : text) Put(uint8_t(c));
    }
    // The end of the text: a CR still waiting is shown as its picture.
    void Finish();

  private:
    ConsoleOutput& out_;
    bool heldCr_ = false;
};

// The box with the server's title and the block name, in single-line box characters.
std::string ServerBanner(std::string_view blockName);
// The banner onto the console: its box bytes are characters, not colours.
void PrintBanner(std::string_view blockName, ConsoleOutput& out);

// Takes every byte waiting in the ring, one at a time, into the reader. Returns how many
// bytes it took.
size_t DrainRing(ConsoleRing& ring, TraceReader& reader);

}  // namespace pelmora
