// How the receive pipeline answers the remote computer (ENQ, cursor report, graphics size).
// Answers go out only while connected and while no paste is running.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelmora {

class SendPath {
  public:
    virtual ~SendPath() = default;
    virtual int32_t LinkState() const = 0;  // 0 offline, 2 connected
    virtual uint32_t PastePos() const = 0;  // 0 when no paste is in progress
    virtual bool SendString(std::string_view s) = 0;

    // The rule every terminal answer follows.
    void Answer(std::string_view s) {
        if (PastePos() == 0 && LinkState() == 2) SendString(s);
    }
};

}  // namespace pelmora
