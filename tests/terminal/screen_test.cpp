// Colours, attributes, modes and resets as pixels and state, with block glyphs.
#include <gtest/gtest.h>

#include "support/terminal_fixture.h"

namespace pelmora::test {
namespace {

constexpr Pixel kBlack = Rgb(0, 0, 0);
constexpr Pixel kWhite = Rgb(255, 255, 255);
constexpr Pixel kGrey = Rgb(192, 192, 192);

TEST(ScreenColours, DefaultTextIsBrightWhiteOnBlackAndDimIsGrey) {
    TerminalFixture f;
    f.Feed("a\x1b[2mb");
    EXPECT_EQ(f.TextPixel(1, 1), kWhite);
    EXPECT_EQ(f.GroundPixel(1, 1), kBlack);
    EXPECT_EQ(f.TextPixel(2, 1), kGrey);
}

TEST(ScreenColours, DimModesTable) {
    struct Case {
        int dimMode;
        const char* sgr;
        Pixel text;
        Pixel ground;
    };
    // With SGR 2, mode 0 gives 128 for both colours, mode 1 raises the text to 255 and mode 2 the
    // ground as well. The fourth row has no SGR 2 and still expects full red in mode 2.
    const Case cases[] = {
        {0, "\x1b[2;31;44m", Rgb(128, 0, 0), Rgb(0, 0, 128)},
        {1, "\x1b[2;31;44m", Rgb(255, 0, 0), Rgb(0, 0, 128)},
        {2, "\x1b[2;31;44m", Rgb(255, 0, 0), Rgb(0, 0, 255)},
        {2, "\x1b[31;40m", Rgb(255, 0, 0), kBlack},
        {0, "\x1b[7m", kBlack, kWhite},
    };
    for (const Case& c : cases) {
        TerminalFixture f;
        f.term.screen.DimMode = c.dimMode;
        f.Feed(std::string(c.sgr) + "x");
        // Skips the escape byte, so a failure prints readable text such as [2;31;44m.
        SCOPED_TRACE(c.sgr + 1);
        EXPECT_EQ(f.TextPixel(1, 1), c.text);
        EXPECT_EQ(f.GroundPixel(1, 1), c.ground);
    }
}

TEST(ScreenColours, ClearedAreasUseThePlainBackgroundWithoutOffsetOrReverse) {
    TerminalFixture f;
    f.term.screen.DimMode = 2;
    f.Feed("\x1b[44;7mx\x1b[2;1H\x1b[K");
    EXPECT_EQ(f.TextPixel(1, 1), Rgb(0, 0, 255));  // reversed: ground colour as text
    // The erased row takes blue at 128, neither mode 2's 255 nor the white that reverse would put
    // there. It holds no ink, so both sample points read the ground.
    EXPECT_EQ(f.GroundPixel(5, 2), Rgb(0, 0, 128));
    EXPECT_EQ(f.TextPixel(5, 2), Rgb(0, 0, 128));
}

TEST(ScreenColours, SwapBWGivesDarkTextOnWhiteAndUndoes) {
    TerminalFixture f;
    f.term.screen.SetSwapBW(true);
    f.Feed("x");
    EXPECT_EQ(f.TextPixel(1, 1), kBlack);
    EXPECT_EQ(f.GroundPixel(1, 1), kWhite);
    f.term.screen.SetSwapBW(false);
    EXPECT_EQ(f.term.screen.Palette[0], 0x000000u);
    EXPECT_EQ(f.term.screen.Palette[15], 0xFFFFFFu);
}

TEST(ScreenColours, OverloadSkipsCellPaintingButNotTextOrClearing) {
    TerminalFixture f;
    f.Feed("a");
    f.term.screen.RxOverload = true;
    f.Feed("\x1b[1;1Hb\x1b[44m\x1b[2;1H\x1b[K");
    EXPECT_EQ(f.TextPixel(1, 1), kWhite);  // stale cell stays
    EXPECT_EQ(f.Row(1).substr(0, 1), "b");
    EXPECT_EQ(f.GroundPixel(3, 2), Rgb(0, 0, 128));
}

TEST(ScreenColours, ScrolledPixelsFollowTheirText) {
    TerminalFixture f;
    // Row 1 is red and row 2 green; the line feed on row 24 moves everything up one, so green
    // lands in row 1 and row 24 is vacated.
    f.Feed("\x1b[31mred\x1b[0m\r\n\x1b[32mgreen\x1b[24;1H\n");  // full-screen scroll
    EXPECT_EQ(f.TextPixel(1, 1), Rgb(0, 255, 0));
    EXPECT_EQ(f.GroundPixel(1, 24), kBlack);
    f.Feed("\x1b[1;1H\x1b[2@");  // partial shift of cells
    EXPECT_EQ(f.TextPixel(3, 1), Rgb(0, 255, 0));
    EXPECT_EQ(f.TextPixel(1, 1), kBlack);
    // Inserting a line at row 3 pushes the blue z to row 4. Attributes are reset first because the
    // opened row is cleared with the current background; otherwise row 3 would turn blue too.
    f.Feed("\x1b[3;4r\x1b[3;1H\x1b[44mz\x1b[3;1H\x1b[0m\x1b[L");  // region scroll down
    EXPECT_EQ(f.GroundPixel(1, 4), Rgb(0, 0, 128));
    EXPECT_EQ(f.GroundPixel(1, 3), kBlack);
}

TEST(ScreenOutput, BellsAreCappedAt16) {
    TerminalFixture f;
    f.Feed(std::string(20, '\a'));
    EXPECT_EQ(f.term.screen.BellPending.load(), 16);
    EXPECT_EQ(f.Row(1).substr(0, 1), " ");
}

TEST(ScreenOutput, ClearAreaOrdersAndClampsCorners) {
    // The first set gives the corners in reverse; the second lies outside the grid and has to
    // shrink to 1,1 and 80,24. Both must reach the a and the z.
    for (auto corners : {std::array<int, 4>{80, 24, 1, 1}, std::array<int, 4>{0, 0, 200, 99}}) {
        TerminalFixture f;
        f.Feed("\x1b[1;1Ha\x1b[24;80Hz");
        f.term.screen.ClearArea(corners[0], corners[1], corners[2], corners[3]);
        EXPECT_EQ(f.Row(1)[0], ' ');
        EXPECT_EQ(f.Row(24)[79], ' ');
    }
}

TEST(ScreenOutput, InvalidScrollDirectionShowsMessageAndChangesNothing) {
    TerminalFixture f;
    f.Feed("abc");
    f.term.screen.ScrollArea(1, 1, 80, 24, 2);
    f.term.screen.ScrollLine(1, 80, 1, 0);
    EXPECT_EQ(f.RowTrimmed(1), "abc");
    // Each message ends in a carriage return; the line feed after it is added by
    // RecordingDialogs::ShowMessage.
    EXPECT_EQ(f.dialogs.log,
              "\r      invalid area scroll value (+1,-1 required)      \r\n"
              "\r      invalid line scroll value (+1,-1 required)      \r\n");
}

class FailingLog final : public LogSink {
  public:
    bool Append(uint8_t ch, bool flush) override {
        text += char(ch);
        flushes += flush;
        // The byte is stored before the answer is worked out, so a refused one still shows in
        // text: with failAfter at 0, x is kept and y isn't offered.
        return text.size() < failAfter;
    }
    void Close() override { ++closes; }
    std::string text;
    size_t failAfter = 1000;
    int flushes = 0;
    int closes = 0;
};

TEST(ScreenOutput, LogReceivesReadableTextAndStopsOnFailure) {
    TerminalFixture f;
    FailingLog log;
    f.term.screen.Log = &log;
    f.term.screen.Logging = true;
    f.Feed("a\tb\x1b[1mc\xc9\x7f\x07\r\n\x0b");
    // The escape sequence, 0xC9, 0x7F, the bell and the vertical tab are left out; tab, carriage
    // return and line feed pass.
    EXPECT_EQ(log.text, "a\tbc\r\n");
    EXPECT_EQ(log.flushes, 1);
    log.failAfter = 0;
    f.Feed("xy");
    EXPECT_FALSE(f.term.screen.Logging);
    EXPECT_EQ(log.text, "a\tbc\r\nx");
    EXPECT_EQ(log.closes, 1);
}

TEST(ScreenReset, FullResetRestoresStateButKeepsPaletteAndEscapeState) {
    TerminalFixture f;
    Screen& s = f.term.screen;
    GraphicsLayer& g = f.term.graphics;
    s.DimMode = 2;
    f.Feed("\x10INK 0,0,255,5\r\x10PLOT 3,3\r");  // a blue ink five pixels wide, shown
    ASSERT_EQ(g.InkColour, Rgb(0, 0, 255));
    ASSERT_TRUE(g.Visible);
    // Moves the region, modes and attributes off their defaults, saves the cursor with ESC 7 and
    // stops inside a new sequence. The literal is split because \x1b7 would be read as one hex
    // escape.
    f.Feed(
        "\x1b[5;10r\x1b[4h\x1b[?25l\x1b[?1000h\x1b[1;2;7;31;44mtext\x1b"
        "7\x1b[");
    f.term.Reset(ResetKind::Full);
    EXPECT_EQ(g.InkColour, Rgb(255, 0, 0));  // the graphics ink as at start-up
    EXPECT_EQ(g.InkWidth, 1);
    EXPECT_FALSE(g.Visible);
    // Hiding the layer isn't enough: the pixel at x 3, y 3 must be black again in the bitmap.
    EXPECT_EQ(g.bitmap.pixels[3 * size_t(g.bitmap.width) + 3], kGfxBlack);
    EXPECT_EQ(s.ScrollTop, 1);
    EXPECT_EQ(s.ScrollBottom, 24);
    EXPECT_FALSE(s.InsertMode);
    EXPECT_TRUE(s.CursorEnabled);
    EXPECT_EQ(f.term.vt.MouseMode, 0);
    EXPECT_EQ(s.Attributes.ForeColour, 7);
    EXPECT_EQ(s.Attributes.BackColour, 0);
    EXPECT_FALSE(s.Attributes.DimAttr || s.Attributes.ReverseAttr || s.Attributes.FontStyle);
    EXPECT_EQ(s.DimMode, 2);
    EXPECT_EQ(f.RowTrimmed(1), "");
    EXPECT_EQ(s.CursorCol, 1);
    EXPECT_TRUE(f.term.vt.InEscape);  // the sequence being collected survives
    // The four letters of text had left the cursor in column 5 when ESC 7 saved it.
    EXPECT_EQ(f.term.vt.SavedCol, 5);
}

TEST(ScreenReset, ClearOnlyKeepsAttributesRegionAndInk) {
    TerminalFixture f;
    f.Feed("\x10INK 0,0,255,5\r\x10PLOT 3,3\r\x1b[?1000h");
    f.Feed("\x1b[5;10r\x1b[31mtext");
    // ClearAndHome empties the text and hides the graphics but leaves what the stream has set:
    // ink, mouse mode, red foreground and region.
    f.term.Reset(ResetKind::ClearAndHome);
    EXPECT_EQ(f.term.graphics.InkColour, Rgb(0, 0, 255));
    EXPECT_FALSE(f.term.graphics.Visible);
    EXPECT_EQ(f.term.vt.MouseMode, kMouseNormal);
    EXPECT_EQ(f.term.screen.Attributes.ForeColour, 1);
    EXPECT_EQ(f.term.screen.ScrollTop, 5);
    EXPECT_EQ(f.RowTrimmed(1), "");
}

TEST(ScreenGlyphs, MapFollowsCodePage437WithItsExceptions) {
    GlyphTable t = DefaultGlyphMap();
    EXPECT_EQ(t['A'], u'A');
    EXPECT_EQ(t[0x7F], u'\u2302');
    EXPECT_EQ(t[0x80], u'\u00C7');
    EXPECT_EQ(t[0xB0], u'\u2591');
    EXPECT_EQ(t[0xB2], u'\u2593');
    EXPECT_EQ(t[0xC9], u'\u2554');
    EXPECT_EQ(t[0xDB], u'\u2588');
    EXPECT_EQ(t[0xE0], u'\u03B1');
    // An exception: code page 437 usually maps this byte to U+25A0.
    EXPECT_EQ(t[0xFE], u'\u25AA');
    EXPECT_EQ(t[0xFF], u'\u00A0');
    TerminalFixture f;
    f.term.screen.SetSlashedZero(true);
    f.Feed("0");
    EXPECT_EQ(f.term.screen.GlyphMap['0'], u'\u00D8');
    // Only the glyph lookup changes; the grid still holds the byte '0'.
    EXPECT_EQ(f.Row(1)[0], '0');
}

}  // namespace
}  // namespace pelmora::test

namespace pelmora::test {
namespace {

// Painting is deferred and skips cells that already show their record: flushing after every
// byte must give exactly the pixels of flushing once at the end.
TEST(TextLayerPainting, FlushingOftenMatchesFlushingOnce) {
    std::string stream;
    for (int i = 0; i < 400; ++i) {
        // 7 shares no factor with 80, so the starting points cover every column. At i = 12 this is
        // row 13, column 5.
        stream += "\x1b[" + std::to_string(i % 24 + 1) + ";" + std::to_string(i * 7 % 80 + 1) + "H";
        stream += "\x1b[" + std::to_string(30 + i % 8) + ";" + std::to_string(40 + i % 3) + "m";
        stream += std::string(1, char('A' + i % 26)) + "\xb2 x";
        // The extra edits run at periods 5, 7, 11 and 13, so they meet in changing combinations:
        // all four at i = 0, only the first two at 35.
        if (i % 5 == 0) stream += "\x1b[3@\x1b[2P";
        if (i % 7 == 0) stream += "\x1b[5;12r\x1b[8;1H\x1b[L\x1b[M\x1b[r";
        if (i % 11 == 0)
            stream +=
                "\r\n\n\x1b"
                "M";
        if (i % 13 == 0) stream += "\x1b[K\x1b[1J";
    }
    TerminalFixture often, once;
    for (char c : stream) {
        // One byte per call puts paints in the middle of escape sequences too.
        often.Feed(std::string(1, c));
        often.term.screen.PaintText();
    }
    once.Feed(stream);
    const Bitmap& a = often.term.Compose();
    const Bitmap& b = once.term.Compose();
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    EXPECT_TRUE(a.pixels == b.pixels);
}

}  // namespace
}  // namespace pelmora::test
