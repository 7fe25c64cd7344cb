// The DLE command grammar and the filter's byte stream: what is drawn, what comes back as text.
#include "graphics/gfx_filter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gfx_test_util.h"
#include "support/recording_send.h"

namespace pelmora::test {
namespace {

// Feeds bytes one at a time through a GfxFilter and watches where their effects land: the layer it
// draws on, the bytes it hands back, the reply text caught by RecordingSend and, in one test, the
// trace lines. A command runs from DLE (0x10) to CR; success hands back nothing, while failure
// hands back the command's own bytes as text. Expected pictures come from calling the
// GraphicsLayer methods directly or from reading single pixels. Tests build their own fixtures, so
// pen, ink and half-read commands don't carry over from one test to the next.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Both outcomes go into one list with a prefix, so a test can check their order as well as their
// text. Each view is copied into a string, so the lines stay valid whatever becomes of the
// filter's buffer.
struct RecordingTrace final : TraceSink {
    void EscPass(std::string_view) override {}
    void EscFail(std::string_view) override {}
    void DlePass(std::string_view c) override { lines.push_back("PASS " + std::string(c)); }
    void DleFail(std::string_view c) override { lines.push_back("FAIL " + std::string(c)); }
    std::vector<std::string> lines;
};

// The filter is built from layer and send, and members are initialised in declaration order, so
// those two must stay declared above it.
struct GfxFixture {
    GraphicsLayer layer{120, 100};
    RecordingSend send;
    GfxFilter filter{layer, send};

    // Everything the filter hands on, in order.
    std::string Feed(std::string_view bytes) {
        std::string out;
        for (char c : bytes) {
            // Plain char may be signed; the cast turns a byte such as 0xD6 into 214 rather than a
            // negative number.
            Bytes r = filter.Filter(uint8_t(c));
            out.append(reinterpret_cast<const char*>(r.data()), r.size());
        }
        return out;
    }
    // Returns an empty string when the command succeeds and the whole command, DLE and CR
    // included, when it fails.
    std::string Command(std::string_view text) { return Feed("\x10" + std::string(text) + "\r"); }
};

using Draw = std::function<void(GraphicsLayer&)>;

TEST(GfxFilter, GrammarTable) {
    struct Row {
        const char* text;
        // A default-built function tests false, which marks a failing row. "?" therefore needs a
        // lambda with an empty body: it succeeds but changes no pixel, pen or ink.
        Draw draw;  // what the command must do; empty: the command fails
    };
    // A sign may directly follow a name but a digit may not, so "L-10,-10,50,50" draws while
    // "L10,20,300,200" fails. Numbers need a separator between them: "-5-5" is one malformed
    // number, not two. A run of separators counts as one, as in "20,,300".
    const std::vector<Row> rows = {
        // The examples.
        {"LINE 10,20,300,200", [](GraphicsLayer& g) { g.GfxLine(10, 20, 300, 200); }},
        {"line 10 20 300 200", [](GraphicsLayer& g) { g.GfxLine(10, 20, 300, 200); }},
        {"L;10 20,,300  200", [](GraphicsLayer& g) { g.GfxLine(10, 20, 300, 200); }},
        {"L10,20,300,200", {}},
        {"L-10,-10,50,50", [](GraphicsLayer& g) { g.GfxLine(-10, -10, 50, 50); }},
        {"PLOT 12.9, -3.7", [](GraphicsLayer& g) { g.GfxPlot(12, -3); }},
        {"PLOT 12.9, 3.7", [](GraphicsLayer& g) { g.GfxPlot(12, 3); }},
        // Names and letters.
        {"p 10 20", [](GraphicsLayer& g) { g.GfxPlot(10, 20); }},
        {"Plot;10;20", [](GraphicsLayer& g) { g.GfxPlot(10, 20); }},
        {"\t , ;PLOT\t10\x10\x01 20 ,; ", [](GraphicsLayer& g) { g.GfxPlot(10, 20); }},
        {"LINE+5,6,7,8", [](GraphicsLayer& g) { g.GfxLine(5, 6, 7, 8); }},
        {"CLEAR 1,2,30,40", [](GraphicsLayer& g) { g.GfxClear(1, 2, 30, 40); }},
        {"c 1 2 30 40", [](GraphicsLayer& g) { g.GfxClear(1, 2, 30, 40); }},
        {"INK 255,255,0,2", [](GraphicsLayer& g) { g.GfxInk(255, 255, 0, 2); }},
        {"i 300 -5 128 3", [](GraphicsLayer& g) { g.GfxInk(300, -5, 128, 3); }},
        {"ARC 0 0 100 100 0 90", [](GraphicsLayer& g) { g.GfxArc(0, 0, 100, 100, 0, 90); }},
        {"a 10,10,60,40,270.9,45", [](GraphicsLayer& g) { g.GfxArc(10, 10, 60, 40, 270, 45); }},
        {"FILL 5,5", [](GraphicsLayer& g) { g.GfxFill(5, 5); }},
        {"MOVETO 5 6", [](GraphicsLayer& g) { g.GfxMoveTo(5, 6); }},
        {"moveto -5 -6", [](GraphicsLayer& g) { g.GfxMoveTo(-5, -6); }},
        {"DRAWTO 50 60", [](GraphicsLayer& g) { g.GfxDrawTo(50, 60); }},
        {"d 50 60", [](GraphicsLayer& g) { g.GfxDrawTo(50, 60); }},
        {"SCROLL 0 0 99 99 10 -16", [](GraphicsLayer& g) { g.GfxScroll(0, 0, 99, 99, 10, -16); }},
        {"s 0,0,99,99,-3,2", [](GraphicsLayer& g) { g.GfxScroll(0, 0, 99, 99, -3, 2); }},
        {"?", [](GraphicsLayer&) {}},
        // Numbers.
        {"LINE 1e1,0,2.5,-0.5", [](GraphicsLayer& g) { g.GfxLine(10, 0, 2, 0); }},
        {"MOVETO .5 5.", [](GraphicsLayer& g) { g.GfxMoveTo(0, 5); }},
        {"MOVETO +7 -0", [](GraphicsLayer& g) { g.GfxMoveTo(7, 0); }},
        {"MOVETO 1E+2 25e-1", [](GraphicsLayer& g) { g.GfxMoveTo(100, 2); }},
        {"MOVETO 1e999,-1e999", [](GraphicsLayer& g) { g.GfxMoveTo(kMax, kMin); }},
        {"MOVETO 2147483648 -2147483649", [](GraphicsLayer& g) { g.GfxMoveTo(kMax, kMin); }},
        {"MOVETO 2147483647 -2147483648", [](GraphicsLayer& g) { g.GfxMoveTo(kMax, kMin); }},
        // Failures: counts, names, bodies, numbers.
        {"LINE 1,2,3", {}},
        {"LINE 1,2,3,4,5", {}},
        {"LINES 1,2,3,4", {}},
        {"X 1,2", {}},
        {"Q", {}},
        {"", {}},
        {" ,;\t, ", {}},
        {"? 1", {}},
        {"?1", {}},
        {"PLOT", {}},
        {"P", {}},
        {"p", {}},
        {"PLOT 1", {}},
        {"PLOT 1 2 3", {}},
        {"PLOT 0x10,1", {}},
        {"PLOT inf,1", {}},
        {"PLOT nan,1", {}},
        {"PLOT 1,2.5e", {}},
        {"PLOT 1,.", {}},
        {"PLOT 1,--2", {}},
        {"PLOT 1,2-3", {}},
        {"PLOT 1,2.3.4", {}},
        {"MOVETO-5-5", {}},
        {"MOVETO -5-5", {}},
        {"-5 5", {}},
        {"PL\xD6T 1 2", {}},
        {"\x7F 1 2", {}},
    };
    for (const Row& row : rows) {
        GfxFixture f;
        f.layer.GfxMoveTo(3, 4);  // a pen and a picture for the command to act on
        f.layer.GfxLine(0, 50, 119, 50);
        // The copy is taken after the setup and before the feed, so both layers start equal. A
        // failed command must then leave f.layer matching the untouched copy.
        GraphicsLayer want = f.layer;
        const std::string cmd = "\x10" + std::string(row.text) + "\r";
        const std::string out = f.Feed(cmd);
        if (row.draw) {
            row.draw(want);
            EXPECT_EQ(out, "") << row.text;
        } else {
            EXPECT_EQ(out, cmd) << row.text;  // the whole command comes back as text
        }
        EXPECT_EQ(f.layer.bitmap.pixels, want.bitmap.pixels) << row.text;
        EXPECT_EQ(f.layer.PenX, want.PenX) << row.text;
        EXPECT_EQ(f.layer.PenY, want.PenY) << row.text;
        EXPECT_EQ(f.layer.InkColour, want.InkColour) << row.text;
        EXPECT_EQ(f.layer.InkWidth, want.InkWidth) << row.text;
        // Compared with the row's outcome and not with want, because the direct calls in the setup
        // leave the layer hidden; only a successful command through the filter shows it.
        EXPECT_EQ(f.layer.Visible, bool(row.draw)) << row.text;
        EXPECT_FALSE(f.filter.GfxCollecting) << row.text;
        EXPECT_TRUE(f.filter.GfxSkipLF) << row.text;  // every command above ended on its CR
    }
}

TEST(GfxFilter, NumbersTruncateExactlyAndSaturate) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Several of these would go wrong through a double. 24 nines times 1e-20 is 9999.99..., which
    // a double rounds to 10000 before truncation, and 0.99999999999999999999 would become 1. A
    // zero mantissa stays 0 however large the exponent, even one too long for 64 bits.
    const Case cases[] = {
        {"0", 0},
        {"-0.5", 0},
        {"0.99999999999999999999", 0},
        {"-2147483647.999999999999", -2147483647},
        {"2147483647.9", kMax},
        {"999999999999999999999999e-20", 9999},
        {"0.000000000000000000000123e23", 12},
        {"0e999999999999999999999", 0},
        {"1e-999999999999999999", 0},
        {"000000000000000000000000000000042", 42},
        {"-1e10", kMin},
        {"12345678901234567890", kMax},
    };
    for (const Case& c : cases) {
        // No case expects 7, so a parse that reports success without storing a value is caught.
        int32_t v = 7;
        ASSERT_TRUE(ParseGfxNumber(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // The whole string must be one number with at least one digit, and an exponent needs digits of
    // its own. Blanks and commas fail here because splitting at separators is not the number
    // parser's job.
    for (const char* bad : {"", "+", "-", ".", "e5", "1e", "1e+", " 1", "1 ", "1,5", "\t1"}) {
        int32_t v;
        EXPECT_FALSE(ParseGfxNumber(bad, v)) << bad;
    }
    // The regional decimal separator plays no part.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null when a locale is not installed, so on such a machine the check is
    // skipped instead of failing.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        int32_t v = 0;
        EXPECT_TRUE(ParseGfxNumber("12.9", v));
        EXPECT_EQ(v, 12);
    }
    // The locale is shared by the whole process, so it is put back for later tests. The checks
    // above are EXPECTs, which carry on after a failure; an ASSERT would return before this line.
    std::setlocale(LC_NUMERIC, old.c_str());
}

TEST(GfxFilter, BytesOutsideACommandPassUnchanged) {
    GfxFixture f;
    std::string all;
    // An int counter can reach 256 and end the loop, where a uint8_t would wrap to 0. DLE is left
    // out because it would start a command and swallow the bytes after it.
    for (int b = 0; b < 256; ++b)
        if (b != 0x10) all += char(b);
    EXPECT_EQ(f.Feed(all), all);
    EXPECT_TRUE(Painted(f.layer).empty());
}

TEST(GfxFilter, OnlyTheOneByteAfterACommandIsTestedForLF) {
    GfxFixture f;
    EXPECT_EQ(f.Feed("\x10PLOT 10,20\r\n"), "");
    EXPECT_EQ(f.layer.bitmap.At(10, 20), Rgb(255, 0, 0));
    // The X uses up the one-byte wait for LF, so the LF behind it is kept.
    EXPECT_EQ(f.Feed("\x10PLOT 10,20\rX\n"), "X\n");
    EXPECT_EQ(f.Feed("\x10PLOT 1,1\rA\n"), "A\n");
    EXPECT_EQ(f.Feed("\x10PLOT 1,1\r\n\n"), "\n");                // the second LF is ordinary text
    EXPECT_EQ(f.Feed("\x10PLOT 1,1\r\x10PLOT 2,2\r\n"), "");      // a DLE right after is a command
    EXPECT_EQ(f.Feed("\x10LINE 1,2,3\r\n"), "\x10LINE 1,2,3\r");  // failed on CR: LF dropped
    EXPECT_EQ(f.Feed("\x10LINE 1,2,3,4,5\r\nok"), "\x10LINE 1,2,3,4,5\rok");
}

TEST(GfxFilter, CommandOf250BytesIsTheLongestAccepted) {
    auto command = [](size_t total) {  // DLE, "PLOT 1,", padding, "2", CR
        // The fixed bytes are DLE, the seven of "PLOT 1,", the "2" and the CR, ten in all, so 250
        // gives 240 spaces. A total below 10 would wrap around, as size_t is unsigned.
        return "\x10PLOT 1," + std::string(total - 10, ' ') + "2\r";
    };
    {
        GfxFixture f;
        const std::string cmd = command(250);
        ASSERT_EQ(cmd.size(), 250u);
        EXPECT_EQ(f.Feed(cmd), "");
        EXPECT_EQ(f.layer.bitmap.At(1, 2), Rgb(255, 0, 0));
    }
    {
        GfxFixture f;  // the CR arrives as the 251st byte: too late, and the LF after it drops
        const std::string cmd = command(251);
        EXPECT_EQ(f.Feed(cmd.substr(0, 250)), "");
        EXPECT_EQ(f.Feed(cmd.substr(250)), cmd);
        EXPECT_EQ(f.Feed("\n"), "");
        EXPECT_TRUE(Painted(f.layer).empty());
    }
    {
        GfxFixture f;  // no CR at all: the 251st byte fails at once, what follows is text again
        const std::string bytes = "\x10" + std::string(250, 'A');
        EXPECT_EQ(f.Feed(bytes.substr(0, 250)), "");
        EXPECT_EQ(f.Feed(bytes.substr(250)), bytes);
        EXPECT_FALSE(f.filter.GfxCollecting);
        // This LF is kept, unlike the one in the block above, because the command failed on an 'A'
        // and not on a CR.
        EXPECT_EQ(f.Feed("\nB\r"), "\nB\r");
        EXPECT_EQ(f.Command("PLOT 3 3"), "");  // and the filter is usable again
        EXPECT_EQ(f.layer.bitmap.At(3, 3), Rgb(255, 0, 0));
    }
}

TEST(GfxFilter, DleInsideACommandIsASeparator) {
    GfxFixture f;
    // The literal is split because a hex escape takes in every hex digit that follows: "\x105"
    // would be read as one character, not DLE and '5'.
    EXPECT_EQ(f.Feed("\x10PLOT\x10"
                     "5\x10"
                     "6\r"),
              "");
    EXPECT_EQ(f.layer.bitmap.At(5, 6), Rgb(255, 0, 0));
    EXPECT_EQ(f.Feed("ab\x10P 1\x10x\rcd"), "ab\x10P 1\x10x\rcd");
}

TEST(GfxFilter, SizeQueryIsAnsweredOnlyWhileConnectedAndNotPasting) {
    struct Case {
        LinkStateValue link;
        uint32_t paste;
        const char* sent;
    };
    for (const Case& c :
         {Case{kConnected, 0, "120, 100\r"}, Case{kOffline, 0, ""}, Case{kConnected, 3, ""}}) {
        GfxFixture f;
        f.send.link = c.link;
        f.send.paste = c.paste;
        EXPECT_EQ(f.Feed("\x10?\r\n"), "");  // a success either way
        EXPECT_EQ(f.send.sent, c.sent);
        EXPECT_TRUE(f.layer.Visible);
    }
    GfxFixture f;
    // The reply must give the size at the time of the query, not the fixture's 120 by 100. "? 1"
    // fails and adds nothing, so exactly one reply is recorded.
    f.layer.Resize(640, 384);
    f.Command("?");
    f.Command("? 1");
    EXPECT_EQ(f.send.sent, "640, 384\r");
}

TEST(GfxFilter, SuccessShowsTheLayerAndFailureLeavesItHidden) {
    GfxFixture f;
    f.layer.Dirty = false;
    f.Command("LINE 1,2,3");
    EXPECT_FALSE(f.layer.Visible);
    EXPECT_FALSE(f.layer.Dirty);
    // MOVETO paints no pixel, yet success alone shows the layer and marks it dirty.
    f.Command("MOVETO 1 1");
    EXPECT_TRUE(f.layer.Visible);
    EXPECT_TRUE(f.layer.Dirty);
    f.layer.ClearAndHide();
    EXPECT_FALSE(f.layer.Visible);
    f.Command("PLOT 1 1");
    EXPECT_TRUE(f.layer.Visible);
}

TEST(GfxFilter, BlackInkErases) {
    GfxFixture f;
    f.Command("INK 255,255,0,2");
    EXPECT_EQ(f.layer.InkColour, Rgb(255, 255, 0));
    EXPECT_EQ(f.layer.InkWidth, 2);
    f.Command("LINE 10,10,80,40");
    EXPECT_FALSE(Painted(f.layer).empty());
    f.Command("INK 0,0,0,1");
    // The latest INK replaces the one before, and its width of 2 matches the yellow line, so the
    // black line covers the same pixels.
    f.Command("INK 0,0,0,2");
    f.Command("LINE 10,10,80,40");
    EXPECT_TRUE(Painted(f.layer).empty());
}

TEST(GfxFilter, TraceGetsEachWholeCommand) {
    GfxFixture f;
    RecordingTrace trace;
    f.filter.trace = &trace;
    // The third command has no CR and is reported as soon as its 251st byte arrives. The LF after
    // the first command belongs to no trace line.
    f.Feed("\x10PLOT 1 2\r\n\x10LINE 1\r\x10" + std::string(250, 'x'));
    ASSERT_EQ(trace.lines.size(), 3u);
    EXPECT_EQ(trace.lines[0], "PASS \x10PLOT 1 2\r");
    EXPECT_EQ(trace.lines[1], "FAIL \x10LINE 1\r");
    EXPECT_EQ(trace.lines[2], "FAIL \x10" + std::string(250, 'x'));
}

TEST(GfxFilter, HugeValuesFinishAndDrawOnlyWhatIsInside) {
    GfxFixture f;
    const std::string cmds[] = {
        "LINE -2147483648,0,2147483647,0",
        "ARC -1000000000 -1000000000 1000000000 1000000000 0 0",
        "ARC -2147483648 -2147483648 2147483647 2147483647 -2147483648 2147483647",
        "SCROLL -2147483648 -2147483648 2147483647 2147483647 2147483647 -2147483648",
        "SCROLL 2147483647 2147483647 -2147483648 -2147483648 1 1",
        "CLEAR 2147483647 2147483647 -2147483648 -2147483648",
        "INK 1e99 -1e99 1e99 1e99",
        "LINE -2147483648 -2147483648 2147483647 2147483647",
        "ARC 0 0 2147483647 2147483647 1 2",
        "INK 255 0 0 -2147483648",
        "DRAWTO -2147483648 2147483647",
        "FILL 2147483647 -2147483648",
        "FILL 5 5",
    };
    // Out-of-range numbers saturate instead of failing, so every command succeeds. All run on one
    // fixture, so each INK stays in force for the commands after it.
    for (const std::string& c : cmds) EXPECT_EQ(f.Command(c), "") << c;
    EXPECT_EQ(Painted(f.layer).size(), 120u * 100u);
}

}  // namespace
}  // namespace pelmora::test
