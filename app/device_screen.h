// The character area at a display's device pixel ratio: the grid rendered again in cells
// `scale` times the screen's, from glyphs rasterised at that size, with the graphics layer laid
// over it, each of its logical pixels scaled up. The grid, the cell and everything the board
// sees stay in logical pixels; only what the window paints gains the resolution.
#pragma once

#include "core/bitmap.h"
#include "graphics/graphics_layer.h"
#include "terminal/screen.h"
#include "terminal/text_layer.h"

namespace pelmora {

// The whole number of device pixels a logical pixel is drawn with at a ratio; a ratio between
// two whole numbers (1.25, 1.5) takes the next, and the painter scales the rest down.
int DeviceScale(double devicePixelRatio);

class DeviceScreen {
  public:
    // Anew from the next paint on: after a new font, whatever the cell.
    void Reset() { glyphs_ = nullptr; }
    // Paints the rows written since the screen's own layer last painted, at `scale`, with
    // `glyphs` rasterising at the device cell. Before the screen's own picture, which takes
    // the damage both follow.
    void Paint(const Screen& screen, int scale, GlyphRasterizer* glyphs);
    // The device text with the graphics layer over it (black graphics pixels let it through).
    const Bitmap& Compose(const GraphicsLayer& graphics);

    int Scale() const { return scale_; }
    const TextLayer& Layer() const { return layer_; }

  private:
    TextLayer layer_;
    ScreenGrid grid_;  // the screen's, as it stood at the last paint
    GlyphRasterizer* glyphs_ = nullptr;
    int scale_ = 0;
    Bitmap picture_;
};

}  // namespace pelmora
