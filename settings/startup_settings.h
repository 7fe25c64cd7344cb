// Start-up's reading of the settings: the configuration file, then the palette file, which
// overrides the configuration's palette.
#pragma once

#include <string>

#include "core/host.h"
#include "settings/settings.h"

namespace pelmora {

struct StartupPaths {
    std::string config;
    std::string palette;  // empty: none
};

// True when the configuration file was read whole. A file that failed leaves what it read
// before the damage, with the default palette (swapped when the file asked for the swap).
bool LoadStartupSettings(const StartupPaths& paths, Settings& s, Dialogs& dialogs);

}  // namespace pelmora
