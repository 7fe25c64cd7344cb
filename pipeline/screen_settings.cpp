/*
 * Copies the same six values between the settings and the screen, one function for each direction.
 * A value added to one must be added to the other to survive a round trip.
 */
#include "pipeline/screen_settings.h"

namespace pelmora {

void ApplyScreenSettings(const Settings& s, Screen& sc) {
    sc.Tuning = s.Tuning;
    sc.DefaultFore = s.DefaultFore;
    sc.Attributes.ForeColour = s.ForeColour;
    sc.SwapBW = s.SwapBW;  // the palette below is already swapped
    sc.DimMode = s.DimMode;
    sc.Palette = s.Palette;
}

void GatherScreenSettings(const Screen& sc, Settings& s) {
    s.Tuning = sc.Tuning;
    s.DefaultFore = sc.DefaultFore;
    s.ForeColour = sc.Attributes.ForeColour;
    s.SwapBW = sc.SwapBW;
    s.DimMode = sc.DimMode;
    s.Palette = sc.Palette;
}

}  // namespace pelmora
