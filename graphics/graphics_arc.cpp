// GfxArc: the ellipse inscribed in a rectangle, cut to the clockwise run between two bearings.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/graphics_layer.h"

namespace pelmora {

// The run from the ray through S clockwise (on screen, y down) to the ray through F.
struct ArcSweep {
    bool full = true;
    double sx = 0, sy = 0, fx = 0, fy = 0;  // the rays' directions from the centre, any scale

    bool Contains(double u, double v) const {
        if (full) return true;
        const double fromS = sx * v - sy * u;  // >= 0: P at or clockwise of S
        const double toF = u * fy - v * fx;    // >= 0: F at or clockwise of P
        const double turn = sx * fy - sy * fx;
        if (turn > 0) return fromS >= 0 && toF >= 0;
        if (turn < 0) return fromS >= 0 || toF >= 0;
        return fromS >= 0;  // half turn
    }
};

namespace {
// The ray of a bearing: 0 up, 90 right, growing clockwise; the angle is held as a float.
void BearingRay(float bearing, double& x, double& y) {
    const double pi = std::numbers::pi;
    const float r = float(double(bearing) * pi / 180.0 - pi * 0.5);
    x = std::trunc(1000.0 * std::cos(double(r)));
    y = std::trunc(1000.0 * std::sin(double(r)));
}

// Nearest integer of parity p to t.
int64_t RoundParity(double t, int64_t p) {
    return p + 2 * int64_t(std::floor((t - p) / 2 + 0.5));
}
}  // namespace

void GraphicsLayer::GfxArc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float start,
                           float finish) {
    Dirty = true;
    // The rays leave the ellipse's true centre but pass through points set out from its centre
    // pixel (rounded toward zero); on a large ellipse that half pixel moves the ends a long way.
    // Doubled coordinates keep the half pixel exact.
    const int64_t XC = int64_t(x1) + x2, YC = int64_t(y1) + y2;
    auto ray = [&](float bearing, double& u, double& v) {
        BearingRay(bearing, u, v);
        u = 2 * (double(XC / 2) + u) - double(XC);
        v = 2 * (double(YC / 2) + v) - double(YC);
    };
    ArcSweep sweep;
    ray(start, sweep.sx, sweep.sy);
    ray(finish, sweep.fx, sweep.fy);
    const bool sameRay = sweep.sx * sweep.fy - sweep.sy * sweep.fx == 0 &&
                         sweep.sx * sweep.fx + sweep.sy * sweep.fy > 0;
    sweep.full = sameRay;
    if (InkWidth <= 1)
        ThinEllipse(x1, y1, x2, y2, sweep);
    else
        WideEllipse(x1, y1, x2, y2, sweep, InkWidth / 2.0);
}

// One-pixel ellipse through the pixel centres of the rectangle's edges, in doubled coordinates
// (U = 2x - (x1 + x2)) so that centres on half pixels stay exact. Where the curve is flat each
// column gets the nearest pixel, where it is steep each row does; both are closed forms, so only
// the columns and rows of the bitmap are visited, whatever the radius. Where the two regions
// meet, a gap is closed or a corner pixel dropped, so the curve stays 8-connected and thin
// (only the tips of needles a few pixels across may come out two pixels thick).
void GraphicsLayer::ThinEllipse(int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                                const ArcSweep& sweep) {
    const int64_t W = bitmap.width, H = bitmap.height;
    const int64_t XC = x1 + x2, YC = y1 + y2;
    const int64_t A = std::llabs(x2 - x1), B = std::llabs(y2 - y1);
    const int64_t pu = XC & 1, pv = YC & 1;
    auto put = [&](int64_t U, int64_t V) {
        if (sweep.Contains(double(U), double(V))) Set((XC + U) / 2, (YC + V) / 2, InkColour);
    };
    auto clampRange = [](int64_t lo, int64_t hi, int64_t size, int64_t& a, int64_t& b) {
        a = std::max<int64_t>(lo, 0), b = std::min<int64_t>(hi, size - 1);
        return a <= b;
    };
    int64_t lo, hi;
    if (A == 0 || B == 0) {  // a flat rectangle: the ellipse is its centre line
        if (A == 0 && clampRange((YC - B) / 2, (YC + B) / 2, H, lo, hi))
            for (int64_t y = lo; y <= hi; ++y) put(0, 2 * y - YC);
        if (A != 0 && clampRange((XC - A) / 2, (XC + A) / 2, W, lo, hi))
            for (int64_t x = lo; x <= hi; ++x) put(2 * x - XC, 0);
        return;
    }
    const double Ad = double(A), Bd = double(B);
    // The pixels next to the axis always reach the rectangle's edge, even on a needle.
    auto vOf = [&](int64_t U) {
        return U <= 1 ? B : RoundParity(Bd * std::sqrt(std::max(0.0, 1 - (U / Ad) * (U / Ad))), pv);
    };
    auto uOf = [&](int64_t V) {
        return V <= 1 ? A : RoundParity(Ad * std::sqrt(std::max(0.0, 1 - (V / Bd) * (V / Bd))), pu);
    };
    // The last flat column UL (slope 1 lies at U = A^2 / hypot(A, B)) and its row VL.
    int64_t UL = int64_t(std::floor(Ad * Ad / std::hypot(Ad, Bd)));
    if ((UL - pu) & 1) --UL;
    UL = std::max(UL, pu);  // the pair at the tip of a narrow ellipse is flat too
    const int64_t VL = vOf(UL);
    if (VL - 2 < 0) UL = A;  // no row left for the steep part: the flat part runs to the end
    bool dropSeam = false, bumpSeam = false;
    if (VL - 2 >= 0) {
        const int64_t first = uOf(VL - 2);
        // The steep part starts further out: bridge along row VL, over the columns on screen.
        for (int64_t side : {int64_t(1), int64_t(-1)}) {
            const int64_t from = std::max(UL + 2, side > 0 ? -XC : XC - 2 * W + 2);
            const int64_t to = std::min(first - 2, side > 0 ? 2 * W - 2 - XC : XC);
            for (int64_t U = from; U <= to; U += 2) put(side * U, VL), put(side * U, -VL);
        }
        dropSeam = first == UL && UL >= 2 && vOf(UL - 2) == VL;  // an L corner at UL
        // The tip of a narrow ellipse, where the flat part is one pixel or a pair: step the
        // first steep row outward instead of doubling the tip, where the next row allows it.
        bumpSeam = first == UL && UL == pu && VL - 4 >= 0 && uOf(VL - 4) >= UL + 2;
    }
    if (clampRange((XC - UL) / 2, (XC + UL) / 2, W, lo, hi)) {
        for (int64_t x = lo; x <= hi; ++x) {
            const int64_t U = 2 * x - XC;
            if (dropSeam && std::llabs(U) == UL) continue;
            const int64_t V = vOf(std::llabs(U));
            put(U, V);
            if (V != 0) put(U, -V);
        }
    }
    const int64_t Vmax = std::min(VL - 2, B);
    if (Vmax >= 0 && clampRange((YC - Vmax) / 2, (YC + Vmax) / 2, H, lo, hi)) {
        for (int64_t y = lo; y <= hi; ++y) {
            const int64_t V = 2 * y - YC;
            const int64_t U = bumpSeam && std::llabs(V) == VL - 2 ? UL + 2 : uOf(std::llabs(V));
            put(U, V);
            if (U != 0) put(-U, V);
        }
    }
}

// A round pen along the ellipse: the ring between the ellipses grown and shrunk by the pen's
// radius, with round caps where the arc ends.
void GraphicsLayer::WideEllipse(int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                                const ArcSweep& sweep, double radius) {
    const double xc = (double(x1) + double(x2)) / 2, yc = (double(y1) + double(y2)) / 2;
    const double a = std::abs(double(x2) - double(x1)) / 2,
                 b = std::abs(double(y2) - double(y1)) / 2;
    const double ao = a + radius, bo = b + radius, ai = a - radius, bi = b - radius;
    const bool hole = ai > 0 && bi > 0;
    const double top = std::max(0.0, std::ceil(yc - bo));
    const double bottom = std::min(double(bitmap.height - 1), std::floor(yc + bo));
    auto span = [&](int y, double l, double r) {
        const double xs = std::max(0.0, std::ceil(l));
        const double xe = std::min(double(bitmap.width - 1), std::floor(r));
        if (xs > xe) return;
        Pixel* row = bitmap.Row(y);
        for (int x = int(xs); x <= int(xe); ++x)
            if (sweep.Contains(x - xc, y - yc)) row[x] = InkColour;
    };
    if (top <= bottom) {
        for (int y = int(top); y <= bottom; ++y) {
            const double dv = y - yc, t = 1 - (dv / bo) * (dv / bo);
            if (t < 0) continue;
            const double wo = ao * std::sqrt(t);
            if (hole && std::abs(dv) < bi) {
                const double wi = ai * std::sqrt(1 - (dv / bi) * (dv / bi));
                span(y, xc - wo, xc - wi);
                span(y, xc + wi, xc + wo);
            } else {
                span(y, xc - wo, xc + wo);
            }
        }
    }
    if (sweep.full) return;
    auto cap = [&](double dx, double dy) {
        auto term = [](double d, double axis) {
            return d == 0 ? 0.0 : axis == 0 ? HUGE_VAL : (d / axis) * (d / axis);
        };
        const double s = 1 / std::sqrt(term(dx, a) + term(dy, b));
        Disc(xc + s * dx, yc + s * dy, radius);
    };
    cap(sweep.sx, sweep.sy);
    cap(sweep.fx, sweep.fy);
}

}  // namespace pelmora
