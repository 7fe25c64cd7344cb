// The configuration file: 33 lines under the header "v5testB", read once at start-up and
// written once at shut-down.
#pragma once

#include <string>
#include <string_view>

#include "core/host.h"
#include "settings/settings.h"

namespace pelmora {

inline constexpr std::string_view kConfigHeader = "v5testB";
inline constexpr std::string_view kAppTitle = "Pelmora64";

// Bounds beyond which a line is taken as damaged: the font dialog offers sizes 1..99 and
// adjustments -39..39, and a hand-edited file must not ask for a cell of absurd size.
inline constexpr int32_t kMaxFontUnits = 99;
inline constexpr int32_t kMaxCellTuning = 99;
inline constexpr size_t kMaxFontName = 255;

// The per-user configuration file of the application `title`: $XDG_CONFIG_HOME (when set and
// absolute) or HOME/.config, then title/title.cfg. The caller passes the environment in;
// null or empty means unset.
std::string ConfigFilePath(const char* xdgConfigHome, const char* home,
                           std::string_view title = kAppTitle);

// Reads the file's text into `s`, storing each value as soon as it is read, so a damaged line
// leaves what came before it in force. True only when all 33 lines were read.
bool LoadConfigText(std::string_view text, Settings& s);
// False also when the file is missing or cannot be read.
bool LoadConfig(const std::string& path, Settings& s);

// The 33 lines, each ended by CR LF, with the unswapped palette.
std::string ConfigText(const Settings& s);
// Creates the folder with its parents, then writes a temporary file beside the old one and
// renames it over, so a crash or a full disk never leaves half a file. Failures are reported
// through `dialogs`.
void SaveConfig(const std::string& path, const Settings& s, Dialogs& dialogs);

}  // namespace pelmora
