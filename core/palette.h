// The 16-colour VT palette's built-in colours, and the black/white complement.
#pragma once

#include <array>

#include "core/bitmap.h"

namespace pelmora {

using PaletteColours = std::array<ColourValue, 16>;

constexpr PaletteColours kDefaultPalette = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

constexpr ColourValue kWhiteColour = 0xFFFFFF;

// 255 minus each component.
constexpr ColourValue ComplementColour(ColourValue c) {
    return kWhiteColour - (c & kWhiteColour);
}

// Entries 0 and 15 hold their complements while black and white are swapped.
constexpr void SwapBlackWhite(PaletteColours& p) {
    p[0] = ComplementColour(p[0]);
    p[15] = ComplementColour(p[15]);
}

}  // namespace pelmora
