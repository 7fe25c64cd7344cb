// Bytes in hand fed whole take text runs and sequence parameters in one go: the terminal must
// end up exactly as when the pump takes the same bytes one at a time, wherever the block is cut.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/terminal_fixture.h"

namespace pelmora::test {
namespace {

// Turns what reaches the log into plain text that State can print beside the screen. Append
// reports success for whatever it is given, so these cases run with a log that accepts everything.
class RecordingLog final : public LogSink {
  public:
    bool Append(uint8_t ch, bool flush) override {
        text += char(ch);
        // The flush request goes into the text itself, so a flush asked for after a different byte
        // makes two logs differ even when their bytes agree.
        if (flush) text += "<flush>";
        return true;
    }
    void Close() override {}
    std::string text;
};

struct Modes {
    bool insert = false;
    bool logging = false;
    bool overload = false;
};

// A terminal with small cells, so every cut of a case can compare pictures.
struct Rig {
    // Both ways of feeding start from this same setup. The screen keeps a plain pointer to this
    // rig's own log, so with logging on a Rig has to stay at its address; the test holds each one
    // through a unique_ptr and does not move it.
    explicit Rig(const Modes& s) {
        f.term.Init(3, 4, &f.glyphs);  // the block glyph leaves a pixel of ground around
        f.term.screen.InsertMode = s.insert;
        f.term.screen.RxOverload = s.overload;
        if (s.logging) {
            f.term.screen.Log = &log;
            f.term.screen.Logging = true;
        }
    }
    void Feed(std::string_view bytes) { f.Feed(bytes); }

    // Everything the bytes can change that is not a pixel, as one readable text.
    std::string State() {
        const Screen& s = f.term.screen;
        const VtFilter& vt = f.term.vt;
        const GfxFilter& gfx = f.term.gfx;
        std::string out;
        for (int r = 1; r <= kRows; ++r) out += f.Row(r) + "\n";
        const CharAttributes& a = s.Attributes;
        out += "cursor " + std::to_string(s.CursorCol) + "," + std::to_string(s.CursorRow) +
               (s.CursorMoved ? " moved" : "") + " last " + std::to_string(s.LastOutChar) +
               " attr " + std::to_string(a.ForeColour) + "/" + std::to_string(a.BackColour) + "/" +
               std::to_string(a.FontStyle) + "/" + std::to_string(a.DimAttr) + "/" +
               std::to_string(a.ReverseAttr) + " insert " + std::to_string(s.InsertMode) +
               " cursor on " + std::to_string(s.CursorEnabled) + " mouse " +
               std::to_string(vt.MouseMode) + " region " + std::to_string(s.ScrollTop) + "-" +
               std::to_string(s.ScrollBottom) + " bells " + std::to_string(s.BellPending.load()) +
               "\n";
        // Unfinished input counts as state. A case that ends in a lone ESC is compared by what the
        // parser still holds, which the rows alone would not show. The stored length bounds the
        // copy, so older bytes beyond it do not matter.
        out += "esc " + std::to_string(vt.InEscape) + " [" +
               std::string(reinterpret_cast<const char*>(vt.EscBuffer), size_t(vt.EscLength)) +
               "]\n";
        out += "gfx " + std::to_string(gfx.GfxCollecting) + std::to_string(gfx.GfxSkipLF) + " [" +
               std::string(reinterpret_cast<const char*>(gfx.GfxBuffer), size_t(gfx.GfxLength)) +
               "]\n";
        out += "sent [" + f.send.sent + "] log [" + log.text + "]\n";
        return out;
    }
    std::vector<Pixel> Picture() { return f.term.Compose().pixels; }

    TerminalFixture f;
    RecordingLog log;
};

std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The byte path supplies the expected result, so the test proves that the two paths agree, not
// that either result is the right one.
TEST(TerminalFeed, WholeBlocksCutAnywhereMatchThePumpsBytePath) {
    struct Case {
        const char* name;
        std::string bytes;
        Modes setup;
    };
    // The modes are filled by position: {true} is insert, {false, true} logging, {false, false,
    // true} overload. Literals are split after some escapes because a hex escape takes in every
    // hex digit that follows: "\x1b" joined to "7g" would be read as \x1b7 and then g.
    const Case cases[] = {
        {"runs up to and over the last column",
         "\x1b[1;75Habcdefghij\x1b[3;76Habcde\x1b[4;80Hxy\x1b[24;78Hscrolls\x1b[24;80H",
         {}},
        {"insert mode shifts each cell", "line of text\x1b[1;3Hinserted\x1b[1;79Hwrap", {true}},
        {"logging takes every printable byte",
         "logged \x1b[1mtext\r\nand more\tx\x7f",
         {false, true}},
        {"overload keeps the text but paints nothing",
         "\x1b[31mred\x1b[0m and plain",
         {false, false, true}},
        {"renditions and modes",
         "\x1b[1;31;42mab\x1b[0;7;30mcd\x1b[2;4;39;49me\x1b[mf\x1b[;mg\x1b[?25l\x1b[?1000h"
         "\x1b[4h\x1b[4lh\x1b[" +
             Repeat("1;", 20) + "31mi\x1b[" + Repeat("0;", 17) + "32mj\x1b[" + Repeat("0;", 15) +
             "1;4;7mk",  // the 16th, 17th and 18th fields each act
         {}},
        {"malformed parameters come back as text",
         "\x1b[1;?mA\x1b[?mB\x1b[3;4;5HC\x1b[99999999999;5HD\x1b[2;2;2rE\x1b[7xF\x1b[6n\x1b[?"
         "6n\x1b[?2J",
         {}},
        {"sequences near the length limit",
         "\x1b[" + Repeat("7", 246) + "mA\x1b[" + Repeat("7", 247) + "mB\x1b[" + Repeat("7", 248) +
             "mC\x1b[" + Repeat("7", 249) + "mD\x1b[" + Repeat(";", 260) + "E\x1b[" +
             Repeat("7", 249) + "\x1b[1mF",
         {}},
        {"ENQ, DLE and ESC inside a sequence",
         "\x1b[3\x05;5Hx\x1b[3\x10PLOT 1,1\ry\x1b[2\x1b[5Hz\x1b[1;\x1b",
         {}},
        {"graphics commands between text",
         "a\x10PLOT 1,1\r\nb\x10PLOT 2,2\rb\nb\x10NONSENSE\r\nc\x10" + Repeat("x", 260) + "\rd",
         {}},
        {"controls and bytes past 0x7E amid text",
         "ab\x7f\xc9\xff\tcd\b\re\n\x0b\x0c\x07\x0e"
         "f\x1b"
         "7g\x1b"
         "8h\x1b"
         "Di\x1b"
         "Mj\x1b"
         "Ek\x1bzl",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto byByte = std::make_unique<Rig>(c.setup);
        // The cast keeps bytes above 0x7F positive where char is signed: 0xC9 goes in as 201.
        for (char b : c.bytes) byByte->f.term.pump.PipeByte(uint8_t(b));  // as a tick does
        const std::string want = byByte->State();
        const std::vector<Pixel> wantPicture = byByte->Picture();
        // Cut nowhere (at 0) and at every byte in turn.
        for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
            auto whole = std::make_unique<Rig>(c.setup);
            whole->Feed(std::string_view(c.bytes).substr(0, cut));
            whole->Feed(std::string_view(c.bytes).substr(cut));
            ASSERT_EQ(whole->State(), want) << "cut at " << cut;
            // Comparing inside ASSERT_TRUE keeps pixel values out of a failure message. Either
            // assertion leaves the whole test, so later cuts and cases do not run after a
            // mismatch.
            ASSERT_TRUE(whole->Picture() == wantPicture) << "cut at " << cut;
        }
    }
}

}  // namespace
}  // namespace pelmora::test
