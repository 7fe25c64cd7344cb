#include "pipeline/compose.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

void ComposeScreen(const TextLayer& text, const Bitmap* graphics, Bitmap& out) {
    const int w = text.Width(), h = text.Height();
    if (out.width != w || out.height != h) out.Resize(w, h);
    const bool overlay = graphics && graphics->width == w && graphics->height == h;
    for (int y = 0; y < h; ++y) {
        const Pixel* t = text.PixelRow(y);
        Pixel* o = out.Row(y);
        if (!overlay) {
            std::memcpy(o, t, sizeof(Pixel) * size_t(w));
            continue;
        }
        const Pixel* g = graphics->Row(y);
        for (int x = 0; x < w; ++x) o[x] = IsBlack(g[x]) ? t[x] : (g[x] | kOpaque);
    }
}

}  // namespace pelmora
