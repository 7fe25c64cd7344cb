// GfxArc: bearings, the clockwise run, a thin gap-free curve, and radii far beyond the bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gfx_test_util.h"

namespace pelmora::test {
namespace {

TEST(GfxArc, BearingsRunClockwiseFromUp) {
    GraphicsLayer full(120, 120), quarter(120, 120), rest(120, 120);
    full.GfxArc(0, 0, 100, 100, 0, 0);
    quarter.GfxArc(0, 0, 100, 100, 0, 90);
    rest.GfxArc(0, 0, 100, 100, 90, 0);
    const Points all = Painted(full), q = Painted(quarter), r = Painted(rest);
    EXPECT_TRUE(all.count({50, 0}) && all.count({100, 50}) && all.count({50, 100}) &&
                all.count({0, 50}));
    for (auto [x, y] : q) EXPECT_TRUE(x >= 50 && y <= 50) << x << "," << y;
    EXPECT_TRUE(q.count({50, 0}) && q.count({100, 50}));
    EXPECT_GT(q.size(), all.size() / 4 - 3);
    for (auto [x, y] : r) EXPECT_FALSE(x > 50 && y < 50) << x << "," << y;
    Points both = q;
    both.insert(r.begin(), r.end());
    EXPECT_EQ(both, all);
    for (float a : {45.f, 360.f, -90.f, 720.f}) {  // equal rays: the whole ellipse
        GraphicsLayer g(120, 120);
        g.GfxArc(0, 0, 100, 100, a, a);
        EXPECT_EQ(Painted(g), all) << a;
    }
    GraphicsLayer half(120, 120);  // 180 to 0 clockwise: the left half
    half.GfxArc(0, 0, 100, 100, 180, 0);
    for (auto [x, y] : Painted(half)) EXPECT_LE(x, 50);
    EXPECT_TRUE(Painted(half).count({0, 50}));
}

// The end rays run from the ellipse's centre through points 1000 pixels out from the centre
// pixel, which rounds toward zero. On an ellipse a million pixels high that half pixel moves the
// end of the arc some 500 pixels along its top edge, which is row 0 of the bitmap here.
TEST(GfxArc, EndRaysPassThroughPointsSetOutFromTheCentrePixel) {
    struct Case {
        int32_t x1, x2;  // y from 0 to 2000000
        float start, finish;
        Points painted;
    };
    for (const Case& c : {
             Case{320 - 1000000, 320 + 1000001, 0, 90, Rect(0, 0, 639, 0)},  // centre 320.5
             Case{320 - 1000000, 320 + 1000001, 270, 0, {}},
             Case{-1000000, 999999, 0, 90, Rect(501, 0, 639, 0)},  // centre -0.5, pixel 0
             Case{-1000000, 999999, 270, 0, Rect(0, 0, 500, 0)},
         }) {
        GraphicsLayer g(640, 384);
        g.GfxArc(c.x1, 0, c.x2, 2000000, c.start, c.finish);
        EXPECT_EQ(Painted(g), c.painted) << c.x1 << " " << c.start << " to " << c.finish;
    }
}

TEST(GfxArc, LeavesThePenAndUsesTheInk) {
    GraphicsLayer g(60, 60);
    g.GfxMoveTo(7, 9);
    g.GfxInk(0, 0, 255, 1);
    g.GfxArc(10, 10, 40, 30, 0, 0);
    EXPECT_EQ(g.PenX, 7);
    EXPECT_EQ(g.PenY, 9);
    EXPECT_EQ(g.bitmap.At(25, 10), Rgb(0, 0, 255));
}

// A thin closed 8-connected curve: every pixel has exactly two painted 8-neighbours (a gap
// leaves an end with one, a doubled corner gives three).
void ExpectThinClosedCurve(const Points& p, const std::string& what) {
    ASSERT_FALSE(p.empty()) << what;
    for (const Point& q : p)
        ASSERT_EQ(Neighbours(p, q), 2) << what << " at " << q.first << "," << q.second;
}

TEST(GfxArc, OnePixelEllipsesAreThinClosedAndInscribed) {
    for (int w = 4; w <= 70; w += 1)
        for (int h = 4; h <= 70; h += 1) {
            if (w > 4 * h || h > 4 * w) continue;  // needles may have doubled tips
            GraphicsLayer g(90, 90);
            const int x1 = 5 + w % 3, y1 = 4;
            g.GfxArc(x1, y1, x1 + w, y1 + h, 0, 0);
            const Points p = Painted(g);
            const std::string what = std::to_string(w) + " x " + std::to_string(h);
            ExpectThinClosedCurve(p, what);
            int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
            for (auto [x, y] : p) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                ASSERT_TRUE(p.count({2 * x1 + w - x, y}) && p.count({x, 2 * y1 + h - y})) << what;
                // Within a pixel of the true ellipse, measured along the normal.
                double u = (x - (x1 + w / 2.0)) / (w / 2.0), v = (y - (y1 + h / 2.0)) / (h / 2.0);
                double f = u * u + v * v - 1;
                double grad = 2 * std::hypot(u / (w / 2.0), v / (h / 2.0));
                ASSERT_LT(std::abs(f) / grad, 1.0) << what << " at " << x << "," << y;
            }
            EXPECT_EQ(minX, x1) << what;
            EXPECT_EQ(maxX, x1 + w) << what;
            EXPECT_EQ(minY, y1) << what;
            EXPECT_EQ(maxY, y1 + h) << what;
        }
}

TEST(GfxArc, FlatRectangleDrawsItsCentreLine) {
    GraphicsLayer g(40, 40);
    g.GfxArc(5, 10, 25, 10, 0, 0);
    EXPECT_EQ(Painted(g), Rect(5, 10, 25, 10));
    g.ClearAndHide();
    g.GfxArc(8, 3, 8, 3, 0, 0);
    EXPECT_EQ(Painted(g), (Points{{8, 3}}));
}

TEST(GfxArc, HugeRadiiVisitOnlyTheBitmap) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    GraphicsLayer g(640, 384);
    g.GfxArc(-1000000000, -1000000000, 1000000000, 1000000000, 0, 0);  // passes far outside
    EXPECT_TRUE(Painted(g).empty());
    g.GfxArc(320 - 1000000000, 0, 320 + 1000000000, 2000000000, 0, 0);  // its top is row 0
    EXPECT_EQ(Painted(g), Rect(0, 0, 639, 0));
    g.ClearAndHide();
    g.GfxArc(kMin, kMin, kMax, kMax, 0, 0);
    g.GfxArc(kMax, kMax, kMin, kMin, 45, 270);
    EXPECT_TRUE(Painted(g).empty());
    g.GfxArc(-100000, 100, 630, 300, 0, 0);  // the right end of a long flat ellipse
    const Points p = Painted(g);
    EXPECT_TRUE(p.count({630, 200}) && p.count({0, 184}) && p.count({0, 216}));
    for (const Point& q : p)  // thin and unbroken up to where it leaves at the left edge
        ASSERT_EQ(Neighbours(p, q), q.first == 0 ? 1 : 2) << q.first << "," << q.second;
}

TEST(GfxArc, WidePenIsARingAroundTheCurve) {
    GraphicsLayer g(120, 120);
    g.GfxInk(255, 0, 0, 6);
    g.GfxArc(20, 20, 100, 100, 0, 0);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const double d = std::abs(std::hypot(x - 60.0, y - 60.0) - 40.0);
            if (d < 2.9) {
                EXPECT_FALSE(IsBlack(g.bitmap.At(x, y))) << x << "," << y;
            } else if (d > 3.1) {
                EXPECT_TRUE(IsBlack(g.bitmap.At(x, y))) << x << "," << y;
            }
        }
    g.ClearAndHide();
    g.GfxArc(20, 20, 100, 100, 0, 90);  // quarter with round caps at (60, 20) and (100, 60)
    EXPECT_FALSE(IsBlack(g.bitmap.At(58, 20)));
    EXPECT_TRUE(IsBlack(g.bitmap.At(55, 20)));
    EXPECT_FALSE(IsBlack(g.bitmap.At(100, 62)));
    EXPECT_TRUE(IsBlack(g.bitmap.At(100, 65)));
    EXPECT_TRUE(IsBlack(g.bitmap.At(20, 60)));
    g.GfxInk(255, 0, 0, std::numeric_limits<int32_t>::max());
    g.GfxArc(0, 0, 10, 10, 0, 0);
    EXPECT_EQ(Painted(g).size(), 120u * 120u);
}

}  // namespace
}  // namespace pelmora::test
