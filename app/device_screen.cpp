/*
 * Keeps its own copy of the character grid and draws it through a second text layer in larger
 * cells. Paint comes before Compose, which fills the whole picture from that layer on each call.
 */
#include "app/device_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelmora {

int DeviceScale(double devicePixelRatio) {
    // The 0.01 absorbs small excesses: 2.005 stays 2, while 1.25 becomes 1.24 and rounds up to 2.
    return std::clamp(int(std::ceil(devicePixelRatio - 0.01)), 1, 4);
}

void DeviceScreen::Paint(const Screen& screen, int scale, GlyphRasterizer* glyphs) {
    grid_ = screen.Grid();  // its damage with it: the screen's own layer takes that later
    const int w = screen.CellWidth * scale, h = screen.CellHeight * scale;
    if (glyphs != glyphs_ || scale != scale_ || w != layer_.CellWidth() ||
        h != layer_.CellHeight()) {
        layer_.Configure(w, h, glyphs);
        glyphs_ = glyphs;
        scale_ = scale;
        grid_.MarkAllDirty();  // a new layer starts black
    }
    layer_.Paint(grid_);
}

const Bitmap& DeviceScreen::Compose(const GraphicsLayer& graphics) {
    const int w = layer_.Width(), h = layer_.Height(), s = std::max(scale_, 1);
    if (picture_.width != w || picture_.height != h) picture_.Resize(w, h);
    const Bitmap& g = graphics.bitmap;
    // The sizes must match exactly, which keeps y / s and x / s inside the graphics bitmap;
    // otherwise only the text is shown.
    const bool overlay = graphics.Visible && g.width * s == w && g.height * s == h;
    for (int y = 0; y < h; ++y) {
        const Pixel* t = layer_.PixelRow(y);
        Pixel* o = picture_.Row(y);
        if (!overlay) {
            std::memcpy(o, t, sizeof(Pixel) * size_t(w));
            continue;
        }
        const Pixel* gr = g.Row(y / s);
        for (int x = 0; x < w; ++x) {
            const Pixel gp = gr[x / s];
            o[x] = IsBlack(gp) ? t[x] : (gp | kOpaque);
        }
    }
    return picture_;
}

}  // namespace pelmora
