// Plays the transcript files beside this source (README.md there describes them). Every case
// runs three times on a fresh terminal: one pump tick per PUSH line, one tick per byte, and fed
// straight a PUSH at a time; each run must meet every expectation. A failure names the fixture
// file and line.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "support/terminal_fixture.h"
#include "tools/replay/replay_args.h"

namespace pelmora::test {
namespace {

namespace fs = std::filesystem;

// The order carries meaning: IsExpectation takes Row and whatever follows it as expectations, so a
// new step belongs before Row and a new expectation after it.
enum class Op {
    // Steps
    Push,
    // These four set the link or paste state on the sender directly, without a tick of their own.
    Offline,
    Connected,
    Pasting,
    Pasted,
    Key,
    Type,
    Click,
    Wheel,
    // Expectations
    Row,
    At,
    Cursor,
    Sent,
    Bells,
    // Written PIXEL in a fixture, and counted from 0, unlike the cell positions.
    GfxPixel,
    Cell,
    Mode,
    Mouse,
    Pen,
};

// One parsed fixture line. All kinds share these fields, so what x, y or rgb means depends on op:
// ParseStep fills them and Play reads them back, and the two must agree on each kind.
struct Step {
    Op op;
    int line;
    std::string bytes;  // PUSH, ROW, AT, SENT, TYPE; MODE's name
    int x = 0;          // column or pixel x; BELLS count; PEN's text colour; WHEEL's delta
    int y = 0;          // row or pixel y; PEN's ground colour
    uint32_t rgb = 0;   // PIXEL; CELL's text colour; MOUSE's flags; PEN's style bits
    uint32_t rgb2 = 0;  // CELL's ground colour
    uint16_t key = 0;   // KEY's virtual key
    int ch = -1;        // KEY's character, -1 for none
    uint8_t shift = 0;  // KEY's and CLICK's modifiers
    bool on = false;    // MODE
};

// PEN's style words, as bits.
enum PenBits : uint32_t { kPenBold = 1, kPenUnderline = 2, kPenDim = 4, kPenReverse = 8 };

struct Case {
    std::string title;
    // The CASE line. Failures that belong to no single step are reported here: a case that expects
    // nothing, bytes sent that no SENT covers, or a bell.
    int line = 0;
    std::vector<Step> steps;
    bool countsBells = false;  // any BELLS line; otherwise none may ring
};

// What Parse makes of a file. A single entry in errors keeps PlayScript from playing any of its
// cases.
struct Script {
    std::string file;
    std::vector<Case> cases;
    std::vector<std::pair<int, std::string>> errors;  // line, message
};

// Thrown by Args and ParseStep without a position. Parse catches it, adds the line number and goes
// on to the next line, so one run can report several bad lines.
struct BadLine {
    std::string why;
};

// The text of one fixture line after its keyword, read left to right.
class Args {
  public:
    // Keeps a view, not a copy: the line must outlive this object and the words NextWord returns.
    explicit Args(std::string_view s) : s_(s) {}

    // Only the blank is skipped; Parse has already refused lines with tabs or other control bytes.
    void Blanks() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }
    bool AtEnd() {
        Blanks();
        return pos_ == s_.size();
    }
    // Called once a step has read all it knows, so that trailing text, as in CURSOR 2,1 now, is an
    // error rather than silently dropped.
    void End() {
        if (!AtEnd()) throw BadLine{"unexpected \"" + std::string(s_.substr(pos_)) + "\""};
    }
    // Blanks before the character are allowed, so "2 , 1" reads like "2,1".
    void Expect(char c) {
        Blanks();
        if (pos_ == s_.size() || s_[pos_] != c)
            throw BadLine{std::string("expected '") + c + "' at \"" + std::string(s_.substr(pos_)) +
                          "\""};
        ++pos_;
    }
    // Takes digits only, so a sign gives "expected row" or the like. Both bounds are inclusive.
    int Number(int lo, int hi, const char* what) {
        Blanks();
        size_t start = pos_;
        long long v = 0;
        // Stops adding digits once v has reached 100000000 but still steps over them, so v cannot
        // overflow. For BELLS 99999999999 it stays at 999999999, which the range check then
        // refuses.
        for (; pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; ++pos_)
            if (v < 100000000) v = v * 10 + (s_[pos_] - '0');
        if (pos_ == start) throw BadLine{std::string("expected ") + what};
        if (v < lo || v > hi)
            throw BadLine{std::string(what) + " " + std::to_string(v) + " outside " +
                          std::to_string(lo) + ".." + std::to_string(hi)};
        return int(v);
    }
    // "#rrggbb"
    uint32_t Colour() {
        // Blanks may stand before the #, but the six digits must follow it directly. #ff8000 gives
        // 0xff8000; a seventh digit is left for the next read to refuse.
        Expect('#');
        uint32_t v = 0;
        for (int i = 0; i < 6; ++i) {
            // The end of the text counts as a bad digit, so #12345 gets the same message as a
            // wrong letter.
            int d = pos_ < s_.size() ? HexDigit(s_[pos_]) : -1;
            if (d < 0) throw BadLine{"a colour is # and six hex digits"};
            v = v * 16 + uint32_t(d);
            ++pos_;
        }
        return v;
    }
    // The next blank-separated word, empty at the end.
    std::string_view NextWord() {
        Blanks();
        const size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != ' ') ++pos_;
        // At the end of the line this is empty, which is how the loops in ParseStep know to stop.
        return s_.substr(start, pos_ - start);
    }
    void Word(std::string_view w) {
        Blanks();
        // Compares just the length of w, so no blank is needed after the word.
        if (s_.substr(pos_, w.size()) != w) throw BadLine{"expected \"" + std::string(w) + "\""};
        pos_ += w.size();
    }
    // One or more quoted pieces, each optionally repeated: "\e[" "7"*249 "99".
    std::string Bytes() {
        // Joins the pieces: "\e[" "7"*3 gives ESC, [ and 777. An empty string is accepted here;
        // PUSH, TYPE and AT refuse it themselves, while ROW and SENT use it to expect nothing.
        std::string out;
        Blanks();
        if (pos_ == s_.size() || s_[pos_] != '"') throw BadLine{"expected a quoted string"};
        while (pos_ < s_.size() && s_[pos_] == '"') {
            std::string piece = Quoted();
            int times = 1;
            // The star must touch the closing quote. After a blank it is not seen as a repeat, the
            // loop ends and End reports it.
            if (pos_ < s_.size() && s_[pos_] == '*') {
                ++pos_;
                times = Number(1, 100000, "repeat count");
            }
            for (int i = 0; i < times; ++i) out += piece;
            Blanks();
        }
        return out;
    }

  private:
    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Must be called with pos_ on the opening quote, and leaves it just past the closing one,
    // where Bytes looks for a star.
    std::string Quoted() {
        std::string out;
        ++pos_;  // the opening quote
        for (;;) {
            if (pos_ == s_.size()) throw BadLine{"string without its closing quote"};
            char c = s_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character of the line has nothing to escape, so the string
            // can't have been closed.
            if (pos_ == s_.size()) throw BadLine{"string without its closing quote"};
            char e = s_[pos_++];
            switch (e) {
                case 'e': out += '\x1b'; break;
                case 'a': out += '\x07'; break;
                case 'b': out += '\x08'; break;
                case 't': out += '\x09'; break;
                case 'n': out += '\x0a'; break;
                case 'v': out += '\x0b'; break;
                case 'f': out += '\x0c'; break;
                case 'r': out += '\x0d'; break;
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'x': {
                    // Exactly two digits, unlike a C++ literal, which would take in further ones:
                    // \x101 is the byte 0x10 followed by the character 1. Looking up both before
                    // pos_ moves keeps a short escape from reading past the end.
                    int hi = pos_ < s_.size() ? HexDigit(s_[pos_]) : -1;
                    int lo = pos_ + 1 < s_.size() ? HexDigit(s_[pos_ + 1]) : -1;
                    if (hi < 0 || lo < 0) throw BadLine{"\\x takes two hex digits"};
                    out += char(hi * 16 + lo);
                    pos_ += 2;
                    break;
                }
                default: throw BadLine{std::string("unknown escape \\") + e};
            }
        }
    }

    std::string_view s_;
    size_t pos_ = 0;
};

// 0 means the word is no modifier. For KEY that makes it the key's name, for CLICK it is an error.
uint8_t Modifier(std::string_view w) {
    if (w == "shift") return kShift;
    if (w == "ctrl") return kCtrl;
    if (w == "alt") return kAlt;
    return 0;
}

// Reads one line after its keyword into a Step, or throws BadLine. Ranges are checked here, so
// Play can turn positions into indexes without checking again.
Step ParseStep(std::string_view keyword, Args& a, int line) {
    Step st{Op::Push, line, {}};
    if (keyword == "PUSH") {
        st.bytes = a.Bytes();
        if (st.bytes.empty()) throw BadLine{"PUSH of nothing"};
    } else if (keyword == "OFFLINE") {
        st.op = Op::Offline;
    } else if (keyword == "CONNECTED") {
        st.op = Op::Connected;
    } else if (keyword == "PASTING") {
        st.op = Op::Pasting;
    } else if (keyword == "PASTED") {
        st.op = Op::Pasted;
    } else if (keyword == "ROW") {
        st.op = Op::Row;
        st.y = a.Number(1, kRows, "row");
        st.bytes = a.Bytes();
        if (st.bytes.size() > size_t(kCols)) throw BadLine{"ROW text longer than a row"};
        if (!st.bytes.empty() && st.bytes.back() == ' ')
            throw BadLine{"ROW text ends in a blank (rows are compared trimmed; use AT)"};
    } else if (keyword == "AT") {
        st.op = Op::At;
        st.x = a.Number(1, kCols, "column");
        a.Expect(',');
        st.y = a.Number(1, kRows, "row");
        st.bytes = a.Bytes();
        // Column x leaves kCols - x + 1 cells: at column 80 there is room for one character, so AT
        // 80,1 "xy" is refused.
        if (st.bytes.empty() || st.bytes.size() > size_t(kCols - st.x + 1))
            throw BadLine{"AT text empty or past the end of the row"};
    } else if (keyword == "CURSOR") {
        st.op = Op::Cursor;
        // One past the last column, since the cursor reads 81 while a wrap is pending.
        st.x = a.Number(1, kCols + 1, "column");
        a.Expect(',');
        st.y = a.Number(1, kRows, "row");
    } else if (keyword == "SENT") {
        st.op = Op::Sent;
        st.bytes = a.Bytes();
    } else if (keyword == "BELLS") {
        st.op = Op::Bells;
        st.x = a.Number(0, 255, "bell count");
    } else if (keyword == "PIXEL") {
        st.op = Op::GfxPixel;
        // Pixels count from 0, so the largest is one less than the width; rows and columns count
        // from 1.
        st.x = a.Number(0, kDefaultGfxWidth - 1, "x");
        a.Expect(',');
        st.y = a.Number(0, kDefaultGfxHeight - 1, "y");
        a.Expect('=');
        st.rgb = a.Colour();
    } else if (keyword == "CELL") {
        st.op = Op::Cell;
        st.x = a.Number(1, kCols, "column");
        a.Expect(',');
        st.y = a.Number(1, kRows, "row");
        a.Expect('=');
        st.rgb = a.Colour();
        a.Word("on");
        st.rgb2 = a.Colour();
    } else if (keyword == "KEY") {
        // A key by its name, pressed and released, after any of shift, ctrl, alt.
        st.op = Op::Key;
        // Modifiers may come in any number and order. The first word that is not one must be the
        // key and ends the loop, so a modifier after the key is left for End to refuse.
        for (std::string_view w = a.NextWord();; w = a.NextWord()) {
            if (w.empty()) throw BadLine{"KEY without a key"};
            if (const uint8_t m = Modifier(w)) {
                st.shift |= m;
                continue;
            }
            // The replay tool's own lookup, so fixtures use its key names. It fills in both the
            // virtual key and the character.
            if (!replay::KeyCode(std::string(w), st.key, st.ch))
                throw BadLine{"unknown key \"" + std::string(w) + "\""};
            break;
        }
    } else if (keyword == "TYPE") {
        st.op = Op::Type;
        st.bytes = a.Bytes();
        if (st.bytes.empty()) throw BadLine{"TYPE of nothing"};
    } else if (keyword == "CLICK") {
        // The left button pressed and released at the centre of a cell, with modifiers.
        st.op = Op::Click;
        st.x = a.Number(1, kCols, "column");
        a.Expect(',');
        st.y = a.Number(1, kRows, "row");
        for (std::string_view w = a.NextWord(); !w.empty(); w = a.NextWord()) {
            const uint8_t m = Modifier(w);
            if (!m) throw BadLine{"unknown modifier \"" + std::string(w) + "\""};
            st.shift |= m;
        }
    } else if (keyword == "WHEEL") {
        st.op = Op::Wheel;
        const std::string_view w = a.NextWord();
        if (w != "up" && w != "down") throw BadLine{"WHEEL up or down"};
        st.x = w == "up" ? 120 : -120;
    } else if (keyword == "MODE") {
        st.op = Op::Mode;
        st.bytes = std::string(a.NextWord());
        if (st.bytes != "insert" && st.bytes != "cursor")
            throw BadLine{"MODE insert or MODE cursor"};
        const std::string_view v = a.NextWord();
        if (v != "on" && v != "off") throw BadLine{"MODE's value is on or off"};
        st.on = v == "on";
    } else if (keyword == "MOUSE") {
        // The mouse reporting switched on, exactly: off, or any of x10 normal sgr urxvt.
        st.op = Op::Mouse;
        const std::string_view first = a.NextWord();
        // off leaves rgb at 0, the value Play expects of the terminal when no reporting is on; a
        // further word after off is caught by End.
        if (first != "off") {
            for (std::string_view w = first; !w.empty(); w = a.NextWord()) {
                uint32_t flag = 0;
                if (w == "x10") flag = kMouseX10;
                if (w == "normal") flag = kMouseNormal;
                if (w == "sgr") flag = kMouseSgr;
                if (w == "urxvt") flag = kMouseUrxvt;
                if (!flag) throw BadLine{"unknown mouse mode \"" + std::string(w) + "\""};
                // Flags add up, so the order of the words in the fixture does not matter.
                st.rgb |= flag;
            }
        }
    } else if (keyword == "PEN") {
        // What the next character is drawn with: colours 0..7, then its styles, exactly.
        st.op = Op::Pen;
        st.x = a.Number(0, 7, "text colour");
        a.Word("on");
        st.y = a.Number(0, 7, "ground colour");
        for (std::string_view w = a.NextWord(); !w.empty(); w = a.NextWord()) {
            uint32_t bit = 0;
            if (w == "bold") bit = kPenBold;
            if (w == "underline") bit = kPenUnderline;
            if (w == "dim") bit = kPenDim;
            if (w == "reverse") bit = kPenReverse;
            if (!bit) throw BadLine{"unknown pen style \"" + std::string(w) + "\""};
            st.rgb |= bit;
        }
    } else {
        throw BadLine{"unknown keyword \"" + std::string(keyword) + "\""};
    }
    // Reached by each keyword, including those without arguments, so OFFLINE 3 is an error.
    a.End();
    return st;
}

bool IsExpectation(Op op) {
    return op >= Op::Row;
}

// Reads the whole file even after a bad line. A CASE line opens a case and later steps join the
// last one opened; lines that fail add an entry to errors and no step.
Script Parse(const std::string& file, std::string_view text) {
    Script s{file, {}, {}};
    int line = 0;
    // Closes the last case, if there is one. A case without an expectation would pass whatever the
    // terminal did, so it is an error. As a bad line adds no step, a misspelt sole expectation
    // gives two errors: its own first, then this one.
    auto caseDone = [&s] {
        if (s.cases.empty()) return;
        const Case& c = s.cases.back();
        if (std::none_of(c.steps.begin(), c.steps.end(),
                         [](const Step& st) { return IsExpectation(st.op); }))
            s.errors.push_back({c.line, "case \"" + c.title + "\" expects nothing"});
    };
    while (!text.empty()) {
        ++line;
        size_t eol = text.find('\n');
        std::string_view l = text.substr(0, eol);
        // The last line may lack its newline. npos has to be tested first: npos + 1 wraps to 0,
        // which would leave the same text for ever.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        try {
            // Where char is signed, bytes from 0x80 up are negative and fail the first test; where
            // it is unsigned they fail the second. Comment lines are held to this too, and so is
            // the carriage return of a CR LF line ending.
            if (std::any_of(l.begin(), l.end(), [](char c) { return c < 0x20 || c > 0x7E; }))
                throw BadLine{"control or non-ASCII byte in the line (write it as an escape)"};
            size_t first = l.find_first_not_of(' ');
            if (first == std::string_view::npos || l[first] == '#') continue;
            l = l.substr(first);
            size_t sp = l.find(' ');
            std::string_view keyword = l.substr(0, sp);
            std::string_view rest = sp == std::string_view::npos ? "" : l.substr(sp);
            if (keyword == "CASE") {
                // Must come before the new case is added, because it looks at the last one in the
                // list.
                caseDone();
                size_t t = rest.find_first_not_of(' ');
                if (t == std::string_view::npos) throw BadLine{"CASE without a title"};
                s.cases.push_back({std::string(rest.substr(t)), line, {}});
                continue;
            }
            Args args(rest);
            Step st = ParseStep(keyword, args, line);
            // Checked after parsing, so a malformed line ahead of the first CASE is reported for
            // its own mistake.
            if (s.cases.empty()) throw BadLine{"a step before the first CASE"};
            if (st.op == Op::Bells) s.cases.back().countsBells = true;
            s.cases.back().steps.push_back(std::move(st));
        } catch (const BadLine& bad) {
            s.errors.push_back({line, bad.why});
        }
    }
    caseDone();
    // Only when nothing else went wrong: a file of steps without a CASE already has an error for
    // each.
    if (s.cases.empty() && s.errors.empty()) s.errors.push_back({1, "no CASE in the file"});
    return s;
}

// Bytes as a fixture would write them.
std::string Quote(std::string_view b) {
    // Writes escapes that Args reads back, so what a failure shows can be pasted into a fixture.
    // Different bytes never give the same text, which lets Play compare the quoted forms.
    std::string out = "\"";
    for (char c : b) {
        switch (c) {
            case '\x1b': out += "\\e"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default:
                if (c >= 0x20 && c <= 0x7E) {
                    out += c;
                } else {
                    char hex[5];
                    // The cast to uint8_t keeps a negative char from being widened with its sign:
                    // 0xc9 must print as \xc9, not as ffffffc9. The five places hold the
                    // backslash, x, two digits and the final zero.
                    std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(uint8_t(c)));
                    out += hex;
                }
        }
    }
    return out + "\"";
}

std::string Hex(uint32_t rgb) {
    char s[8];
    // The mask leaves six digits at most, which with the # and the final zero fill the eight
    // places. It also means that Play's colour comparisons ignore the top byte.
    std::snprintf(s, sizeof s, "#%06x", unsigned(rgb & 0xFFFFFFu));
    return s;
}

// Column first, as fixtures write positions.
std::string Pos(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

// Plays one case; on the first unmet expectation reports it and returns false.
enum class Feeding { TickPerPush, TickPerByte, Straight };

// The terminal with the keyboard and the mouse in front of the same answer path.
struct Rig : TerminalFixture {
    std::atomic<uint64_t> lastRx{0}, lastTx{0};
    // Members are built in the order declared: the two atomics must stand before keyboard, and
    // keyboard before mouse, which is handed it.
    Keyboard keyboard{clock, term.screen, term.pump, send, lastRx, lastTx};
    Mouse mouse{term.screen, term.vt, term.pump, keyboard, send, dialogs};
};

// Words the attributes as a PEN line would, with the styles in a fixed order.
std::string PenText(const CharAttributes& a) {
    std::string s = std::to_string(a.ForeColour) + " on " + std::to_string(a.BackColour);
    if (a.FontStyle & kStyleBold) s += " bold";
    if (a.FontStyle & kStyleUnderline) s += " underline";
    if (a.DimAttr) s += " dim";
    if (a.ReverseAttr) s += " reverse";
    return s;
}

// Turns a PEN line's bits into attributes and words them through the other overload. Both sides of
// the comparison then share one order, so "dim bold" in a fixture matches "bold dim".
std::string PenText(int fore, int back, uint32_t bits) {
    CharAttributes a{
        fore, back,
        uint8_t((bits & kPenBold ? kStyleBold : 0) | (bits & kPenUnderline ? kStyleUnderline : 0)),
        (bits & kPenDim) != 0, (bits & kPenReverse) != 0};
    return PenText(a);
}

// For messages only. Play compares the flags themselves, so a flag without a name here still fails
// the case.
std::string MouseText(uint32_t flags) {
    if (flags == 0) return "off";
    std::string s;
    for (auto [bit, name] : {std::pair{kMouseX10, "x10"}, std::pair{kMouseNormal, "normal"},
                             std::pair{kMouseSgr, "sgr"}, std::pair{kMouseUrxvt, "urxvt"}})
        if (flags & bit) s += std::string(s.empty() ? "" : " ") + name;
    return s;
}

// Plays the steps in order on a new terminal. In the switch, actions and met expectations go on
// with continue; an unmet one leaves by break with want and got filled in, and falls to the report
// below it.
bool Play(const std::string& file, const Case& c, Feeding feeding) {
    auto f = std::make_unique<Rig>();
    // How much of the sent bytes earlier SENT lines have already accounted for.
    size_t sentChecked = 0;
    const char* how = feeding == Feeding::TickPerPush   ? "fed a tick per PUSH"
                      : feeding == Feeding::TickPerByte ? "fed byte by byte"
                                                        : "fed straight, a PUSH at a time";
    auto fail = [&](int line, const std::string& expected, const std::string& got) {
        // Places the failure at the fixture's line rather than at this source.
        ADD_FAILURE_AT(file.c_str(), line)
            << file << ":" << line << ": expected " << expected << ", got " << got << "  ["
            << c.title << ", " << how << "]";
    };
    for (const Step& st : c.steps) {
        std::string want, got;
        switch (st.op) {
            case Op::Push:
                if (feeding == Feeding::TickPerPush) {
                    f->Receive(st.bytes);
                } else if (feeding == Feeding::TickPerByte) {
                    for (char b : st.bytes) f->Receive(std::string_view(&b, 1));
                } else {
                    f->Feed(st.bytes);  // as captures and benchmarks are, bytes in hand
                }
                continue;
            case Op::Offline: f->send.link = kOffline; continue;
            case Op::Connected: f->send.link = kConnected; continue;
            case Op::Pasting: f->send.paste = 1; continue;
            case Op::Pasted: f->send.paste = 0; continue;
            case Op::Key: {
                // Copies, because the case is const and played again for the next feeding.
                // KeyPress follows only if down is still non-zero after KeyDown and the key has a
                // character.
                uint16_t down = st.key, up = st.key;
                f->keyboard.KeyDown(down, st.shift);
                if (down != 0 && st.ch >= 0) {
                    char ch = char(st.ch);
                    f->keyboard.KeyPress(ch);
                }
                f->keyboard.KeyUp(up, st.shift);
                continue;
            }
            case Op::Type:
                // Characters only, without KeyDown or KeyUp around them.
                for (char ch : st.bytes) f->keyboard.KeyPress(ch);
                continue;
            case Op::Click: {
                // From a 1-based cell to the pixel at its centre: column 3 is two cell widths and
                // a half. That keeps the point clear of the cell's edges.
                const int x = (st.x - 1) * Rig::kCellW + Rig::kCellW / 2;
                const int y = (st.y - 1) * Rig::kCellH + Rig::kCellH / 2;
                // Move, press and release share one point, so the click is never a drag.
                f->mouse.MouseMove({}, st.shift, x, y);
                f->mouse.MouseDown({}, MouseButton::Left, st.shift, x, y);
                f->mouse.MouseUp({}, MouseButton::Left, st.shift, x, y);
                continue;
            }
            case Op::Wheel: f->mouse.Wheel(0, st.x); continue;
            case Op::Mode: {
                const Screen& sc = f->term.screen;
                const bool on = st.bytes == "insert" ? sc.InsertMode : sc.CursorEnabled;
                want = "MODE " + st.bytes + (st.on ? " on" : " off");
                got = on ? "on" : "off";
                if (on == st.on) continue;
                break;
            }
            case Op::Mouse:
                want = "MOUSE " + MouseText(st.rgb);
                got = MouseText(f->term.vt.MouseMode);
                if (f->term.vt.MouseMode == st.rgb) continue;
                break;
            case Op::Pen:
                want = "PEN " + PenText(st.x, st.y, st.rgb);
                got = PenText(f->term.screen.Attributes);
                if (got == PenText(st.x, st.y, st.rgb)) continue;
                break;
            case Op::Row:
                want = "ROW " + std::to_string(st.y) + " " + Quote(st.bytes);
                got = Quote(f->RowTrimmed(st.y));
                if (got == Quote(st.bytes)) continue;
                break;
            case Op::At:
                want = "AT " + Pos(st.x, st.y) + " " + Quote(st.bytes);
                got = Quote(f->Row(st.y).substr(size_t(st.x - 1), st.bytes.size()));
                if (got == Quote(st.bytes)) continue;
                break;
            case Op::Cursor:
                want = "CURSOR " + Pos(st.x, st.y);
                got = Pos(f->term.screen.CursorCol, f->term.screen.CursorRow);
                if (got == Pos(st.x, st.y)) continue;
                break;
            case Op::Sent: {
                // Everything sent since the previous SENT line, so answers must be listed in the
                // order they come and none can be passed over.
                std::string_view sent = std::string_view(f->send.sent).substr(sentChecked);
                sentChecked = f->send.sent.size();
                want = "SENT " + Quote(st.bytes);
                got = Quote(sent);
                if (sent == st.bytes) continue;
                break;
            }
            case Op::Bells:
                want = "BELLS " + std::to_string(st.x);
                // Read without being cleared here, so a second BELLS line in a case counts the
                // earlier bells again.
                got = std::to_string(f->term.screen.BellPending.load());
                if (got == std::to_string(st.x)) continue;
                break;
            case Op::GfxPixel:
                want = "PIXEL " + Pos(st.x, st.y) + " = " + Hex(st.rgb);
                got = Hex(f->term.graphics.bitmap.At(st.x, st.y));
                if (got == Hex(st.rgb)) continue;
                break;
            case Op::Cell:
                want = "CELL " + Pos(st.x, st.y) + " = " + Hex(st.rgb) + " on " + Hex(st.rgb2);
                got = Hex(f->TextPixel(st.x, st.y)) + " on " + Hex(f->GroundPixel(st.x, st.y));
                if (got == Hex(st.rgb) + " on " + Hex(st.rgb2)) continue;
                break;
        }
        fail(st.line, want, got);
        return false;
    }
    // What no line asked for must not have happened.
    if (f->send.sent.size() > sentChecked) {
        fail(c.line, "nothing (more) sent",
             Quote(std::string_view(f->send.sent).substr(sentChecked)));
        return false;
    }
    if (!c.countsBells && f->term.screen.BellPending.load() != 0) {
        fail(c.line, "no bell", std::to_string(f->term.screen.BellPending.load()) + " bells");
        return false;
    }
    return true;
}

// Reports all parse errors, then plays nothing: with a line dropped, the remaining steps of a case
// could fail or pass for the wrong reason.
void PlayScript(const Script& s) {
    for (const auto& [line, why] : s.errors)
        ADD_FAILURE_AT(s.file.c_str(), line) << s.file << ":" << line << ": " << why;
    if (!s.errors.empty()) return;
    // One report per case: when the whole feed already differs, the byte feed adds nothing.
    for (const Case& c : s.cases)
        if (Play(s.file, c, Feeding::TickPerPush) && Play(s.file, c, Feeding::TickPerByte))
            Play(s.file, c, Feeding::Straight);
}

// For the harness's own tests; file is only a name for messages and is not opened.
void PlayText(const char* file, const char* text) {
    PlayScript(Parse(file, text));
}

std::vector<fs::path> FixtureFiles() {
    std::vector<fs::path> files;
    std::error_code ec;
    // With ec, a folder that can't be opened gives an empty list instead of an exception while the
    // tests are being registered.
    for (const auto& e : fs::directory_iterator(PELMORA_TRANSCRIPTS_DIR, ec))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    // A directory is listed in no promised order; sorting makes the order of the tests repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

class TranscriptFile : public testing::TestWithParam<fs::path> {};

TEST_P(TranscriptFile, EveryCaseWholeAndByteByByte) {
    // Binary, so that line endings reach Parse unchanged on each platform.
    std::ifstream in(GetParam(), std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << GetParam();
    std::stringstream text;
    text << in.rdbuf();
    // The temporary string lives until the call ends, and the Script owns copies of what it needs.
    PlayScript(Parse(GetParam().string(), text.str()));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TranscriptFile, testing::ValuesIn(FixtureFiles()),
                         [](const testing::TestParamInfo<fs::path>& info) {
                             std::string name = info.param.stem().string();
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so a-b.txt becomes a_b. Two files whose names become equal
                             // this way would clash. The cast is needed because isalnum is
                             // undefined for negative values.
                             for (char& ch : name)
                                 if (!isalnum(uint8_t(ch))) ch = '_';
                             return name;
                         });

// With an empty list the suite above has nothing to play, so a wrong folder has to be noticed
// here.
TEST(TranscriptHarness, FindsTheFixtures) {
    EXPECT_FALSE(FixtureFiles().empty()) << "no .txt files in " << PELMORA_TRANSCRIPTS_DIR;
}

TEST(TranscriptHarness, RejectsMalformedLines) {
    struct Bad {
        const char* text;
        // Where the first error must be reported, counted from 1; for a case that expects nothing
        // that is its CASE line.
        int line;
        const char* why;
    };
    const Bad bad[] = {
        {"CASE a\nPUSH \"x\"\nCURSR 2,1\n", 3, "unknown keyword \"CURSR\""},
        {"CASE a\nPUSH \"x\"\n", 1, "expects nothing"},
        {"PUSH \"x\"\nCASE a\nCURSOR 2,1\n", 1, "before the first CASE"},
        {"CASE a\nPUSH \"x\\q\"\nCURSOR 2,1\n", 2, "unknown escape \\q"},
        {"CASE a\nPUSH \"x\nCURSOR 2,1\n", 2, "closing quote"},
        {"CASE a\nPUSH \"\\x4\"\nCURSOR 2,1\n", 2, "two hex digits"},
        {"CASE a\nPUSH x\nCURSOR 2,1\n", 2, "quoted string"},
        {"CASE a\nPUSH \"x\"\nCURSOR 2 1\n", 3, "expected ','"},
        {"CASE a\nPUSH \"x\"\nCURSOR 2,25\n", 3, "row 25 outside 1..24"},
        {"CASE a\nPUSH \"x\"\nBELLS 99999999999\n", 3, "outside 0..255"},
        {"CASE a\nPUSH \"x\"\nCURSOR 2,1 now\n", 3, "unexpected \"now\""},
        {"CASE a\nPUSH \"x\"\nROW 1 \"x \"\n", 3, "ends in a blank"},
        {"CASE a\nPUSH \"x\"\nAT 80,1 \"xy\"\n", 3, "past the end"},
        {"CASE a\nPUSH \"x\"\nPIXEL 1,1 = #12345\n", 3, "six hex digits"},
        {"CASE a\nPUSH \"x\"\nCELL 1,1 = #ffffff in #000000\n", 3, "expected \"on\""},
        {"CASE a\nPUSH \"\"\nCURSOR 1,1\n", 2, "PUSH of nothing"},
        {"CASE a\nPUSH \"x\"\tCURSOR 2,1\n", 2, "control or non-ASCII"},
        {"CASE a\nKEY Hyper\nSENT \"\"\n", 2, "unknown key \"Hyper\""},
        {"CASE a\nCLICK 1,1 meta\nSENT \"\"\n", 2, "unknown modifier"},
        {"CASE a\nPUSH \"x\"\nPEN 7 on 0 blink\n", 3, "unknown pen style"},
        {"CASE a\nPUSH \"x\"\nMOUSE normal any\n", 3, "unknown mouse mode"},
        {"CASE a\nPUSH \"x\"\nMODE insert yes\n", 3, "on or off"},
        {"CASE\n", 1, "without a title"},
        {"# only a comment\n", 1, "no CASE"},
    };
    for (const Bad& b : bad) {
        Script s = Parse("bad.txt", b.text);
        ASSERT_FALSE(s.errors.empty()) << b.text;
        // Only the first error is checked, since a bad line often leaves its case without an
        // expectation and so brings a second one.
        EXPECT_EQ(s.errors[0].first, b.line) << b.text;
        EXPECT_NE(s.errors[0].second.find(b.why), std::string::npos)
            << b.text << " gave: " << s.errors[0].second;
    }
}

TEST(TranscriptHarness, ReadsEscapesAndRepeats) {
    // The indented PUSH also shows that leading blanks are skipped, and BELLS 0 is there because a
    // case needs an expectation.
    Script s =
        Parse("ok.txt", "CASE a\n  PUSH \"\\e[\" \"7\"*3 \"\\x10\\r\\n\\\\\\\"\"\nBELLS 0\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors[0].second;
    ASSERT_EQ(s.cases.size(), 1u);
    EXPECT_EQ(s.cases[0].steps[0].bytes, "\x1b[777\x10\r\n\\\"");
}

TEST(TranscriptHarness, ReportsTheFirstDifferenceWithFileAndLine) {
    // The macro wants exactly one failure. CURSOR 9,9 is wrong as well, so this also shows that
    // Play stops at the first difference and that the other two feedings are then left out.
    EXPECT_NONFATAL_FAILURE(PlayText("mem.txt", "CASE a\nPUSH \"ab\"\nROW 1 \"ac\"\nCURSOR 9,9\n"),
                            "mem.txt:3: expected ROW 1 \"ac\", got \"ab\"");
    EXPECT_NONFATAL_FAILURE(PlayText("mem.txt", "CASE a\nPUSH \"\\e[6n\"\nCURSOR 1,1\n"),
                            "mem.txt:1: expected nothing (more) sent, got \"\\e[1;1R\"");
    EXPECT_NONFATAL_FAILURE(PlayText("mem.txt", "CASE a\nPUSH \"\\a\"\nCURSOR 1,1\n"),
                            "mem.txt:1: expected no bell, got 1 bells");
}

}  // namespace
}  // namespace pelmora::test
