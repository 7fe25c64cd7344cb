// The serial ports the system has, read from sysfs (/sys/class/tty): every tty with a real
// device behind it, which leaves out virtual consoles and ptys and the ttyS entries that the
// 8250 driver reserves without a UART.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

inline constexpr std::string_view kNoPortsFound = "  - no ports found -  ";

class PortDiscovery {
  public:
    explicit PortDiscovery(std::string sysRoot = "/sys") : sysRoot_(std::move(sysRoot)) {}

    // Short names such as "ttyUSB0", sorted without regard to case; the placeholder when
    // the system has none, an empty list when the tty class cannot be read at all.
    void ListSerialPorts(std::vector<std::string>& list) const;

    // A short name: among the listed ports (case ignored). A name with "/": the path exists.
    bool PortPresent(std::string_view name) const;

    // What the system knows of a port (USB product, manufacturer, serial number), for a
    // tooltip; empty when nothing is known.
    std::string PortDescription(std::string_view name) const;

  private:
    bool ReadPorts(std::vector<std::string>& list) const;
    std::string sysRoot_;
};

}  // namespace pelmora
