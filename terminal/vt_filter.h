// The VT escape interpreter: collects ESC sequences, carries out the ones it knows on the
// screen, and hands back the bytes of any other sequence as text.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "core/byte_filter.h"
#include "core/host.h"
#include "core/send_path.h"
#include "core/trace_sink.h"
#include "terminal/screen.h"

namespace pelmora {

enum MouseModeFlags : uint16_t {
    kMouseX10 = 0x0001,
    kMouseNormal = 0x0010,
    kMouseSgr = 0x0100,
    kMouseUrxvt = 0x1000,
};

class VtFilter final : public ByteFilter {
  public:
    VtFilter(Screen& screen, SendPath& send, const Clock& clock)
        : screen_(screen), send_(send), clock_(clock) {}

    Bytes Filter(uint8_t b) override;
    // True when Filter(b) would hand b straight back.
    bool PassesThrough(uint8_t b) const { return b != 0x1B && !InEscape; }

    // End of a sequence: accepted, or rejected and returned as text.
    void EscPass();
    void EscFail();

    bool InEscape = false;
    uint8_t EscBuffer[256] = {};
    int EscLength = 0;

    // The saved cursor: position and attributes, restored together once.
    int SavedCol = -1, SavedRow = -1;
    CharAttributes SavedAttributes;

    uint16_t MouseMode = 0;
    // Stamped by EscPass. Points at the link's stamp in the window, which a connect also sets.
    std::atomic<uint64_t>* LastEscTime = &ownEscTime_;
    TraceSink* trace = nullptr;  // set while diagnostics trace sequences
    // The time of the byte being processed, when the caller has just read the clock anyway
    // (the pump reads it before every byte for its budget); null: read the clock.
    const uint64_t* Now = nullptr;

  private:
    using Params = std::string_view;
    // Control sequence handlers (ESC [ params final). False: malformed.
    bool CursorUp(Params p);
    bool CursorDown(Params p);
    bool CursorRight(Params p);
    bool CursorLeft(Params p);
    bool CursorPosition(Params p);
    bool EraseInDisplay(Params p);
    bool EraseInLine(Params p);
    bool InsertChars(Params p);
    bool DeleteChars(Params p);
    bool EraseChars(Params p);
    bool InsertLines(Params p);
    bool DeleteLines(Params p);
    bool SelectRendition(Params p);
    bool SetScrollRegion(Params p);
    bool StatusReport(Params p);
    bool SetMode(Params p);
    bool ResetMode(Params p);
    bool ChangeMode(Params p, bool on);
    // Escape handlers (ESC byte).
    void SaveCursor();
    void RestoreCursor();
    void Index();
    void NextLine();
    void ReverseIndex();

    void ControlSequence(uint8_t final);
    void EscapeSequence(uint8_t b);

    Screen& screen_;
    SendPath& send_;
    const Clock& clock_;
    Bytes result_;
    uint8_t out_[256] = {};
    std::atomic<uint64_t> ownEscTime_{0};
};

// Parameter readers over the text between "ESC [" and the final byte.
namespace vtparams {
// Empty text: 0. Otherwise the whole text must be a decimal that fits 32 bits.
bool Single(std::string_view text, int32_t& value);
// Number of fields; -1 when a "?" makes it malformed.
int Count(std::string_view text);
// Field i (from 1); empty, missing or out-of-range fields give 0.
int32_t Field(std::string_view text, int i);
// The fields in order, each read once: Field(text, 1), Field(text, 2) ... while More().
class FieldReader {
  public:
    explicit FieldReader(std::string_view text)
        : pos_(text.data()), end_(text.data() + text.size()) {}
    int32_t Next();
    // True when the field just read ended at a ";", so another follows.
    bool More() const { return more_; }

  private:
    const char* pos_;
    const char* end_;
    bool more_ = false;
};
}  // namespace vtparams

}  // namespace pelmora
