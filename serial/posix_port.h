// The serial layer on Linux termios: device paths, exclusive open, raw line settings.
#pragma once

#include <string>
#include <string_view>

#include "serial/port_io.h"

struct termios;

namespace pelmora {

// "ttyUSB0" is a device under /dev; a name containing "/" is a path used as it stands.
// Linux paths are not cut: /dev/serial/by-id names are often longer than 80 characters.
std::string DevicePath(std::string_view portName);

class PosixPortIo final : public PortIo {
  public:
    int Open(std::string_view portName, PortFd& fd) override;
    int Setup(PortFd fd) override;
    int SetState(PortFd fd, const LineSettings& s) override;
    int SetTimeouts(PortFd fd) override;
    int QueueCount(PortFd fd, uint32_t& count) override;
    int Read(PortFd fd, uint8_t* buf, uint32_t n, uint32_t& got) override;
    int WriteAll(PortFd fd, const uint8_t* buf, uint32_t n,
                 const std::atomic<LinkStateValue>* linkState = nullptr) override;
    int Probe(std::string_view portName) override;
    bool DeviceGone(PortFd fd, std::string_view portName, int err) override;
    int Escape(PortFd fd, EscapeFunction f) override;
    int ModemStatus(PortFd fd, uint32_t& bits) override;
    void Close(PortFd fd) override;
    std::string ErrorText(int err) override;
};

// Raw mode, the line settings, no flow control; false when the rate has no B constant
// (the termios then carries 38400 and SetCustomBaud sets the real rate).
bool ApplyLineSettings(struct termios& t, const LineSettings& s);

// Sets a rate that has no B constant (termios2 with BOTHER). Kept in its own file because
// the kernel's termbits header cannot be included together with <termios.h>.
int SetCustomBaud(PortFd fd, int32_t baud);

}  // namespace pelmora
