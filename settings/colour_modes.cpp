/*
 * Applies menu choices to the caller's colour state and keeps Palette and SwapBW in step: while
 * the flag is set, the palette is held swapped.
 */
#include "settings/colour_modes.h"

#include <algorithm>

namespace pelmora {

bool ChooseFontColour(int choice, ColourModeState state) {
    if (choice < 1 || choice > 8) return false;
    if (state.SwapBW) {
        SwapBlackWhite(state.Palette);
        state.SwapBW = false;
    }
    // Choice 8 shares colour 7 with choice 7; only the swap differs.
    state.DefaultFore = state.ForeColour = std::min(choice, 7);
    if (choice == 8) {
        SwapBlackWhite(state.Palette);
        state.SwapBW = true;
    }
    return true;
}

bool ChooseDimMode(int choice, int& dimMode) {
    if (choice < 0 || choice > 2) return false;
    dimMode = choice;
    return true;
}

PaletteColours EditorColours(const PaletteColours& palette, bool swapBW) {
    PaletteColours p = palette;
    if (swapBW) SwapBlackWhite(p);
    return p;
}

PaletteColours ColoursFromEditor(const PaletteColours& edited, bool swapBW) {
    // A second swap undoes the first, so one function serves both ways.
    return EditorColours(edited, swapBW);
}

}  // namespace pelmora
