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

// The home folder of the user running the program as the password database gives it; empty
// when it gives none, or a path that is not absolute.
std::string AccountHome();

// The per-user configuration file of the application `title`: $XDG_CONFIG_HOME when it is
// absolute (a relative one is ignored, as the base-directory rule asks), else HOME/.config,
// then title/title.cfg. HOME comes from the environment; when it is unset, empty or relative,
// `accountHome` (AccountHome()) stands in. Never a relative path: with no home at all the
// result is empty, and nothing is saved.
std::string ConfigFilePath(const char* xdgConfigHome, const char* home,
                           std::string_view accountHome, std::string_view title = kAppTitle);

// Reads the file's text into `s`, storing each value as soon as it is read, so a damaged line
// leaves what came before it in force. True only when all 33 lines were read.
bool LoadConfigText(std::string_view text, Settings& s);
// False also when the file is missing or cannot be read.
bool LoadConfig(const std::string& path, Settings& s);
// Something is there (links followed) that cannot be read as a regular file: a file without
// read permission, a FIFO, a folder. Such a file is never replaced, even when it becomes
// readable later in the run: the settings it holds were never taken.
bool ConfigUnreadable(const std::string& path);

// The 33 lines, each ended by CR LF, with the unswapped palette.
std::string ConfigText(const Settings& s);
// A symbolic link is followed to the file it names, so a linked file is updated and the link
// stays. Creates the folder with its parents, then writes a temporary file beside the file and
// renames it over, with the old file's permission bits, so a crash or a full disk never leaves
// half a file. A file that cannot be read, cannot be written or is not a regular file (a FIFO,
// a device) is left as it is and the failure reported; in a folder that cannot take the
// temporary file a writable file is written in place. Failures are reported through `dialogs`.
// An empty path (no home folder) saves nothing and says so once on standard error. `keep`: the
// file could not be read at start-up, so it is left as it is and the failure reported.
void SaveConfig(const std::string& path, const Settings& s, Dialogs& dialogs, bool keep = false);

// The file a path names, symbolic links followed; a dangling link gives the path it points
// to, where the file will be made.
std::string ResolveLinks(const std::string& path);

}  // namespace pelmora
