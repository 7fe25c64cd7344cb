// Glyph pixels: every form of the cell blend against the one formula, everywhere, and the text
// layer's painting of a cell whose coverage takes every value, with ground rows above and below.
#include "terminal/cell_blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "terminal/screen.h"

namespace pelmora::test {
namespace {

constexpr Pixel kPairs[][2] = {
    {Rgb(255, 255, 255), Rgb(0, 0, 0)},   {Rgb(0, 0, 0), Rgb(255, 255, 255)},
    {Rgb(128, 0, 0), Rgb(0, 0, 128)},     {Rgb(192, 192, 192), Rgb(192, 192, 192)},
    {Rgb(1, 254, 127), Rgb(254, 1, 128)}, {Rgb(0, 255, 0), Rgb(255, 255, 0)},
};

TEST(CellBlend, EveryFormMatchesTheFormulaForEveryCoverage) {
    // Ink rows 3..34 of 8 coverage bytes hold each value 0..255 once, below three ground rows
    // and above two; coverage outside the ink rows must not be read. Two cells in one call, one
    // all ink and one with its ground rows, in rows 19 pixels apart: x 0..7 and 10..17.
    constexpr int kRowsIn = 37, kTop = 3, kEnd = 35;
    std::vector<uint8_t> cov(size_t(kRowsIn) * 8, 200);
    for (int i = 0; i < 256; ++i) cov[size_t(kTop * 8 + i)] = uint8_t((i * 167) & 255);
    constexpr size_t kStride = 19;
    constexpr Pixel kUntouched = 0x12345678;
    const std::pair<const char*, RowBlender::Cells8Form> forms[] = {
        {"portable", RowBlender::Portable()},
        {"sse2", RowBlender::Sse2()},
        {"avx2", RowBlender::Avx2()},
        {"avx512", RowBlender::Avx512()},
    };
    // Colours without their alpha too: the blend is opaque whatever they carry, the ground as
    // given.
    std::vector<std::pair<Pixel, Pixel>> pairs;
    for (const auto& pair : kPairs) pairs.emplace_back(pair[0], pair[1]);
    pairs.emplace_back(0x00C08040u, 0x7F102030u);
    for (const auto& [name, cells] : forms) {
        if (!cells) continue;  // not on this processor
        for (const auto& [fg, bg] : pairs) {
            std::vector<Pixel> out(size_t(kRowsIn) * kStride, kUntouched);
            const Cell8Job jobs[] = {{out.data(), cov.data(), fg, bg, 0, kRowsIn},
                                     {out.data() + 10, cov.data(), fg, bg, kTop, kEnd}};
            cells(jobs, 2, kStride, kRowsIn);
            for (int y = 0; y < kRowsIn; ++y) {
                for (size_t x = 0; x < kStride; ++x) {
                    Pixel want = kUntouched;
                    if (x < 8)
                        want = BlendPixel(fg, bg, cov[size_t(y) * 8 + x]);
                    else if (x >= 10 && x < 18)
                        want = y < kTop || y >= kEnd
                                   ? bg
                                   : BlendPixel(fg, bg, cov[size_t(y) * 8 + x - 10]);
                    ASSERT_EQ(out[size_t(y) * kStride + x], want)
                        << name << " row " << y << " col " << x;
                }
            }
        }
    }
}

// Cells side by side in one call, in the layouts a flushed row gives: neighbours on one cache line,
// a cell with ground rows beside a whole one, a last cell without a neighbour. Each cell has its
// own colours and coverage and must come out as if painted alone.
TEST(CellBlend, CellsSideBySideAreEachTheirOwn) {
    constexpr int kRowsIn = 15;
    constexpr size_t kStride = 48;
    std::vector<uint8_t> cov(size_t(kRowsIn + 5) * 8);
    for (size_t i = 0; i < cov.size(); ++i) cov[i] = uint8_t((i * 89 + 7) & 255);
    struct Layout {
        int x, inkTop, inkEnd;
    };
    const Layout layouts[] = {
        {0, 0, kRowsIn}, {8, 0, kRowsIn}, {16, 2, 11}, {24, 0, kRowsIn}, {40, 0, kRowsIn}};
    const std::pair<const char*, RowBlender::Cells8Form> forms[] = {
        {"portable", RowBlender::Portable()},
        {"sse2", RowBlender::Sse2()},
        {"avx2", RowBlender::Avx2()},
        {"avx512", RowBlender::Avx512()},
    };
    constexpr Pixel kUntouched = 0x12345678;
    for (const auto& [name, cells] : forms) {
        if (!cells) continue;
        // Rows start on a cache line, as the text layer's do.
        std::vector<Pixel> store(size_t(kRowsIn) * kStride + 16, kUntouched);
        Pixel* out = store.data() + (64 - reinterpret_cast<uintptr_t>(store.data()) % 64) % 64 / 4;
        std::vector<Cell8Job> jobs;
        for (size_t k = 0; k < std::size(layouts); ++k) {
            const Layout& l = layouts[k];
            const auto& pair = kPairs[k % std::size(kPairs)];
            jobs.push_back({out + l.x, cov.data() + k * 8, pair[0], pair[1], l.inkTop, l.inkEnd});
        }
        cells(jobs.data(), jobs.size(), kStride, kRowsIn);
        for (int y = 0; y < kRowsIn; ++y) {
            for (size_t x = 0; x < kStride; ++x) {
                Pixel want = kUntouched;
                for (const Cell8Job& j : jobs) {
                    size_t at = size_t(j.out - out);
                    if (x < at || x >= at + 8) continue;
                    want = y < j.inkTop || y >= j.inkEnd
                               ? j.bg
                               : BlendPixel(j.fg, j.bg, j.cov[size_t(y) * 8 + x - at]);
                }
                ASSERT_EQ(out[size_t(y) * kStride + x], want) << name << " row " << y << " x " << x;
            }
        }
    }
}

// The fast forms' division is exact only over the sums a blend can make: try every text and
// ground value a channel can take, at every coverage.
TEST(CellBlend, EveryFormIsExactForEveryChannelPair) {
    std::vector<uint8_t> cov(256);
    for (int i = 0; i < 256; ++i) cov[size_t(i)] = uint8_t(i);
    std::vector<Pixel> out(256);
    for (auto cells : {RowBlender::Sse2(), RowBlender::Avx2(), RowBlender::Avx512()}) {
        if (!cells) continue;
        for (int f = 0; f < 256; ++f) {
            for (int b = 0; b < 256; ++b) {
                Pixel fg = Rgb(uint8_t(f), uint8_t(255 - f), uint8_t(b));
                Pixel bg = Rgb(uint8_t(b), uint8_t(b), uint8_t(f));
                const Cell8Job job{out.data(), cov.data(), fg, bg, 0, 32};
                cells(&job, 1, 8, 32);
                for (int a = 0; a < 256; ++a)
                    if (out[size_t(a)] != BlendPixel(fg, bg, unsigned(a)))
                        FAIL() << "text " << f << " ground " << b << " coverage " << a;
            }
        }
    }
}

// Coverage rising across rows 3..12 of the cell, nothing above or below.
class RampRasterizer final : public GlyphRasterizer {
  public:
    void Rasterize(char32_t, uint8_t, const GlyphPlacement&, int cellW, int cellH,
                   uint8_t* coverage) override {
        for (int y = 0; y < cellH; ++y)
            for (int x = 0; x < cellW; ++x)
                coverage[y * cellW + x] =
                    y >= 3 && y <= 12 ? uint8_t((y * cellW + x) * 255 / (cellW * cellH)) : 0;
    }
};

TEST(CellBlend, PaintedCellIsGroundAroundTheInkAndTheBlendWithin) {
    RampRasterizer ramp;
    // The pixel's colour as a palette entry: 0x00BBGGRR.
    auto colour = [](Pixel p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); };
    for (int cellW : {8, 7}) {  // the row blend, and the table for other widths
        Screen screen;
        screen.Init(cellW, 16, &ramp);
        const TextLayer& layer = screen.Layer();
        for (const auto& pair : kPairs) {
            screen.Palette[15] = colour(pair[0]);  // default text and ground
            screen.Palette[0] = colour(pair[1]);
            screen.DrawCell(3, 2, 'A');
            screen.PaintText();
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < cellW; ++x) {
                    unsigned a =
                        y >= 3 && y <= 12 ? unsigned((y * cellW + x) * 255 / (cellW * 16)) : 0;
                    Pixel want = pair[0] == pair[1] ? pair[1] : BlendPixel(pair[0], pair[1], a);
                    ASSERT_EQ(layer.PixelAt(2 * cellW + x, 16 + y), want)
                        << "width " << cellW << " at " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace pelmora::test
