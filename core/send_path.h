// How the receive pipeline answers the remote computer (ENQ, cursor report, graphics size).
// Answers go out only while connected and while no paste is running.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelmora {

// The values LinkState takes; no other value is ever stored. The serial link's own names are
// defined from these, so the answer rule below and the link agree.
inline constexpr int32_t kLinkOffline = 0;
inline constexpr int32_t kLinkConnected = 2;

class SendPath {
  public:
    virtual ~SendPath() = default;
    virtual int32_t LinkState() const = 0;  // kLinkOffline or kLinkConnected
    virtual uint32_t PastePos() const = 0;  // 0 when no paste is in progress
    virtual bool SendString(std::string_view s) = 0;

    // The rule every terminal answer follows.
    void Answer(std::string_view s) {
        if (PastePos() == 0 && LinkState() == kLinkConnected) SendString(s);
    }
};

}  // namespace pelmora
