// A text layer configured again at the geometry it has: black once flushed, and glyphs drawn
// from the rasterizer it was given last, whatever the cells showed before.
#include "terminal/text_layer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelmora {
namespace {

constexpr Pixel kBlack = kOpaque;
constexpr Pixel kWhite = 0xFFFFFFFF;
constexpr Pixel kBlue = 0xFF0000FF;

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

TEST(TextLayer, ConfiguredAgainAtItsGeometryIsBlackAndDrawsWithTheNewFont) {
    BlockGlyphRasterizer block;
    FullRasterizer full;
    TextLayer t;
    t.Configure(4, 4, &block);
    t.FillCells(0, 0, kCols - 1, kRows - 1, kBlue);
    t.PaintCell(0, 0, 'A', 0, kWhite, kBlue);
    t.PaintCell(5, 23, 'B', 0, kWhite, kBlue);
    t.ScrollRows(0, 0, kCols - 1, kRows - 1, 1, kBlue);  // the bands are renamed
    t.Flush();
    ASSERT_EQ(t.PixelAt(5 * 4, 22 * 4), kBlue);  // the block glyph's border
    ASSERT_EQ(t.PixelAt(5 * 4 + 1, 22 * 4 + 1), kWhite);

    t.Configure(4, 4, &full);
    EXPECT_TRUE(t.NeedsFlush());
    t.Flush();
    EXPECT_TRUE(AllBlack(t));

    t.PaintCell(5, 22, 'B', 0, kWhite, kBlue);
    t.PaintCell(0, 0, ' ', 0, kBlue, kBlue);
    t.Flush();
    EXPECT_EQ(t.PixelAt(5 * 4, 22 * 4), kWhite);  // the new font's glyph, not the cached one
    EXPECT_EQ(t.PixelAt(0, 0), kBlue);
    EXPECT_EQ(t.PixelAt(4, 0), kBlack);
}

}  // namespace
}  // namespace pelmora
