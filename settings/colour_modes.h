// The "font colour" and "dimmable text" menus, and the palette editor's way in and out: how
// each changes the palette and the text colour modes.
#pragma once

#include "core/palette.h"

namespace pelmora {

// What the font colour menu changes; the caller's own state, by reference.
struct ColourModeState {
    PaletteColours& Palette;
    bool& SwapBW;
    int& DefaultFore;
    int& ForeColour;
};

// Font colour choice 1..8 (8 = white text with black and white swapped). An existing swap is
// undone first, so choosing the swap again leaves it applied once. False for any other choice,
// which changes nothing. Afterwards the frame takes `Palette`[0].
bool ChooseFontColour(int choice, ColourModeState state);

// Dim choice 0..2; false for any other, which changes nothing.
bool ChooseDimMode(int choice, int& dimMode);

// The editor works on the real colours: the swap is taken off going in and put back after Save.
PaletteColours EditorColours(const PaletteColours& palette, bool swapBW);
PaletteColours ColoursFromEditor(const PaletteColours& edited, bool swapBW);

}  // namespace pelmora
