// The answer path of a tool that runs the terminal with no port behind it: the terminal answers
// as it would on a link in the given state, and what it answers is kept (or dropped, when a
// run only measures).
#pragma once

#include <algorithm>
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
        if (!keep_) return true;
        s = s.substr(0, 255);  // a send takes at most 255 bytes
        const size_t room = keepAtMost - std::min(keepAtMost, sent.size());
        sent.append(s.substr(0, room));
        notKept += s.size() - std::min(room, s.size());
        return true;
    }

    std::string sent;
    // A bound for what is kept, so a long input of requests cannot take the memory; what
    // goes beyond it is only counted.
    size_t keepAtMost = SIZE_MAX;
    uint64_t notKept = 0;

  private:
    LinkStateValue link_;
    bool keep_;
};

}  // namespace pelmora
