// A send path that keeps what it is handed, with the link state and paste position a case sets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/send_path.h"

namespace pelmora {

class RecordingSend final : public SendPath {
  public:
    explicit RecordingSend(int32_t linkState = kLinkConnected, bool keep = true)
        : link(linkState), keep(keep) {}
    int32_t LinkState() const override { return link; }
    uint32_t PastePos() const override { return paste; }
    bool SendString(std::string_view s) override {
        if (keep) sent.append(s.substr(0, 255));
        return true;
    }

    int32_t link;
    uint32_t paste = 0;
    bool keep;
    std::string sent;
};

}  // namespace pelmora
