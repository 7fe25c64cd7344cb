/*
 * Merges the text picture and the graphics picture into the output bitmap, touching only the cell
 * rows whose bit is set; bit 0 is the top row.
 */
#include "pipeline/compose.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

void ComposeScreen(const TextLayer& text, const Bitmap* graphics, Bitmap& out, RowSet rows) {
    const int w = text.Width(), h = text.Height(), cellH = text.CellHeight();
    if (out.width != w || out.height != h) {
        out.Resize(w, h);
        // A resized bitmap has no earlier picture worth keeping, so the caller's row choice is
        // overruled.
        rows = kAllRows;
    }
    // Graphics of another size are left out, as the loop below indexes both pictures alike.
    const bool overlay = graphics && graphics->width == w && graphics->height == h;
    for (int r = 0; r < kRows; ++r) {
        if (!((rows >> r) & 1)) continue;
        for (int y = r * cellH; y < (r + 1) * cellH; ++y) {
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
}

}  // namespace pelmora
