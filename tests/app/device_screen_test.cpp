#include "app/device_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/terminal_fixture.h"

namespace pelmora {
namespace {

TEST(DeviceScale, WholeNumbersAndTheNextOneAboveAFraction) {
    const struct {
        double ratio;
        int scale;
    } cases[] = {{1.0, 1}, {0.5, 1}, {1.25, 2}, {1.5, 2}, {2.0, 2}, {3.0, 3}, {12.0, 4}};
    for (const auto& c : cases) EXPECT_EQ(DeviceScale(c.ratio), c.scale) << c.ratio;
}

// Each cell of the device picture shows what the cell shows in the screen's own picture: the
// block glyph's first ink pixel and the cell's corner.
void ExpectSameCells(const Bitmap& dev, const Bitmap& logical, int s) {
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const int x = c * 8, y = r * 16;
            ASSERT_EQ(dev.At(s * x + 1, s * y + 1), logical.At(x + 1, y + 1)) << c << "," << r;
            ASSERT_EQ(dev.At(s * x, s * y), logical.At(x, y)) << c << "," << r;
        }
}

TEST(DeviceScreen, TextIsRenderedInTheDeviceCellNotDoubledPixelForPixel) {
    test::TerminalFixture f;
    Terminal& t = f.term;
    f.Feed("A");
    DeviceScreen d;
    d.Paint(t.screen, 2, &f.glyphs);
    const Bitmap& logical = t.Compose();
    const Bitmap& dev = d.Compose(t.graphics);
    ASSERT_EQ(dev.width, 1280);
    ASSERT_EQ(dev.height, 768);
    // The board's cell and layer stay logical.
    EXPECT_EQ(t.screen.CellWidth, 8);
    EXPECT_EQ(t.graphics.GfxWidth(), 640);
    // The block lies one pixel inside its cell: one device pixel in the device cell, where a
    // doubled picture would have two.
    const Pixel ink = logical.At(1, 1), ground = logical.At(0, 0);
    ASSERT_NE(ink, ground);
    EXPECT_EQ(dev.At(1, 1), ink);
    EXPECT_EQ(dev.At(0, 0), ground);
    EXPECT_EQ(dev.At(14, 30), ink);
    EXPECT_EQ(dev.At(15, 31), ground);

    // Later writes, a scroll of the whole screen and a clear reach the device picture too: it
    // follows the damage the screen's own picture takes after it.
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += std::string(1, char('A' + i % 26)) + " x\r\n";
    f.Feed(lines + "\x1b[3;5H\x1b[K");
    d.Paint(t.screen, 2, &f.glyphs);
    ExpectSameCells(d.Compose(t.graphics), t.Compose(), 2);
}

TEST(DeviceScreen, GraphicsPixelsAreScaledUpOverTheText) {
    test::TerminalFixture f;
    Terminal& t = f.term;
    f.Feed("AB");
    t.graphics.GfxInk(0, 255, 0, 1);
    t.graphics.GfxPlot(100, 50);
    t.graphics.GfxPlot(1, 1);  // over the "A"
    t.graphics.Visible = true;
    DeviceScreen d;
    d.Paint(t.screen, 3, &f.glyphs);
    const Bitmap& logical = t.Compose();
    const Bitmap& dev = d.Compose(t.graphics);
    const Pixel green = logical.At(100, 50);
    for (int y = 150; y < 153; ++y)
        for (int x = 300; x < 303; ++x) EXPECT_EQ(dev.At(x, y), green) << x << "," << y;
    EXPECT_NE(dev.At(303, 150), green);
    EXPECT_NE(dev.At(300, 153), green);
    EXPECT_EQ(dev.At(3, 3), green);
    EXPECT_EQ(dev.At(6, 6), logical.At(2, 2)) << "the text shows where the graphics are black";
    t.graphics.Visible = false;
    d.Paint(t.screen, 3, &f.glyphs);
    EXPECT_EQ(d.Compose(t.graphics).At(3, 3), logical.At(9, 1)) << "hidden graphics: text only";
}

TEST(DeviceScreen, AtScaleOneEveryPixelIsTheScreensOwn) {
    test::TerminalFixture f;
    Terminal& t = f.term;
    f.Feed("\x1b[1;31mHello\x1b[0m world\r\n\x1b[7m reversed ");
    t.graphics.GfxPlot(20, 20);
    t.graphics.Visible = true;
    DeviceScreen d;
    d.Paint(t.screen, 1, &f.glyphs);
    EXPECT_EQ(d.Compose(t.graphics).pixels, t.Compose().pixels);
}

}  // namespace
}  // namespace pelmora
