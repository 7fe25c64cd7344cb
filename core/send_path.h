// How the receive pipeline answers the remote computer (ENQ, cursor report, graphics size).
// Answers go out only while connected and while no paste is running.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelmora {

// The values LinkState takes; no other value is ever stored.
enum LinkStateValue : int32_t {
    kOffline = 0,
    kConnected = 2,
};

class SendPath {
  public:
    virtual ~SendPath() = default;
    virtual LinkStateValue LinkState() const = 0;
    virtual uint32_t PastePos() const = 0;  // 0 when no paste is in progress
    virtual bool SendString(std::string_view s) = 0;

    // The rule every terminal answer follows.
    void Answer(std::string_view s) {
        if (PastePos() == 0 && LinkState() == kConnected) SendString(s);
    }
};

}  // namespace pelmora
