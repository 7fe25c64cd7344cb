// The configuration file and the palette file behind the program's settings.
#pragma once

#include "app/program.h"
#include "core/host.h"

namespace pelmora {

class SettingsFiles final : public ConfigStore {
  public:
    explicit SettingsFiles(Dialogs& dialogs) : dialogs_(dialogs) {}
    // Each value read is taken at once, so a damaged line keeps what came before it.
    bool Load(const StartupPaths& paths, Settings& s) override;
    bool Unreadable(const std::string& path) const override;
    void SaveConfig(const std::string& path, const Program& program) override;

  private:
    Dialogs& dialogs_;
};

}  // namespace pelmora
