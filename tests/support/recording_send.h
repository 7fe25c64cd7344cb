// A send path that keeps what it is handed, with the link state and paste position a case sets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/send_path.h"

namespace pelmora {

class RecordingSend final : public SendPath {
  public:
    explicit RecordingSend(LinkStateValue linkState = kConnected, bool keep = true)
        : link(linkState), keep(keep) {}
    LinkStateValue LinkState() const override { return link; }
    uint32_t PastePos() const override { return paste; }
    bool SendString(std::string_view s) override {
        if (keep) sent.append(s.substr(0, 255));
        return true;
    }

    LinkStateValue link;
    uint32_t paste = 0;
    bool keep;
    std::string sent;
};

}  // namespace pelmora
