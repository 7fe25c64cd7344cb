// The pixel layer over the text and the primitives that draw on it. Black is empty: the text
// shows through it. Parameters come straight from the serial line, so every primitive takes any
// 32-bit value, clips to the bitmap before it iterates and never loops past the bitmap's size.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/bitmap.h"

namespace pelmora {

constexpr Pixel kGfxBlack = kOpaque;    // black, the empty colour
constexpr int kDefaultGfxWidth = 640;   // 80 cells of 8 pixels
constexpr int kDefaultGfxHeight = 384;  // 24 cells of 16 pixels

struct ArcSweep;

class GraphicsLayer {
  public:
    GraphicsLayer(int w = kDefaultGfxWidth, int h = kDefaultGfxHeight);

    // New size after a cell size change: black and hidden; ink and pen stay.
    void Resize(int w, int h);
    // Start-up, reset, menu, font change: the whole layer cleared and hidden.
    void ClearAndHide();
    // Start-up and full reset: red, width 1.
    void ResetInk() { GfxInk(255, 0, 0, 1); }

    int GfxWidth() const { return bitmap.width; }
    int GfxHeight() const { return bitmap.height; }

    void GfxClear(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GfxInk(int32_t red, int32_t green, int32_t blue, int32_t width);
    void GfxPlot(int32_t x, int32_t y);
    void GfxMoveTo(int32_t x, int32_t y);
    void GfxDrawTo(int32_t x, int32_t y);
    void GfxLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GfxArc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float start, float finish);
    void GfxFill(int32_t x, int32_t y);
    void GfxScroll(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy);

    Bitmap bitmap;
    bool Visible = false;  // `Image2` shown
    bool Dirty = true;     // drawn since the last picture; cleared by whoever composes it
    Pixel InkColour = Rgb(255, 0, 0);
    int32_t InkWidth = 1;
    int32_t PenX = 0;
    int32_t PenY = 0;

  private:
    void Set(int64_t x, int64_t y, Pixel p) {
        if (x >= 0 && y >= 0 && x < bitmap.width && y < bitmap.height)
            bitmap.pixels[size_t(y) * size_t(bitmap.width) + size_t(x)] = p;
    }
    void ThinSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    void WideSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1, double radius);
    void Disc(double cx, double cy, double radius);
    void ThinEllipse(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const ArcSweep& sweep);
    void WideEllipse(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const ArcSweep& sweep,
                     double radius);

    struct FillSpan {
        int x1, x2, y, dy;  // a run to look at in row y, reached going dy from its parent
    };
    std::vector<FillSpan> fillStack_;  // kept between fills: no allocation per fill
};

}  // namespace pelmora
