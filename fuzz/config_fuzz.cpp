// Any bytes as a configuration file and as a palette file: no crash, no hang, every value
// within its range, and what is loaded is always saved as a file that loads whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/config_file.h"
#include "settings/palette_file.h"

namespace {

using namespace pelmora;

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Bounded(int32_t v) {
    return v >= -kMaxCellTuning && v <= kMaxCellTuning;
}

void CheckRanges(const Settings& s) {
    Check(s.BellVolume >= 0 && s.BellVolume <= 100);
    Check(s.DimMode >= 0 && s.DimMode <= 2 && s.DimItem >= 0 && s.DimItem <= 2);
    Check(s.FontColourItem >= 1 && s.FontColourItem <= 8);
    Check(s.DefaultFore >= 1 && s.DefaultFore <= 7 && s.ForeColour == s.DefaultFore);
    Check(s.Font.Chosen() >= 1 && s.Font.Chosen() <= kMaxFontUnits);
    Check(s.Font.name.size() <= 4 * kMaxFontName);
    Check(s.SavedFrame.size() <= 4 * 5);
    Check(Bounded(s.Tuning.CellAdjustW) && Bounded(s.Tuning.CellAdjustH) &&
          Bounded(s.Tuning.GlyphOffsetX) && Bounded(s.Tuning.GlyphOffsetY));
    for (ColourValue c : s.Palette) Check(c <= kWhiteColour);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Settings s;
    const bool whole = LoadConfigText(text, s);
    if (!whole) UseDefaultPalette(s);
    CheckRanges(s);
    Settings again;
    Check(LoadConfigText(ConfigText(s), again));
    Check(ConfigText(again) == ConfigText(s) || !whole);

    PaletteColours p = kDefaultPalette;
    if (ReadPaletteText(text, p))
        for (ColourValue c : p) Check(c <= kWhiteColour);
    else
        Check(p == kDefaultPalette);
    return 0;
}
