// What the user sees: the graphics layer over the text layer, black graphics pixels
// letting the text show through; and which of its rows changed.
#pragma once

#include "core/bitmap.h"
#include "terminal/screen_grid.h"
#include "terminal/text_layer.h"

namespace pelmora {

// Rows of the character area whose picture changed, and the pixels they cover.
struct ScreenDamage {
    RowSet rows = 0;
    int width = 0;  // of the character area, in pixels
    int cellHeight = 0;

    bool Empty() const { return rows == 0; }
    // Each run of consecutive changed rows as one band of pixel rows: band(top, height).
    template <typename Band>
    void ForEachBand(Band&& band) const {
        RowSet left = rows;
        while (left) {
            const int first = __builtin_ctz(left);
            const int end = first + __builtin_ctz(~(left >> first));
            band(first * cellHeight, (end - first) * cellHeight);
            left &= ~((RowSet(1) << end) - 1);
        }
    }
};

// Composes the pixel rows of the given cell rows of `out`; all of them when `out` changes size.
// `graphics` is null while the graphics layer is hidden. The text layer must be painted.
void ComposeScreen(const TextLayer& text, const Bitmap* graphics, Bitmap& out,
                   RowSet rows = kAllRows);

}  // namespace pelmora
