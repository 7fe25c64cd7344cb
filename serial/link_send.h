// The terminal's answers and keys go out through the serial link.
#pragma once

#include <string_view>

#include "core/send_path.h"
#include "serial/serial_link.h"

namespace pelmora {

class LinkSend final : public SendPath {
  public:
    explicit LinkSend(SerialLink& link) : link_(link) {}
    LinkStateValue LinkState() const override { return link_.Link(); }
    uint32_t PastePos() const override { return pastePos ? uint32_t(*pastePos) : 0; }
    bool SendString(std::string_view s) override { return link_.SendString(s); }

    const int32_t* pastePos = nullptr;  // the paste engine's position, once there is one

  private:
    SerialLink& link_;
};

}  // namespace pelmora
