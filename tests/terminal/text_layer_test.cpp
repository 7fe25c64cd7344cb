// The text layer as the renderer of the screen's grid: configured again at the geometry it has,
// black and drawing with the new font; each paint repaints, and reports, only the rows whose
// pixels change.
#include "terminal/text_layer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "terminal/screen.h"

namespace pelmora {
namespace {

constexpr Pixel kBlack = kOpaque;
constexpr Pixel kWhite = 0xFFFFFFFF;
constexpr Pixel kBlue = 0xFF0000FF;
constexpr int kBlueIndex = 4;

// Covers the whole cell, where the block glyph leaves a one-pixel border.
class FullRasterizer final : public GlyphRasterizer {
  public:
    void Rasterize(char32_t, uint8_t, const GlyphPlacement&, int cellW, int cellH,
                   uint8_t* coverage) override {
        std::fill_n(coverage, cellW * cellH, uint8_t(255));
    }
};

bool AllBlack(const TextLayer& t) {
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x)
            if (t.PixelAt(x, y) != kBlack) return false;
    return true;
}

RowSet RowsOf(std::initializer_list<int> rows) {
    RowSet set = 0;
    for (int r : rows) set |= RowSet(1) << (r - 1);
    return set;
}

TEST(TextLayer, ConfiguredAgainAtItsGeometryIsBlackAndDrawsWithTheNewFont) {
    BlockGlyphRasterizer block;
    FullRasterizer full;
    Screen s;
    s.Palette[kBlueIndex] = 0xFF0000;  // blue 255
    s.Init(4, 4, &block);
    const TextLayer& t = s.Layer();
    s.Attributes.BackColour = kBlueIndex;
    s.ClearArea(1, 1, kCols, kRows);
    s.DrawCell(1, 1, 'A');
    s.DrawCell(6, 24, 'B');
    s.ScrollArea(1, 1, kCols, kRows, 1);  // the rows are renamed
    s.PaintText();
    ASSERT_EQ(t.PixelAt(5 * 4, 22 * 4), kBlue);  // the block glyph's border
    ASSERT_EQ(t.PixelAt(5 * 4 + 1, 22 * 4 + 1), kWhite);

    s.Attributes = s.DefaultAttributes();
    s.Init(4, 4, &full);
    EXPECT_EQ(s.PendingRows(), kAllRows);
    s.PaintText();
    EXPECT_TRUE(AllBlack(t));

    s.Attributes.BackColour = kBlueIndex;
    s.DrawCell(6, 23, 'B');
    s.ClearArea(1, 1, 1, 1);
    s.PaintText();
    EXPECT_EQ(t.PixelAt(5 * 4, 22 * 4), kWhite);  // the new font's glyph, not the cached one
    EXPECT_EQ(t.PixelAt(0, 0), kBlue);
    EXPECT_EQ(t.PixelAt(4, 0), kBlack);
}

TEST(TextLayer, PaintReportsTheRowsWhosePixelsChangedAndNoOthers) {
    BlockGlyphRasterizer block;
    Screen s;
    s.Init(8, 16, &block);
    EXPECT_EQ(s.PaintText(), kAllRows);  // the first paint shows every row
    struct Case {
        const char* what;
        void (*change)(Screen&);
        RowSet pending;  // what the grid says may change
        RowSet painted;  // what the paint found changed
    };
    const Case cases[] = {
        {"nothing", [](Screen&) {}, 0, 0},
        {"one cell", [](Screen& x) { x.DrawCell(5, 7, 'x'); }, RowsOf({7}), RowsOf({7})},
        {"the same cell again, the same look", [](Screen& x) { x.DrawCell(5, 7, 'x'); },
         RowsOf({7}), 0},
        {"a cleared row that is blank already", [](Screen& x) { x.ClearArea(1, 3, kCols, 3); },
         RowsOf({3}), 0},
        {"two cells far apart",
         [](Screen& x) {
             x.DrawCell(1, 1, 'a');
             x.DrawCell(80, 24, 'b');
         },
         RowsOf({1, 24}), RowsOf({1, 24})},
        // Whole rows move by the row index: every moved row shows other pixels, though only
        // the vacated one is repainted.
        {"a region scrolled up", [](Screen& x) { x.ScrollArea(1, 5, kCols, 8, +1); },
         RowsOf({5, 6, 7, 8}), RowsOf({5, 6, 7, 8})},
        {"part of a row shifted, the x with it", [](Screen& x) { x.ScrollLine(1, 10, 6, +1); },
         RowsOf({6}), RowsOf({6})},
        {"part of two rows scrolled, the x with it",
         [](Screen& x) { x.ScrollArea(2, 6, 9, 7, -1); }, RowsOf({6, 7}), RowsOf({6, 7})},
        {"part of a blank row shifted", [](Screen& x) { x.ScrollLine(1, 10, 9, -1); }, RowsOf({9}),
         0},
    };
    for (const Case& c : cases) {
        c.change(s);
        EXPECT_EQ(s.PendingRows(), c.pending) << c.what;
        EXPECT_EQ(s.PaintText(), c.painted) << c.what;
        EXPECT_EQ(s.PendingRows(), 0u) << c.what;
    }
}

// Overload skips the painting only: the grid keeps the new byte and the pixels the old glyph
// until the cell is written again; clearing is painted all the same.
TEST(TextLayer, OverloadKeepsTheBytesAndLeavesThePixels) {
    FullRasterizer full;
    Screen s;
    s.Init(2, 2, &full);
    s.DrawCell(1, 1, 'a');
    s.PaintText();
    s.RxOverload = true;
    s.DrawCell(1, 1, ' ');
    s.DrawCell(2, 1, 'b');
    EXPECT_EQ(s.TextRow(1).substr(0, 2), " b");
    EXPECT_EQ(s.PendingRows(), 0u);
    s.PaintText();
    EXPECT_EQ(s.Layer().PixelAt(0, 0), kWhite);
    EXPECT_EQ(s.Layer().PixelAt(2, 0), kBlack);
    s.ClearArea(1, 1, 1, 1);
    s.PaintText();
    EXPECT_EQ(s.Layer().PixelAt(0, 0), kBlack);
    s.RxOverload = false;
    s.DrawCell(2, 1, 'b');
    s.PaintText();
    EXPECT_EQ(s.Layer().PixelAt(2, 0), kWhite);
}

}  // namespace
}  // namespace pelmora
