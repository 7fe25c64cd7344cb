#include "app/settings_files.h"

#include "settings/config_file.h"
#include "settings/palette_file.h"
#include "settings/text_lines.h"

namespace pelmora {

bool SettingsFiles::LoadConfig(const std::string& path, Program& program) {
    Settings s = program.CurrentSettings();
    const bool whole = pelmora::LoadConfig(path, s);
    program.TakeSettings(s);
    return whole;
}

void SettingsFiles::SaveConfig(const std::string& path, const Program& program) {
    pelmora::SaveConfig(path, program.CurrentSettings(), dialogs_);
}

bool SettingsFiles::ReadPaletteFile(const std::string& path, std::array<ColourValue, 16>& palette) {
    std::string text;
    return ReadWholeFile(path, text) && ReadPaletteText(text, palette);
}

}  // namespace pelmora
