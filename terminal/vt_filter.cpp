/*
 * Takes the received bytes one at a time, lets ordinary ones through and holds back everything
 * from an ESC on until the sequence is complete. Filter collects the bytes in EscBuffer and hands
 * a finished sequence to a handler chosen by its last byte, which acts on the screen, the mouse
 * mode or the send path. A handled sequence yields no output, while a rejected one is given back
 * byte for byte. Both ends reset EscLength and InEscape, which carry the state from one call to
 * the next. Parameter fields are gathered as the bytes arrive, so they have to be started at the
 * bracket and ended at the final byte before a handler reads them.
 */
#include "terminal/vt_filter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace pelmora {

namespace vtparams {

// Missing parameters succeed with the value 0, so each caller decides what 0 means to it. More
// than one field, or a first field marked as not fitting, is refused.
bool Single(const ParamList& p, int32_t& value) {
    if (p.text.empty()) {
        value = 0;
        return true;
    }
    if (p.count != 1 || !p.firstFits) return false;
    value = p.field[0];
    return true;
}

// Reads field i, counted from 1, out of the raw text. For "5;12;7" and i = 2 the position moves to
// 2 and the digits up to the next semicolon give 12. An empty field, one holding anything but
// digits, or one above INT32_MAX gives 0.
int32_t FieldFromText(const ParamList& p, int i) {
    const std::string_view t = p.text;
    size_t pos = 0;
    // The caller must keep i within the number of fields: a failed find returns npos, which plus 1
    // wraps to 0 and would read the first field again.
    for (int k = 1; k < i; ++k) pos = t.find(';', pos) + 1;
    int64_t v = 0;
    for (; pos < t.size() && t[pos] != ';'; ++pos) {
        if (t[pos] < '0' || t[pos] > '9') return 0;
        // The sum is 64 bits wide and checked after each digit, so it can't overflow before the
        // check sees it.
        if ((v = v * 10 + (t[pos] - '0')) > INT32_MAX) return 0;
    }
    return int32_t(v);
}

}  // namespace vtparams

namespace {
// "n, 0 -> 1": a single parameter where 0 (or nothing) counts as 1.
bool CountArg(const ParamList& p, int64_t& n) {
    int32_t v;
    if (!vtparams::Single(p, v)) return false;
    // The count is widened to 64 bits so that adding it to a cursor position or subtracting it
    // can't overflow, even at INT32_MAX.
    n = v == 0 ? 1 : v;
    return true;
}
int64_t OneIfZero(int32_t v) {
    return v == 0 ? 1 : v;
}
// A computed coordinate of -1 must clamp like any other, not read as "keep this coordinate".
int64_t Target(int64_t v) {
    return v == -1 ? 0 : v;
}
}  // namespace

// The two dispatch tables: final byte, mnemonic, handler.
// clang-format off
// Control sequences: ESC [ parameters final.
#define PELMORA_VT_CSI_TABLE(X)               \
    X('A', CUU,     CursorUp)                 \
    X('B', CUD,     CursorDown)               \
    X('C', CUF,     CursorRight)              \
    X('D', CUB,     CursorLeft)               \
    X('H', CUP,     CursorPosition)           \
    X('f', HVP,     CursorPosition)           \
    X('J', ED,      EraseInDisplay)           \
    X('K', EL,      EraseInLine)              \
    X('@', ICH,     InsertChars)              \
    X('P', DCH,     DeleteChars)              \
    X('X', ECH,     EraseChars)               \
    X('L', IL,      InsertLines)              \
    X('M', DL,      DeleteLines)              \
    X('m', SGR,     SelectRendition)          \
    X('r', DECSTBM, SetScrollRegion)          \
    X('n', DSR,     StatusReport)             \
    X('h', SM,      SetMode)                  \
    X('l', RM,      ResetMode)
// Escape sequences: ESC and one byte.
#define PELMORA_VT_ESC_TABLE(X)               \
    X('7', DECSC,   SaveCursor)               \
    X('8', DECRC,   RestoreCursor)            \
    X('D', IND,     Index)                    \
    X('E', NEL,     NextLine)                 \
    X('M', RI,      ReverseIndex)
// clang-format on

std::string_view VtFilter::Mnemonic(SequenceKind kind, uint8_t final) {
// The kind has to be known because the two tables share final bytes: 'D' is CUB as a control
// sequence but IND as an escape sequence. An unlisted byte gives an empty view.
#define PELMORA_NAME(ch, mnemonic, fn) \
    case ch: return #mnemonic;
    if (kind == SequenceKind::Control) {
        switch (final) {
            PELMORA_VT_CSI_TABLE(PELMORA_NAME)
            default: return {};
        }
    }
    switch (final) {
        PELMORA_VT_ESC_TABLE(PELMORA_NAME)
        default: return {};
    }
#undef PELMORA_NAME
}

void VtFilter::ControlSequence(uint8_t final) {
    ParamList& params = params_;
    // Leaves out ESC and the bracket in front and the final byte behind. ESC [ 12;5 H has length
    // 7, so the text is the 4 characters "12;5". The view points into EscBuffer, so handlers must
    // be done with it before the next sequence is collected.
    params.text = {reinterpret_cast<const char*>(EscBuffer) + 2, size_t(EscLength - 3)};
    if (params.text.empty()) {
        params.count = 0;
    } else {
        // The last field has no semicolon after it, so it is ended here, before the count is taken
        // from field_.
        EndField();
        params.count = field_;
    }
    bool ok = false;
    switch (final) {
#define PELMORA_CASE(ch, mnemonic, fn) \
    case ch: ok = fn(params); break;
        PELMORA_VT_CSI_TABLE(PELMORA_CASE)
#undef PELMORA_CASE
        default: ok = false; break;
    }
    if (ok)
        EscPass();
    else
        EscFail();
}

void VtFilter::EscapeSequence(uint8_t b) {
    switch (b) {
#define PELMORA_CASE(ch, mnemonic, fn) \
    case ch: fn(); break;
        PELMORA_VT_ESC_TABLE(PELMORA_CASE)
#undef PELMORA_CASE
        default: EscFail(); return;
    }
    EscPass();
}

// An empty result means the byte was kept or its sequence carried out. Other results point into
// out_, which later calls overwrite, so the caller has to use them before the next byte goes in.
Bytes VtFilter::Filter(uint8_t b) {
    if (b == 0x1B) InEscape = true;
    if (!InEscape) {
        out_[0] = b;
        return {out_, 1};
    }
    result_ = {};
    EscBuffer[EscLength++] = b;
    if (EscLength == 1) return result_;
    // The byte is stored before the length is checked, so EscBuffer must hold kMaxSequence + 1
    // bytes, and so must out_, since EscFail copies them all.
    if (EscLength > kMaxSequence) {
        EscFail();
        return result_;
    }
    if (EscBuffer[1] == '[') {
        if (EscLength == 2) {
            StartParameters();
            return result_;
        }
        // Kind 0 marks a byte that is no parameter. It ends the sequence whether or not the table
        // knows it; an unknown one fails in ControlSequence.
        if (const uint8_t kind = kParameterKind[b]) {
            AddParameter(b, kind);
            return result_;
        }
        ControlSequence(b);
        return result_;
    }
    EscapeSequence(b);
    return result_;
}

// Leaves result_ as the empty one Filter set, so none of the sequence shows as text. Only
// sequences carried out update LastEscTime; the release store lets a thread that reads it with
// acquire also see what was written before.
void VtFilter::EscPass() {
    if (trace) trace->EscPass({reinterpret_cast<const char*>(EscBuffer), size_t(EscLength)});
    EscLength = 0;
    InEscape = false;
    LastEscTime->store(now ? *now : clock_.NowMs(), std::memory_order_release);
}

void VtFilter::EscFail() {
    if (trace) trace->EscFail({reinterpret_cast<const char*>(EscBuffer), size_t(EscLength)});
    // The copy and the result both need EscLength, so it is reset only after them.
    std::memcpy(out_, EscBuffer, size_t(EscLength));
    result_ = {out_, size_t(EscLength)};
    EscLength = 0;
    InEscape = false;
}

// ---- control sequence handlers ----

bool VtFilter::CursorUp(Params p) {
    int64_t n;
    if (!CountArg(p, n)) return false;
    Screen& s = screen_;
    // The top margin stops a cursor that starts on or below it: with ScrollTop 5, row 8 less 10
    // gives 5. A cursor already above the margin may go on to the screen's edge: row 3 less 4
    // gives -1, which Target turns into 0 so that it isn't taken as "keep the row".
    int64_t row = s.CursorRow < s.ScrollTop ? s.CursorRow - n
                                            : std::max<int64_t>(s.CursorRow - n, s.ScrollTop);
    s.MoveCursor(-1, Target(row));
    return true;
}

bool VtFilter::CursorDown(Params p) {
    int64_t n;
    if (!CountArg(p, n)) return false;
    Screen& s = screen_;
    // The mirror of CursorUp: with ScrollBottom 20, row 18 plus 5 stops at 20, while row 22 is
    // already past the margin and is held only by MoveCursor.
    int64_t row = s.CursorRow > s.ScrollBottom ? s.CursorRow + n
                                               : std::min<int64_t>(s.CursorRow + n, s.ScrollBottom);
    s.MoveCursor(-1, Target(row));
    return true;
}

bool VtFilter::CursorRight(Params p) {
    int64_t n;
    if (!CountArg(p, n)) return false;
    screen_.MoveCursor(Target(screen_.CursorCol + n), -1);
    return true;
}

bool VtFilter::CursorLeft(Params p) {
    int64_t n;
    if (!CountArg(p, n)) return false;
    screen_.MoveCursor(Target(screen_.CursorCol - n), -1);
    return true;
}

bool VtFilter::CursorPosition(Params p) {
    // The text gives the row first but MoveCursor takes the column first, so "12;5" becomes
    // MoveCursor(5, 12). A lone parameter is the row, with column 1.
    int k = vtparams::Count(p);
    if (k == 0) {
        screen_.MoveCursor(1, 1);
    } else if (k == 1) {
        screen_.MoveCursor(1, OneIfZero(vtparams::Field(p, 1)));
    } else if (k == 2) {
        screen_.MoveCursor(OneIfZero(vtparams::Field(p, 2)), OneIfZero(vtparams::Field(p, 1)));
    } else {
        return false;
    }
    return true;
}

bool VtFilter::EraseInDisplay(Params p) {
    int32_t n;
    if (!vtparams::Single(p, n)) return false;
    Screen& s = screen_;
    switch (n) {
        case 0:
            s.ClearArea(s.CursorCol, s.CursorRow, kCols, s.CursorRow);
            // An area is a rectangle, so the rest of the cursor's row and the full rows below it
            // are cleared separately. On row 24 nothing lies below, and the area would start at
            // row 25.
            if (s.CursorRow < kRows) s.ClearArea(1, s.CursorRow + 1, kCols, kRows);
            return true;
        case 1:
            if (s.CursorRow > 1) s.ClearArea(1, 1, kCols, s.CursorRow - 1);
            s.ClearArea(1, s.CursorRow, s.CursorCol, s.CursorRow);
            return true;
        case 2: s.ClearArea(1, 1, kCols, kRows); return true;
        default: return false;
    }
}

bool VtFilter::EraseInLine(Params p) {
    int32_t n;
    if (!vtparams::Single(p, n)) return false;
    Screen& s = screen_;
    switch (n) {
        // The cursor's own cell is cleared in mode 0 as well as in mode 1.
        case 0: s.ClearArea(s.CursorCol, s.CursorRow, kCols, s.CursorRow); return true;
        case 1: s.ClearArea(1, s.CursorRow, s.CursorCol, s.CursorRow); return true;
        case 2: s.ClearArea(1, s.CursorRow, kCols, s.CursorRow); return true;
        default: return false;
    }
}

// Beyond 80 cells or 24 rows further rounds find only blanks, so the repeats stop there.
bool VtFilter::InsertChars(Params p) {
    int64_t n;
    if (!CountArg(p, n)) return false;
    for (int64_t i = 0; i < std::min<int64_t>(n, kCols); ++i)
        screen_.ScrollLine(screen_.CursorCol, kCols, screen_.CursorRow, +1);
    return true;
}

bool VtFilter::DeleteChars(Params p) {
    int64_t n;
    if (!CountArg(p, n)) return false;
    for (int64_t i = 0; i < std::min<int64_t>(n, kCols); ++i)
        screen_.ScrollLine(screen_.CursorCol, kCols, screen_.CursorRow, -1);
    return true;
}

bool VtFilter::EraseChars(Params p) {
    int64_t n;
    if (!CountArg(p, n)) return false;
    Screen& s = screen_;
    // The end column is inclusive: column 10 and n = 3 clear 10 to 12. It is passed on uncapped,
    // so clipping at column 80 is left to ClearArea.
    s.ClearArea(s.CursorCol, s.CursorRow, s.CursorCol + n - 1, s.CursorRow);
    return true;
}

bool VtFilter::InsertLines(Params p) {
    int64_t n;
    if (!CountArg(p, n)) return false;
    Screen& s = screen_;
    // Outside the scroll region nothing moves, yet the sequence still counts as handled, so its
    // bytes don't turn up as text. For areas -1 moves rows down and +1 moves them up.
    if (s.CursorRow >= s.ScrollTop && s.CursorRow <= s.ScrollBottom) {
        for (int64_t i = 0; i < std::min<int64_t>(n, kRows); ++i)
            s.ScrollArea(1, s.CursorRow, kCols, s.ScrollBottom, -1);
    }
    return true;
}

bool VtFilter::DeleteLines(Params p) {
    int64_t n;
    if (!CountArg(p, n)) return false;
    Screen& s = screen_;
    if (s.CursorRow >= s.ScrollTop && s.CursorRow <= s.ScrollBottom) {
        for (int64_t i = 0; i < std::min<int64_t>(n, kRows); ++i)
            s.ScrollArea(1, s.CursorRow, kCols, s.ScrollBottom, +1);
    }
    return true;
}

namespace {
// What one rendition value does to each attribute: keep it (mask all ones) or clear it (mask
// 0), then add the value given; `defaultFore` all ones adds `DefaultFore` to the text colour.
// Carried out without a branch per value, since colourful text changes rendition every few
// characters in no order a predictor could learn.
struct RenditionEffect {
    int8_t foreKeep = -1, fore = 0, defaultFore = 0;
    int8_t backKeep = -1, back = 0;
    uint8_t styleKeep = 0xFF, style = 0;
    bool dimKeep = true, dim = false;
    bool reverseKeep = true, reverse = false;
};

constexpr RenditionEffect EffectOf(int v) {
    RenditionEffect e;
    if (v >= 30 && v <= 37) {
        e.foreKeep = 0;
        e.fore = int8_t(v - 30);
    } else if (v >= 40 && v <= 47) {
        e.backKeep = 0;
        e.back = int8_t(v - 40);
    } else {
        switch (v) {
            case 0:  // every attribute back to its default
                e = {0, 0, -1, 0, int8_t(Screen::DefaultBack), 0, 0, false, false, false, false};
                break;
            // Bold and underline keep the style bits already set, so 1 followed by 4 leaves both
            // on.
            case 1: e.style = kStyleBold; break;
            case 2: e.dim = true; break;
            case 4: e.style = kStyleUnderline; break;
            case 7: e.reverse = true; break;
            case 39:
                e.foreKeep = 0;
                e.defaultFore = -1;
                break;
            case 49:
                e.backKeep = 0;
                e.back = int8_t(Screen::DefaultBack);
                break;
            default: break;  // 5, 22, 38 and every other value: ignored
        }
    }
    return e;
}

// The same effect on the attributes packed in two words, so that a value costs two ands and
// three ors: the colours as two 32-bit lanes (text low), and style, dim and reverse as bytes.
struct PackedEffect {
    uint64_t colourKeep, colour, defaultFore;
    uint32_t flagKeep, flag;
};

constexpr uint64_t Lanes(int8_t low, int8_t high) {
    // Sign extension turns a keep mask of -1 into 32 one bits. The step through uint32_t stops
    // those bits from spilling out of the low lane into the high one.
    return uint64_t(uint32_t(int32_t(low))) | uint64_t(uint32_t(int32_t(high))) << 32;
}
constexpr uint32_t Flags(uint8_t style, bool dim, bool reverse) {
    return uint32_t(style) | uint32_t(dim) << 8 | uint32_t(reverse) << 16;
}
constexpr PackedEffect Pack(const RenditionEffect& e) {
    return {Lanes(e.foreKeep, e.backKeep), Lanes(e.fore, e.back), Lanes(e.defaultFore, 0),
            Flags(e.styleKeep, e.dimKeep, e.reverseKeep), Flags(e.style, e.dim, e.reverse)};
}

constexpr int kLastRendition = 50;  // stands for every value from 50 on, all ignored
constexpr auto kRenditions = [] {
    std::array<PackedEffect, kLastRendition + 1> t{};
    for (int v = 0; v <= kLastRendition; ++v) t[size_t(v)] = Pack(EffectOf(v));
    return t;
}();
}  // namespace

bool VtFilter::SelectRendition(Params p) {
    // Empty text counts as one field, 0.
    const int count = p.text.empty() ? 1 : vtparams::Count(p);
    // Returns before the attributes are touched, so a refused sequence changes none of them.
    if (count < 0) return false;
    // Applied in order to a copy that then replaces the attributes whole.
    Screen& s = screen_;
    const CharAttributes& a = s.Attributes;
    uint64_t colours = uint64_t(uint32_t(a.ForeColour)) | uint64_t(uint32_t(a.BackColour)) << 32;
    uint32_t flags = Flags(a.FontStyle, a.DimAttr, a.ReverseAttr);
    const uint64_t defaultFore = uint32_t(s.DefaultFore);
    auto apply = [&](uint32_t v) {  // v never negative
        // For "1;31" on default attributes, the first value adds the bold bit, the second clears
        // the text lane and puts 1 there, and the third round applies value 50, which changes
        // nothing.
        const PackedEffect& e = kRenditions[std::min<uint32_t>(v, kLastRendition)];
        colours = (colours & e.colourKeep) | e.colour | (defaultFore & e.defaultFore);
        flags = (flags & e.flagKeep) | e.flag;
    };
    // The first fields always, those past the count as the ignored value: a loop of one to
    // three rounds, as most renditions have, would end at a different round each time.
    constexpr int kAlways = 3;
    // Empty text has p.count 0, so the first round applies 0 and resets everything. The array
    // counts from 0 and Field from 1, which is why the next loop starts at 4, right after
    // field[2].
    for (int i = 0; i < kAlways; ++i)
        apply(i < p.count ? uint32_t(p.field[i]) : i == 0 ? 0 : kLastRendition);
    for (int i = kAlways + 1; i <= count; ++i) apply(uint32_t(vtparams::Field(p, i)));
    s.Attributes = {int(uint32_t(colours)), int(uint32_t(colours >> 32)), uint8_t(flags),
                    bool((flags >> 8) & 1), bool((flags >> 16) & 1)};
    return true;
}

bool VtFilter::SetScrollRegion(Params p) {
    int k = vtparams::Count(p);
    Screen& s = screen_;
    if (k == 0) {
        s.ScrollTop = 1;
        s.ScrollBottom = kRows;
    } else if (k == 2) {
        int top = std::max<int32_t>(vtparams::Field(p, 1), 1);
        int bottom = std::min<int32_t>(vtparams::Field(p, 2), kRows);
        // Together with the two limits above this gives 1 <= top < bottom <= kRows. "5;40" sets 5
        // to 24; "0;0" gives top 1 and bottom 0 and leaves the region alone, though the cursor
        // still goes home.
        if (bottom > top) {
            s.ScrollTop = top;
            s.ScrollBottom = bottom;
        }
    } else {
        return false;
    }
    s.MoveCursor(1, 1);
    return true;
}

bool VtFilter::StatusReport(Params p) {
    int32_t n;
    if (!vtparams::Single(p, n) || n != 6) return false;
    // Two ints of up to 11 characters, the four fixed ones and the terminator need 27 bytes, so
    // the reply is never cut and len is its true length.
    char reply[32];
    int len =
        std::snprintf(reply, sizeof reply, "\x1b[%d;%dR", screen_.CursorRow, screen_.CursorCol);
    send_.Answer({reply, size_t(len)});
    return true;
}

bool VtFilter::SetMode(Params p) {
    return ChangeMode(p, true);
}
bool VtFilter::ResetMode(Params p) {
    return ChangeMode(p, false);
}

bool VtFilter::ChangeMode(Params p, bool on) {
    struct MouseModeEntry {
        std::string_view text;
        uint16_t flag;
        uint16_t clearsOnSet;
    };
    // Each entry excludes one partner: 9 and 1000 replace each other, as do 1006 and 1015, but a
    // flag from each pair can be on together. Setting 1000, then 1006, then 9 leaves kMouseX10 and
    // kMouseSgr.
    static constexpr MouseModeEntry kMouseModes[] = {
        {"?9", kMouseX10, kMouseNormal},
        {"?1000", kMouseNormal, kMouseX10},
        {"?1006", kMouseSgr, kMouseUrxvt},
        {"?1015", kMouseUrxvt, kMouseSgr},
    };
    if (p.text == "4") {
        screen_.InsertMode = on;
        return true;
    }
    if (p.text == "?25") {
        screen_.CursorEnabled = on;
        return true;
    }
    for (const auto& m : kMouseModes) {
        // The whole parameter text has to match, question mark included, so a list of several
        // modes matches no entry.
        if (p.text != m.text) continue;
        // Switching a mode off clears its own flag and does not bring back the partner it
        // replaced.
        if (on)
            MouseMode = uint16_t((MouseMode & ~m.clearsOnSet) | m.flag);
        else
            MouseMode = uint16_t(MouseMode & ~m.flag);
        return true;
    }
    return false;
}

// ---- escape handlers ----

void VtFilter::SaveCursor() {
    Screen& s = screen_;
    // There is one slot, so a second save replaces the first.
    SavedCol = s.CursorCol;
    SavedRow = s.CursorRow;
    SavedAttributes = s.Attributes;
}

void VtFilter::RestoreCursor() {
    if (SavedCol <= 0 || SavedRow <= 0) return;
    Screen& s = screen_;
    s.MoveCursor(SavedCol, SavedRow);
    s.Attributes = SavedAttributes;
    // A save can be restored once: -1 marks the slot as empty, and a further restore changes
    // nothing but still passes as handled.
    SavedCol = -1;
    SavedRow = -1;
}

void VtFilter::Index() {
    Screen& s = screen_;
    // On the bottom margin the region scrolls up by one row and the cursor stays where it is.
    if (s.CursorRow < s.ScrollBottom)
        s.MoveCursor(-1, s.CursorRow + 1);
    else
        s.ScrollArea(1, s.ScrollTop, kCols, s.ScrollBottom, +1);
}

void VtFilter::NextLine() {
    Screen& s = screen_;
    if (s.CursorRow < s.ScrollBottom) {
        s.MoveCursor(1, s.CursorRow + 1);
    } else {
        s.ScrollArea(1, s.ScrollTop, kCols, s.ScrollBottom, +1);
        // The row is kept by -1, since the scroll has already brought the new line under the
        // cursor; only the column returns to 1.
        s.MoveCursor(1, -1);
    }
}

void VtFilter::ReverseIndex() {
    Screen& s = screen_;
    // The counterpart of Index: on the top margin the region scrolls down and a blank row opens
    // there.
    if (s.CursorRow > s.ScrollTop)
        s.MoveCursor(-1, s.CursorRow - 1);
    else
        s.ScrollArea(1, s.ScrollTop, kCols, s.ScrollBottom, -1);
}

}  // namespace pelmora
