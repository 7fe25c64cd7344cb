#include "graphics/graphics_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace pelmora {

namespace {
using i128 = __int128;

int64_t CeilDiv(i128 num, int64_t d) {  // d > 0
    return int64_t(num >= 0 ? (num + d - 1) / d : -((-num) / d));
}
int ClampTo(int64_t v, int hi) {
    return int(std::clamp<int64_t>(v, 0, hi));
}
}  // namespace

GraphicsLayer::GraphicsLayer(int w, int h) {
    Resize(w, h);
    ResetInk();
}

void GraphicsLayer::Resize(int w, int h) {
    bitmap.Resize(w, h, kGfxBlack);
    Visible = false;
    Dirty = true;
}

void GraphicsLayer::ClearAndHide() {
    GfxClear(0, 0, GfxWidth(), GfxHeight());
    Visible = false;
}

// Both corners included, in either order.
void GraphicsLayer::GfxClear(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int64_t xl = std::min(x1, x2), xh = int64_t(std::max(x1, x2)) + 1;
    int64_t yl = std::min(y1, y2), yh = int64_t(std::max(y1, y2)) + 1;
    bitmap.FillRect(ClampTo(xl, bitmap.width), ClampTo(yl, bitmap.height),
                    ClampTo(xh, bitmap.width), ClampTo(yh, bitmap.height), kGfxBlack);
    Dirty = true;
}

void GraphicsLayer::GfxInk(int32_t red, int32_t green, int32_t blue, int32_t width) {
    auto c = [](int32_t v) { return uint8_t(std::clamp(v, 0, 255)); };
    InkColour = Rgb(c(red), c(green), c(blue));
    InkWidth = width;
}

void GraphicsLayer::GfxPlot(int32_t x, int32_t y) {
    Set(x, y, InkColour);
    Dirty = true;
}

void GraphicsLayer::GfxMoveTo(int32_t x, int32_t y) {
    PenX = x;
    PenY = y;
}

// Widths below 2 draw the exact one-pixel line. Wider pens are round: every pixel whose centre
// lies within width/2 of the segment, both ends capped round so that joins of a polyline close.
// A segment of length zero paints nothing, whatever the width.
void GraphicsLayer::GfxDrawTo(int32_t x, int32_t y) {
    int64_t x0 = PenX, y0 = PenY;
    PenX = x;
    PenY = y;
    Dirty = true;
    if (x0 == x && y0 == y) return;
    if (InkWidth <= 1)
        ThinSegment(x0, y0, x, y);
    else
        WideSegment(x0, y0, x, y, InkWidth / 2.0);
}

void GraphicsLayer::GfxLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    GfxMoveTo(x1, y1);
    GfxDrawTo(x2, y2);
}

// Bresenham along the major axis, positions 0 to n-1 (the end point is left out). The minor offset
// at position i is floor((2ia + n) / 2n), nearest with halves rounded forward; the range is
// cut to the bitmap in closed form first, so no position outside it is visited.
void GraphicsLayer::ThinSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const int64_t W = bitmap.width, H = bitmap.height;
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t a = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int64_t m0 = xMajor ? x0 : y0, k0 = xMajor ? y0 : x0;
    const int sm = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int sk = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t mSize = xMajor ? W : H, kSize = xMajor ? H : W;
    if (n == 0 || W == 0 || H == 0) return;

    int64_t lo = 0, hi = n - 1;
    if (sm > 0)
        lo = std::max(lo, -m0), hi = std::min(hi, mSize - 1 - m0);
    else
        lo = std::max(lo, m0 - (mSize - 1)), hi = std::min(hi, m0);
    int64_t qlo = sk > 0 ? -k0 : k0 - (kSize - 1);
    int64_t qhi = sk > 0 ? kSize - 1 - k0 : k0;
    qlo = std::max<int64_t>(qlo, 0);
    qhi = std::min(qhi, a);
    if (lo > hi || qlo > qhi) return;
    const int64_t twoN = 2 * n;
    if (a > 0) {
        lo = std::max(lo, CeilDiv(i128(twoN) * qlo - n, 2 * a));
        hi = std::min(hi, CeilDiv(i128(twoN) * (qhi + 1) - n, 2 * a) - 1);
        if (lo > hi) return;
    }
    const i128 num = i128(2 * lo) * a + n;
    int64_t q = int64_t(num / twoN), r = int64_t(num % twoN);
    const int64_t m = m0 + sm * lo, k = k0 + sk * q;
    int64_t idx = xMajor ? k * W + m : m * W + k;
    const int64_t majorStep = xMajor ? sm : sm * W, minorStep = xMajor ? sk * W : sk;
    const Pixel ink = InkColour;
    Pixel* px = bitmap.pixels.data();
    for (int64_t i = lo; i <= hi; ++i) {
        px[idx] = ink;
        if (i == hi) break;
        idx += majorStep;
        r += 2 * a;
        if (r >= twoN) r -= twoN, idx += minorStep;
    }
}

namespace {
// Solves lo <= c*t + e <= hi for t into [tl, th]; false when no t does.
bool Slab(double c, double e, double lo, double hi, double& tl, double& th) {
    if (c == 0) return e >= lo && e <= hi;
    double a = (lo - e) / c, b = (hi - e) / c;
    if (a > b) std::swap(a, b);
    tl = std::max(tl, a);
    th = std::min(th, b);
    return tl <= th;
}
}  // namespace

// Row by row: the capsule's row is the union of the two end discs' rows and the band's row.
void GraphicsLayer::WideSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1, double radius) {
    const double fx0 = double(x0), fy0 = double(y0), fx1 = double(x1), fy1 = double(y1);
    const double ddx = fx1 - fx0, ddy = fy1 - fy0;
    const double len2 = ddx * ddx + ddy * ddy, len = std::sqrt(len2), r2 = radius * radius;
    const double top = std::max(0.0, std::ceil(std::min(fy0, fy1) - radius));
    const double bottom =
        std::min(double(bitmap.height - 1), std::floor(std::max(fy0, fy1) + radius));
    if (top > bottom) return;
    for (int y = int(top); y <= bottom; ++y) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (auto [cx, cy] : {std::pair{fx0, fy0}, std::pair{fx1, fy1}}) {
            double h = r2 - (y - cy) * (y - cy);
            if (h < 0) continue;
            double s = std::sqrt(h);
            lo = std::min(lo, cx - s), hi = std::max(hi, cx + s);
        }
        const double ey = y - fy0;
        double tl = -std::numeric_limits<double>::infinity(), th = -tl;
        if (Slab(ddx, ey * ddy, 0, len2, tl, th) &&
            Slab(ddy, -ey * ddx, -radius * len, radius * len, tl, th))
            lo = std::min(lo, fx0 + tl), hi = std::max(hi, fx0 + th);
        const double xs = std::max(0.0, std::ceil(lo));
        const double xe = std::min(double(bitmap.width - 1), std::floor(hi));
        if (xs <= xe) std::fill(bitmap.Row(y) + int(xs), bitmap.Row(y) + int(xe) + 1, InkColour);
    }
}

void GraphicsLayer::Disc(double cx, double cy, double radius) {
    const double top = std::max(0.0, std::ceil(cy - radius));
    const double bottom = std::min(double(bitmap.height - 1), std::floor(cy + radius));
    if (top > bottom) return;
    for (int y = int(top); y <= bottom; ++y) {
        double h = radius * radius - (y - cy) * (y - cy);
        if (h < 0) continue;
        double s = std::sqrt(h);
        const double xs = std::max(0.0, std::ceil(cx - s));
        const double xe = std::min(double(bitmap.width - 1), std::floor(cx + s));
        if (xs <= xe) std::fill(bitmap.Row(y) + int(xs), bitmap.Row(y) + int(xe) + 1, InkColour);
    }
}

// Span fill: each entry is a run of a row to paint out from, with the direction it came from,
// so parent rows are not scanned again. An explicit stack instead of recursion, kept from fill
// to fill.
void GraphicsLayer::GfxFill(int32_t x, int32_t y) {
    Dirty = true;
    if (!bitmap.Contains(x, y)) return;
    const Pixel ink = InkColour, rgb = ink & 0x00FFFFFFu;
    const int W = bitmap.width, H = bitmap.height;
    auto open = [&](int px, const Pixel* row) {
        return px >= 0 && px < W && (row[px] & 0x00FFFFFFu) != rgb;
    };
    if (!open(x, bitmap.Row(y))) return;
    fillStack_.clear();
    fillStack_.push_back({x, x, y, 1});
    fillStack_.push_back({x, x, y - 1, -1});
    while (!fillStack_.empty()) {
        auto [x1, x2, sy, dy] = fillStack_.back();
        fillStack_.pop_back();
        if (sy < 0 || sy >= H) continue;
        Pixel* row = bitmap.Row(sy);
        int px = x1;
        if (open(px, row)) {
            while (open(px - 1, row)) row[--px] = ink;
            if (px < x1) fillStack_.push_back({px, x1 - 1, sy - dy, -dy});
        }
        while (x1 <= x2) {
            while (open(x1, row)) row[x1++] = ink;
            if (x1 > px) fillStack_.push_back({px, x1 - 1, sy + dy, dy});
            if (x1 - 1 > x2) fillStack_.push_back({x2 + 1, x1 - 1, sy - dy, -dy});
            ++x1;
            while (x1 < x2 && !open(x1, row)) ++x1;
            px = x1;
        }
    }
}

// Corners in either order give the rectangle GfxClear would clear. A shift beyond the width or
// height acts as a shift of exactly that size: nothing is copied and the whole rectangle clears.
// Source pixels outside the bitmap count as black, so what scrolls in from beyond it is empty.
void GraphicsLayer::GfxScroll(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx,
                              int32_t dy) {
    if (dx == 0 && dy == 0) return;
    Dirty = true;
    const int W = bitmap.width, H = bitmap.height;
    const int64_t xl = std::min(x1, x2), xh = int64_t(std::max(x1, x2)) + 1;
    const int64_t yl = std::min(y1, y2), yh = int64_t(std::max(y1, y2)) + 1;
    const int64_t sx = std::clamp<int64_t>(dx, -(xh - xl), xh - xl);
    const int64_t sy = std::clamp<int64_t>(dy, -(yh - yl), yh - yl);

    // Destination, clipped to the bitmap; its source lies (sx, sy) back.
    const int dxl = ClampTo(sx < 0 ? xl : xl + sx, W), dxh = ClampTo(sx < 0 ? xh + sx : xh, W);
    const int dyl = ClampTo(sy < 0 ? yl : yl + sy, H), dyh = ClampTo(sy < 0 ? yh + sy : yh, H);
    if (dxl < dxh && dyl < dyh) {
        const int64_t cl = std::max<int64_t>(dxl, sx), ch = std::min<int64_t>(dxh, W + sx);
        for (int k = 0; k < dyh - dyl; ++k) {
            const int y = sy > 0 ? dyh - 1 - k : dyl + k;  // never read a row already written
            const int64_t from = y - sy;
            Pixel* row = bitmap.Row(y);
            if (from < 0 || from >= H || cl >= ch) {
                std::fill(row + dxl, row + dxh, kGfxBlack);
                continue;
            }
            std::memmove(row + cl, bitmap.Row(int(from)) + (cl - sx),
                         size_t(ch - cl) * sizeof(Pixel));
            std::fill(row + dxl, row + cl, kGfxBlack);
            std::fill(row + ch, row + dxh, kGfxBlack);
        }
    }
    if (sx != 0) {
        int64_t vl = sx < 0 ? xh + sx : xl, vh = sx < 0 ? xh : xl + sx;
        bitmap.FillRect(ClampTo(vl, W), ClampTo(yl, H), ClampTo(vh, W), ClampTo(yh, H), kGfxBlack);
    }
    if (sy != 0) {
        int64_t vl = sy < 0 ? yh + sy : yl, vh = sy < 0 ? yh : yl + sy;
        bitmap.FillRect(ClampTo(xl, W), ClampTo(vl, H), ClampTo(xh, W), ClampTo(vh, H), kGfxBlack);
    }
}

}  // namespace pelmora
