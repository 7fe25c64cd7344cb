#include "settings/startup_settings.h"

#include "settings/config_file.h"
#include "settings/palette_file.h"

namespace pelmora {

bool LoadStartupSettings(const StartupPaths& paths, Settings& s, Dialogs& dialogs) {
    const bool loaded = LoadConfig(paths.config, s);
    // A swap read before the damage must stay consistent with the palette it applies to, or
    // the next save would write black and white the wrong way round.
    if (!loaded) UseDefaultPalette(s);
    if (!paths.palette.empty()) LoadPaletteFile(paths.palette, s.SwapBW, s.Palette, dialogs);
    return loaded;
}

}  // namespace pelmora
