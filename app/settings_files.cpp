/*
 * Forwards the settings store's calls to the free functions of the configuration module.
 */
#include "app/settings_files.h"

#include "settings/config_file.h"

namespace pelmora {

bool SettingsFiles::Load(const StartupPaths& paths, Settings& s) {
    return LoadStartupSettings(paths, s, dialogs_);
}

bool SettingsFiles::Unreadable(const std::string& path) const {
    return ConfigUnreadable(path);
}

void SettingsFiles::SaveConfig(const std::string& path, const Program& program) {
    // Qualified, since the member of the same name hides the free function.
    pelmora::SaveConfig(path, program.CurrentSettings(), dialogs_, program.ConfigKept);
}

}  // namespace pelmora
