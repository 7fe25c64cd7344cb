// Everything the configuration file keeps between runs, as one record the program core owns.
#pragma once

#include <cstdint>
#include <string>

#include "core/cell_tuning.h"
#include "core/palette.h"
#include "settings/font_description.h"

namespace pelmora {

struct Settings {
    // The last successful connection.
    std::string SavedPort;
    int32_t SavedBaud = 0;
    std::string SavedFrame = "8-N-1";

    // Screen font and cell tuning.
    FontDescription Font;
    CellTuning Tuning;

    // Colour modes. The menu items are the ticked entries of the two radio groups: 1..8 of
    // "font colour" (8 = "swap B/W"), 0..2 of "dimmable text".
    int FontColourItem = 7;
    int DefaultFore = 7;
    int ForeColour = 7;
    bool SwapBW = false;
    int DimItem = 0;
    int DimMode = 0;

    int BellVolume = 50;

    // In use: entries 0 and 15 are complemented while `SwapBW` is set.
    PaletteColours Palette = kDefaultPalette;
};

// The default palette as the screen holds it with the present `SwapBW`.
void UseDefaultPalette(Settings& s);

}  // namespace pelmora
