// How the character cell is tuned to the screen font: its size beside the font's "#", where
// each glyph sits in it, and whether zero carries a slash. The configuration file keeps it,
// the font dialog edits it, the screen draws with it.
#pragma once

#include <cstdint>

namespace pelmora {

struct CellTuning {
    int32_t CellAdjustW = 0;  // pixels added to the cell's width (may be negative)
    int32_t CellAdjustH = 0;
    int32_t GlyphOffsetX = 0;   // pixels each glyph is moved right
    int32_t GlyphOffsetY = 0;   // and down
    bool GlyphCentreX = false;  // glyphs centred across the cell instead
    bool GlyphCentreY = false;
    bool SlashedZero = false;
    bool operator==(const CellTuning&) const = default;
};

}  // namespace pelmora
