// The answer path of a tool that runs the terminal with no port behind it: the terminal answers
// as it would on a link in the given state, and what it answers is kept (or dropped, when a
// run only measures).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/send_path.h"

namespace pelmora {

class CaptureSend final : public SendPath {
  public:
    explicit CaptureSend(LinkStateValue linkState, bool keep = true)
        : link_(linkState), keep_(keep) {}
    LinkStateValue LinkState() const override { return link_; }
    uint32_t PastePos() const override { return 0; }
    bool SendString(std::string_view s) override {
        if (keep_) sent.append(s.substr(0, 255));  // a send takes at most 255 bytes
        return true;
    }

    std::string sent;

  private:
    LinkStateValue link_;
    bool keep_;
};

}  // namespace pelmora
