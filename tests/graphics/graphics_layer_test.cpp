// The drawing primitives at their exact edges, and their safety with any 32-bit value.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <queue>
#include <random>

#include "gfx_test_util.h"

namespace pelmora::test {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
const Pixel kRed = Rgb(255, 0, 0);
const Pixel kWhite = Rgb(255, 255, 255);

TEST(GraphicsLayer, StartsBlackHiddenWithRedInkOfWidthOne) {
    GraphicsLayer g;
    EXPECT_EQ(g.GfxWidth(), 640);
    EXPECT_EQ(g.GfxHeight(), 384);
    EXPECT_FALSE(g.Visible);
    EXPECT_EQ(g.InkColour, kRed);
    EXPECT_EQ(g.InkWidth, 1);
    EXPECT_EQ(g.PenX, 0);
    EXPECT_EQ(g.PenY, 0);
    EXPECT_TRUE(Painted(g).empty());
}

TEST(GraphicsLayer, ClearIncludesBothCornersInEitherOrder) {
    // Corners are inclusive and may come in either order: {20, 5, 10, 1} and {10, 1, 20, 5} clear
    // the same 11 x 5 pixels. A rectangle that sticks out is cut to the layer, and one wholly to
    // the right of it clears nothing.
    struct Case {
        int32_t x1, y1, x2, y2;
        Points cleared;
    };
    for (const Case& c : {
             Case{10, 10, 10, 10, Rect(10, 10, 10, 10)},
             Case{20, 5, 10, 1, Rect(10, 1, 20, 5)},
             Case{10, 1, 20, 5, Rect(10, 1, 20, 5)},
             Case{-5, -5, 2, 3, Rect(0, 0, 2, 3)},
             Case{kMin, kMin, kMax, kMax, Rect(0, 0, 39, 29)},
             Case{kMax, 0, kMax, 29, {}},
         }) {
        GraphicsLayer g(40, 30);
        FillAll(g, kWhite);
        g.GfxClear(c.x1, c.y1, c.x2, c.y2);
        // Taking the still painted pixels from the full set leaves what the clear turned black,
        // strays outside the rectangle included.
        Points black = Rect(0, 0, 39, 29);
        for (const Point& p : Painted(g)) black.erase(p);
        EXPECT_EQ(black, c.cleared) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    }
}

TEST(GraphicsLayer, ClearAndHideKeepsInkAndPen) {
    GraphicsLayer g(40, 30);
    g.GfxInk(0, 255, 0, 4);
    g.GfxLine(1, 1, 30, 20);
    g.Visible = true;
    g.ClearAndHide();
    EXPECT_TRUE(Painted(g).empty());
    EXPECT_FALSE(g.Visible);
    EXPECT_EQ(g.InkColour, Rgb(0, 255, 0));
    EXPECT_EQ(g.InkWidth, 4);
    EXPECT_EQ(g.PenX, 30);
}

// 300 becomes 255 and -5 becomes 0, but the width is stored as given, even kMin, so line drawing
// has to cope with widths below 1 itself.
TEST(GraphicsLayer, InkClampsEachComponentAndKeepsTheWidth) {
    GraphicsLayer g(4, 4);
    g.GfxInk(300, -5, 128, 3);
    EXPECT_EQ(g.InkColour, Rgb(255, 0, 128));
    EXPECT_EQ(g.InkWidth, 3);
    g.GfxInk(kMin, kMax, 255, kMin);
    EXPECT_EQ(g.InkColour, Rgb(0, 255, 255));
    EXPECT_EQ(g.InkWidth, kMin);
}

// Plots off the layer are dropped. The closing GfxDrawTo proves the pen is still at (5, 5): a pen
// moved by a plot would start the run elsewhere.
TEST(GraphicsLayer, PlotPaintsOnePixelAndLeavesThePen) {
    GraphicsLayer g(100, 60);
    g.GfxMoveTo(5, 5);
    g.GfxPlot(50, 50);
    g.GfxPlot(-1, 0);
    g.GfxPlot(kMax, kMin);
    g.GfxDrawTo(10, 5);
    Points want = Rect(5, 5, 9, 5);
    want.insert({50, 50});
    EXPECT_EQ(Painted(g), want);
    EXPECT_EQ(g.bitmap.At(50, 50), kRed);
}

// The pen does move to the end point, and the next line paints it. From (3, 0) to (3, 2) paints
// rows 0 and 1; going on to (1, 4) paints (3, 2) and (2, 3) but not (1, 4).
TEST(GraphicsLayer, OnePixelLineLeavesOutTheEndPoint) {
    GraphicsLayer g(100, 60);
    g.GfxLine(0, 0, 0, 0);
    EXPECT_TRUE(Painted(g).empty());
    EXPECT_EQ(g.PenX, 0);
    g.GfxLine(0, 0, 3, 0);
    EXPECT_EQ(Painted(g), (Points{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(g.PenX, 3);
    EXPECT_EQ(g.PenY, 0);
    g.GfxDrawTo(3, 0);  // to where the pen stands: nothing
    g.GfxDrawTo(3, 2);
    g.GfxDrawTo(1, 4);
    EXPECT_EQ(Painted(g), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 3}}));
}

// The pixels of a line from the per-step formula, without any clipping arithmetic.
Points NaiveLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int w, int h) {
    Points p;
    int64_t dx = x1 - x0, dy = y1 - y0;
    // One step per pixel of the longer axis. Equal ends give n = 0, so the loop does not run and
    // the division by 2 * n is not reached.
    int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    bool xMajor = std::llabs(dx) >= std::llabs(dy);
    int64_t a = xMajor ? std::llabs(dy) : std::llabs(dx);
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    for (int64_t i = 0; i < n; ++i) {
        // Rounds i * a / n to the nearest integer, halves upward. From (0, 0) to (4, 2), n is 4
        // and a is 2, so i = 0 to 3 gives q = 0, 1, 1, 2. The sign is applied afterwards, so the
        // same line drawn backwards can cover slightly different pixels.
        int64_t q = (2 * i * a + n) / (2 * n);
        int64_t x = xMajor ? x0 + sx * i : x0 + sx * q;
        int64_t y = xMajor ? y0 + sy * q : y0 + sy * i;
        if (x >= 0 && y >= 0 && x < w && y < h) p.insert({int(x), int(y)});
    }
    return p;
}

// Clipping must keep the rounding of the full line: restarting it at the layer's edge could shift
// the visible part by a pixel.
TEST(GraphicsLayer, ClippedLinesMatchTheUnclippedLineInsideTheBitmap) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-150, 250);
    for (int k = 0; k < 3000; ++k) {
        int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        GraphicsLayer g(100, 60);
        g.GfxLine(x0, y0, x1, y1);
        ASSERT_EQ(Painted(g), NaiveLine(x0, y0, x1, y1, 100, 60))
            << x0 << "," << y0 << " -> " << x1 << "," << y1;
    }
}

// The differences reach 2^32 - 1, too large for int32_t. The expected pixels are written out
// because NaiveLine would need about four thousand million steps, and its 2 * i * a would overflow
// int64_t on the diagonal.
TEST(GraphicsLayer, LinesFromTheEndsOfThe32BitRangeAreClippedNotWalked) {
    GraphicsLayer g(100, 60);
    g.GfxLine(kMin, 0, kMax, 0);
    EXPECT_EQ(Painted(g), Rect(0, 0, 99, 0));
    g.ClearAndHide();
    g.GfxLine(kMin, kMin, kMax, kMax);  // exactly the diagonal
    Points diag;
    for (int i = 0; i < 60; ++i) diag.insert({i, i});
    EXPECT_EQ(Painted(g), diag);
    g.ClearAndHide();
    g.GfxLine(kMin, 10, kMax, 20);  // half way along: row 15
    EXPECT_EQ(Painted(g), Rect(0, 15, 99, 15));
    g.ClearAndHide();
    // x grows by 1 over 2^32 - 1 rows. Row 0 is step 2^31, just past half way, so it already
    // rounds to 51, while row -1 would still be 50. Being one step out at the clip would put row 0
    // in the wrong column.
    g.GfxLine(50, kMin, 51, kMax);
    EXPECT_EQ(Painted(g), Rect(51, 0, 51, 59));
    EXPECT_EQ(g.PenX, 51);
    EXPECT_EQ(g.PenY, kMax);
}

// A pixel is painted when it is less than half the width from the segment. At width 3, (9, 9) is
// 1.41 from the end (10, 10), within 1.5. At width 5, (8, 9) is 2.24 away and painted, but (8, 8)
// at 2.83 is not. Unlike the one-pixel line, this one covers its end point.
TEST(GraphicsLayer, WidePenIsRoundWithRoundEnds) {
    GraphicsLayer g(40, 30);
    g.GfxInk(255, 0, 0, 3);
    g.GfxLine(10, 10, 20, 10);
    EXPECT_EQ(Painted(g), Rect(9, 9, 21, 11));  // radius 1.5: the caps are 3 x 3
    g.ClearAndHide();
    g.GfxInk(255, 0, 0, 5);
    g.GfxLine(10, 10, 20, 10);
    Points want = Rect(9, 8, 21, 12);  // radius 2.5
    for (Point p : {Point{8, 9}, {8, 10}, {8, 11}, {22, 9}, {22, 10}, {22, 11}}) want.insert(p);
    EXPECT_EQ(Painted(g), want);
    for (int32_t w : {1, 0, -7, kMin}) {  // widths below 2 draw the one-pixel line
        g.ClearAndHide();
        g.GfxInk(255, 0, 0, w);
        g.GfxLine(3, 4, 30, 17);
        EXPECT_EQ(Painted(g), NaiveLine(3, 4, 30, 17, 40, 30)) << w;
    }
}

TEST(GraphicsLayer, WidePenStaysWithinHalfItsWidthOfTheSegment) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(-20, 60), width(2, 12);
    for (int k = 0; k < 300; ++k) {
        int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng), w = width(rng);
        GraphicsLayer g(40, 30);
        g.GfxInk(255, 0, 0, w);
        g.GfxLine(x0, y0, x1, y1);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
                // t is the pixel's projection on the segment, 0 at the start and 1 at the end.
                // Clamping makes pixels beyond an end measure to that end point, which gives the
                // round caps.
                double t =
                    len2 == 0 ? 0 : std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0, 1.0);
                double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy),
                       d = std::sqrt(ex * ex + ey * ey);
                // Pixels on the rim are skipped, since rounding in the doubles could put them on
                // either side: with w = 4, a pixel 2 away from a horizontal line is such a case.
                // Segments of zero length are left out too.
                if (std::abs(d - w / 2.0) < 1e-6 || (x0 == x1 && y0 == y1)) continue;
                ASSERT_EQ(!IsBlack(g.bitmap.At(x, y)), d < w / 2.0)
                    << x0 << "," << y0 << " -> " << x1 << "," << y1 << " w " << w << " at " << x
                    << "," << y;
            }
    }
}

TEST(GraphicsLayer, HugePenAndHugeCoordinatesStillFinish) {
    GraphicsLayer g(64, 48);
    g.GfxInk(255, 0, 0, kMax);
    g.GfxLine(kMin, kMin, kMax, kMax);
    EXPECT_EQ(Painted(g).size(), 64u * 48u);
    g.ClearAndHide();
    g.GfxInk(255, 0, 0, 1000);
    g.GfxLine(kMin, -5000, kMax, -5000);  // 5000 above the top: the pen's 500 do not reach
    EXPECT_TRUE(Painted(g).empty());
}

// 4-connected flood through non-ink pixels, the slow obvious way.
Points ReferenceFill(const GraphicsLayer& g, int sx, int sy) {
    Points seen;
    // The low 24 bits decide, so a pixel's top byte has no say in whether it counts as ink.
    // Contains comes first, so At is not called for points outside.
    auto open = [&](int x, int y) {
        return g.bitmap.Contains(x, y) &&
               (g.bitmap.At(x, y) & 0xFFFFFF) != (g.InkColour & 0xFFFFFF);
    };
    if (!open(sx, sy)) return seen;
    std::queue<Point> q;
    q.push({sx, sy});
    seen.insert({sx, sy});
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop();
        // A pixel enters seen when pushed, not when popped, so it is queued at most once however
        // many neighbours reach it. Diagonal steps are left out, so a diagonal chain of ink holds
        // the fill back.
        for (Point n : {Point{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}})
            if (open(n.first, n.second) && seen.insert(n).second) q.push(n);
    }
    return seen;
}

TEST(GraphicsLayer, FillPaintsExactlyTheConnectedRegion) {
    std::mt19937 rng(11);
    const Pixel other = Rgb(0, 0, 255);
    for (int k = 0; k < 400; ++k) {
        GraphicsLayer g(37, 23);
        // Wall density cycles through 0.25, 0.45 and 0.65. Walls have the starting ink colour and
        // bound the fill; blue and black pixels both belong to the region.
        std::bernoulli_distribution wall(0.25 + 0.2 * (k % 3)), blue(0.2);
        for (Pixel& p : g.bitmap.pixels) p = wall(rng) ? kRed : blue(rng) ? other : kGfxBlack;
        int sx = int(rng() % 41) - 2, sy = int(rng() % 27) - 2;  // some seeds fall outside
        const Points region = ReferenceFill(g, sx, sy);
        GraphicsLayer before = g;
        g.GfxFill(sx, sy);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                Pixel want = region.count({x, y}) ? kRed : before.bitmap.At(x, y);
                ASSERT_EQ(g.bitmap.At(x, y), want) << "case " << k << " at " << x << "," << y;
            }
    }
}

TEST(GraphicsLayer, FillStopsOnlyAtTheInkColour) {
    GraphicsLayer g(40, 30);
    g.GfxInk(0, 255, 0, 1);  // a green square outline
    g.GfxMoveTo(10, 10);
    for (auto [x, y] : {Point{10, 20}, {20, 20}, {20, 10}, {10, 10}}) g.GfxDrawTo(x, y);
    g.GfxFill(15, 15);  // on green ink: the inside only
    EXPECT_EQ(Painted(g), Rect(10, 10, 20, 20));
    g.GfxFill(12, 10);  // on a pixel of the ink colour: nothing
    EXPECT_EQ(Painted(g), Rect(10, 10, 20, 20));
    g.GfxInk(255, 0, 0, 1);  // red ink spreads through the green outline to everything
    g.GfxFill(15, 15);
    EXPECT_EQ(Painted(g).size(), 40u * 30u);
    EXPECT_EQ(g.bitmap.At(0, 0), kRed);
    EXPECT_EQ(g.bitmap.At(10, 10), kRed);
}

// Odd columns are walls, open at row 0 for x = 1, row 383 for x = 3, row 0 for x = 5 and so on.
// The one path snakes through 320 free columns of 384 pixels, over 122,000 in a row, which a call
// per pixel would have to nest. The last two seeds are off the layer and need just return.
TEST(GraphicsLayer, FillOfTheWholeLayerAndOfAMazeNeedsNoRecursion) {
    GraphicsLayer g;
    g.GfxFill(320, 200);
    EXPECT_EQ(Painted(g).size(), 640u * 384u);
    g.ClearAndHide();
    for (int x = 1; x < 640; x += 2)  // comb of walls with alternating gaps: one long path
        g.GfxLine(x, (x / 2) % 2 ? 0 : 1, x, (x / 2) % 2 ? 383 : 384);
    g.GfxFill(0, 0);
    EXPECT_EQ(Painted(g).size(), 640u * 384u);
    g.GfxFill(-1, 0);
    g.GfxFill(kMax, kMin);
}

// The scroll's steps read literally, one pixel at a time, for rectangles in the usual order.
void NaiveScroll(Bitmap& b, int x1, int y1, int x2, int y2, int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    ++x2, ++y2;
    // Reading from a copy keeps the source intact where it overlaps the destination; without it a
    // shift of 1 to the right would smear the first column across.
    const Bitmap old = b;
    // The destination stays inside the rectangle. For columns 0 to 99 and dx = 10 it is 10 to 99,
    // fed from 0 to 89, and strip 0 to 9 is cleared below. For dx = -10 it is 0 to 89, and 90 to
    // 99 is cleared.
    int dxl = dx < 0 ? x1 : x1 + dx, dxh = dx < 0 ? x2 + dx : x2;
    int dyl = dy < 0 ? y1 : y1 + dy, dyh = dy < 0 ? y2 + dy : y2;
    for (int y = dyl; y < dyh; ++y)
        for (int x = dxl; x < dxh; ++x)
            if (b.Contains(x, y))
                b.pixels[y * b.width + x] =
                    old.Contains(x - dx, y - dy) ? old.At(x - dx, y - dy) : kGfxBlack;
    auto clear = [&b](int l, int t, int r, int d) {
        for (int y = t; y < d; ++y)
            for (int x = l; x < r; ++x)
                if (b.Contains(x, y)) b.pixels[y * b.width + x] = kGfxBlack;
    };
    if (dx) clear(dx < 0 ? x2 + dx : x1, y1, dx < 0 ? x2 : x1 + dx, y2);
    if (dy) clear(x1, dy < 0 ? y2 + dy : y1, x2, dy < 0 ? y2 : y1 + dy);
}

// The colour encodes the position, so a pixel fetched from the wrong place shows, on layers up to
// 256 a side. Blue is 1 so that (0, 0) cannot pass for a cleared pixel.
void Pattern(GraphicsLayer& g) {
    for (int y = 0; y < g.bitmap.height; ++y)
        for (int x = 0; x < g.bitmap.width; ++x)
            g.bitmap.pixels[y * g.bitmap.width + x] = Rgb(x, y, 1);
}

TEST(GraphicsLayer, ScrollMovesTheRectangleAndClearsTheVacatedStrips) {
    GraphicsLayer g(120, 110);
    Pattern(g);
    const GraphicsLayer start = g;
    g.GfxScroll(0, 0, 99, 99, 0, 0);
    EXPECT_EQ(g.bitmap.pixels, start.bitmap.pixels);

    g.GfxScroll(0, 0, 99, 99, 10, 0);
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 120; ++x) {
            Pixel want = start.bitmap.At(x, y);
            if (y <= 99 && x <= 9) want = kGfxBlack;
            if (y <= 99 && x >= 10 && x <= 99) want = start.bitmap.At(x - 10, y);
            ASSERT_EQ(g.bitmap.At(x, y), want) << x << "," << y;
        }

    g = start;
    g.GfxScroll(0, 0, 99, 99, 0, -16);
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 120; ++x) {
            Pixel want = start.bitmap.At(x, y);
            if (x <= 99 && y >= 84 && y <= 99) want = kGfxBlack;
            if (x <= 99 && y <= 83) want = start.bitmap.At(x, y + 16);
            ASSERT_EQ(g.bitmap.At(x, y), want) << x << "," << y;
        }
}

TEST(GraphicsLayer, ScrollMatchesItsStepsReadPixelByPixel) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> corner(-10, 50), len(0, 40), shift(-45, 45);
    for (int k = 0; k < 2000; ++k) {
        int x1 = corner(rng), y1 = corner(rng), x2 = x1 + len(rng), y2 = y1 + len(rng);
        int dx = shift(rng) * (k % 4 == 0 ? 0 : 1), dy = shift(rng) * (k % 5 == 0 ? 0 : 1);
        // At a shift of exactly the rectangle's size nothing is copied and NaiveScroll's strip is
        // the whole rectangle. Any larger shift would make that strip run past the rectangle.
        dx = std::clamp(dx, x1 - x2 - 1, x2 - x1 + 1);  // the cases the steps define
        dy = std::clamp(dy, y1 - y2 - 1, y2 - y1 + 1);
        GraphicsLayer g(48, 40);
        Pattern(g);
        Bitmap want = g.bitmap;
        NaiveScroll(want, x1, y1, x2, y2, dx, dy);
        g.GfxScroll(x1, y1, x2, y2, dx, dy);
        ASSERT_EQ(g.bitmap.pixels, want.pixels)
            << x1 << "," << y1 << "," << x2 << "," << y2 << " by " << dx << "," << dy;
        GraphicsLayer swapped(48, 40);  // corners the other way round: the same rectangle
        Pattern(swapped);
        swapped.GfxScroll(x2, y2, x1, y1, dx, dy);
        ASSERT_EQ(swapped.bitmap.pixels, want.pixels);
    }
}

TEST(GraphicsLayer, ScrollBeyondTheRectangleClearsItAndHugeValuesAreSafe) {
    GraphicsLayer g(60, 40);
    Pattern(g);
    const GraphicsLayer start = g;
    // Nothing is left to copy, and the clearing must still stop at the 10 x 10 rectangle. kMin has
    // no positive counterpart in int32_t, so a plain negation of the shift would overflow.
    g.GfxScroll(10, 10, 19, 19, 500, kMin);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
            ASSERT_EQ(g.bitmap.At(x, y), inside ? kGfxBlack : start.bitmap.At(x, y));
        }
    g = start;
    g.GfxScroll(kMin, kMin, kMax, kMax, 1, 1);  // picture moves; black comes in from outside
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(g.bitmap.At(x, y), x && y ? start.bitmap.At(x - 1, y - 1) : kGfxBlack);
    // The destination starts at kMin + kMax = -1 and so takes in the whole layer, but its source
    // lies kMax to the left and above, where there is just black.
    g.GfxScroll(kMin, kMin, kMax, kMax, kMax, kMax);
    EXPECT_TRUE(Painted(g).empty());
    EXPECT_EQ(g.PenX, 0);
}

}  // namespace
}  // namespace pelmora::test
