#include "pipeline/screen_settings.h"

namespace pelmora {

void ApplyScreenSettings(const Settings& s, Screen& sc) {
    sc.CellAdjustW = s.CellAdjustW;
    sc.CellAdjustH = s.CellAdjustH;
    sc.GlyphOffsetX = s.GlyphOffsetX;
    sc.GlyphOffsetY = s.GlyphOffsetY;
    sc.GlyphCentreX = s.GlyphCentreX;
    sc.GlyphCentreY = s.GlyphCentreY;
    sc.SlashedZero = s.SlashedZero;
    sc.DefaultFore = s.DefaultFore;
    sc.Attributes.ForeColour = s.ForeColour;
    sc.SwapBW = s.SwapBW;  // the palette below is already swapped
    sc.DimMode = s.DimMode;
    sc.Palette = s.Palette;
}

void GatherScreenSettings(const Screen& sc, Settings& s) {
    s.CellAdjustW = sc.CellAdjustW;
    s.CellAdjustH = sc.CellAdjustH;
    s.GlyphOffsetX = sc.GlyphOffsetX;
    s.GlyphOffsetY = sc.GlyphOffsetY;
    s.GlyphCentreX = sc.GlyphCentreX;
    s.GlyphCentreY = sc.GlyphCentreY;
    s.SlashedZero = sc.SlashedZero;
    s.DefaultFore = sc.DefaultFore;
    s.ForeColour = sc.Attributes.ForeColour;
    s.SwapBW = sc.SwapBW;
    s.DimMode = sc.DimMode;
    s.Palette = sc.Palette;
}

}  // namespace pelmora
