// The VT escape interpreter: collects ESC sequences, carries out the ones it knows on the
// screen, and hands back the bytes of any other sequence as text.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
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

// The parameter text of a control sequence (between "ESC [" and the final byte), read once
// into numbers for the readers below.
struct ParamList {
    static constexpr int kKept = 16;  // fields kept as numbers; later ones are read from the text
    std::string_view text;
    int count = 0;                  // number of fields: 0 for empty text, else the ";" plus 1
    bool question = false;          // a "?" somewhere
    bool firstFits = true;          // with one field: it holds digits only and fits 32 bits
    int32_t field[kKept + 1] = {};  // empty, missing or out-of-range fields are 0; the last
                                    // is spare, where fields past kKept may be written
};

namespace vtparams {
// Empty text: 0. Otherwise the whole text must be a decimal that fits 32 bits.
bool Single(const ParamList& p, int32_t& value);
// Number of fields; -1 when a "?" makes it malformed.
inline int Count(const ParamList& p) {
    return p.question ? -1 : p.count;
}
int32_t FieldFromText(const ParamList& p, int i);
// Field i (from 1); empty, missing or out-of-range fields give 0.
inline int32_t Field(const ParamList& p, int i) {
    if (i < 1 || i > p.count) return 0;
    return i <= ParamList::kKept ? p.field[i - 1] : FieldFromText(p, i);
}
}  // namespace vtparams

class VtFilter final {
  public:
    // The longest sequence collected, ESC included: the byte after it ends it as rejected.
    static constexpr int kMaxSequence = 250;

    VtFilter(Screen& screen, SendPath& send, const Clock& clock)
        : screen_(screen), send_(send), clock_(clock) {}

    Bytes Filter(uint8_t b);
    // True when Filter(b) would hand b straight back.
    bool PassesThrough(uint8_t b) const { return b != 0x1B && !InEscape; }
    // What Filter(b) does with the start of a control sequence (ESC, then "[") and with a
    // parameter byte that still has room: keeps the byte and hands back nothing. False, and
    // nothing done, for any other byte; Filter(b) then does the rest.
    bool Collects(uint8_t b) {
        if (!InEscape) {
            if (b != 0x1B || EscLength != 0) return false;
            InEscape = true;
            EscBuffer[EscLength++] = b;
            return true;
        }
        if (EscLength == 1) {
            if (b != '[') return false;
            EscBuffer[EscLength++] = b;
            StartParameters();
            return true;
        }
        const uint8_t kind = kParameterKind[b];
        if (kind == 0 || EscLength >= kMaxSequence || EscBuffer[1] != '[') return false;
        EscBuffer[EscLength++] = b;
        AddParameter(b, kind);
        return true;
    }

    // Collects on each byte from p on, while it keeps them; returns the first byte it left.
    // The parameters, most of a control sequence, are read in one loop of collector steps.
    const uint8_t* CollectRun(const uint8_t* p, const uint8_t* end) {
        if (!InEscape) {
            if (end - p < 2 || p[0] != 0x1B || p[1] != '[' || EscLength != 0) return p;
            InEscape = true;
            EscBuffer[0] = 0x1B;
            EscBuffer[1] = '[';
            EscLength = 2;
            StartParameters();
            p += 2;
        } else if (EscLength == 1) {
            if (p == end || !Collects(*p)) return p;
            ++p;
        }
        if (EscBuffer[1] != '[') return p;
        // The collector's state in locals for the loop, the room left counted once.
        int len = EscLength, field = field_;
        int64_t value = value_;
        bool question = params_.question;
        const uint8_t* stop = p + std::min<ptrdiff_t>(end - p, kMaxSequence - len);
        for (; p < stop; ++p) {
            const uint8_t b = *p;
            const uint8_t kind = kParameterKind[b];
            if (kind == 0) break;
            EscBuffer[len++] = b;
            CollectStep(params_.field, field, value, question, b, kind);
        }
        EscLength = len;
        field_ = field;
        value_ = value;
        params_.question = question;
        return p;
    }

    // The mnemonic of a sequence the dispatch tables carry out (CUU, SGR, DECSC ...); empty for
    // any other final byte.
    enum class SequenceKind { Control, Escape };  // ESC [ ... final; ESC and one byte
    static std::string_view Mnemonic(SequenceKind kind, uint8_t final);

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
    // Stamped by EscPass. The program points it at the link's stamp, which a connect also sets.
    std::atomic<uint64_t>* LastEscTime = &ownEscTime_;
    TraceSink* trace = nullptr;  // set while diagnostics trace sequences
    // The time of the byte being processed, when the caller has just read the clock anyway
    // (the pump reads it before every byte for its budget); null: read the clock.
    const uint64_t* now = nullptr;

  private:
    using Params = const ParamList&;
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

    // What each byte is inside the parameters: 0 for any that ends them.
    enum : uint8_t { kDigit = 1, kSeparator = 2, kQuestion = 3 };
    static constexpr auto kParameterKind = [] {
        std::array<uint8_t, 256> t{};
        for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = kDigit;
        t[';'] = kSeparator;
        t['?'] = kQuestion;
        return t;
    }();

    // The parameters are read as their bytes arrive, so the handlers find numbers.
    static constexpr int64_t kTooBig = int64_t(INT32_MAX) + 1;  // any value past 32 bits
    void StartParameters() {
        params_.question = false;
        params_.firstFits = true;
        field_ = 0;
        value_ = 0;
    }
    // The collector's one step: parameter byte b of its kind (never 0) into the fields. A digit
    // grows the field being read; ";" stores it (past the kept ones, into the spare slot) and
    // starts the next at 0; "?" marks the text and spoils the field. Selections, not branches:
    // digits, ";" and "?" follow each other in no order a predictor could learn. Whether a
    // single field fits is settled by the final byte's EndField, the only time it counts.
    static void CollectStep(int32_t* fields, int& field, int64_t& value, bool& question, uint8_t b,
                            uint8_t kind) {
        const bool isDigit = kind == kDigit, isSep = kind == kSeparator;
        fields[isSep ? std::min(field, ParamList::kKept) : ParamList::kKept] =
            value < kTooBig ? int32_t(value) : 0;
        field += isSep;
        question |= kind == kQuestion;
        const int64_t more = std::min<int64_t>(value * 10 + (b - '0'), kTooBig);
        value = isDigit ? more : isSep ? 0 : kTooBig;
    }
    void AddParameter(uint8_t b, uint8_t kind) {
        CollectStep(params_.field, field_, value_, params_.question, b, kind);
    }
    // The field the final byte ends.
    void EndField() {
        if (field_ < ParamList::kKept)
            params_.field[field_] = value_ < kTooBig ? int32_t(value_) : 0;
        if (field_ == 0) params_.firstFits = value_ < kTooBig;
        ++field_;
        value_ = 0;
    }
    void ControlSequence(uint8_t final);
    void EscapeSequence(uint8_t b);

    Screen& screen_;
    SendPath& send_;
    const Clock& clock_;
    ParamList params_;
    int field_ = 0;      // index of the field being read
    int64_t value_ = 0;  // its value so far, kTooBig once it is not a 32-bit number
    Bytes result_;
    uint8_t out_[256] = {};
    std::atomic<uint64_t> ownEscTime_{0};
};

}  // namespace pelmora
