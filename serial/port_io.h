// The port calls the serial link needs, one per operation. Every call returns 0 or the
// system's error code (errno).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/send_path.h"

namespace pelmora {

using PortFd = int;
inline constexpr PortFd kInvalidPort = -1;

// Line settings parsed from the mode string ("baud=38400 parity=n data=8 stop=1").
struct LineSettings {
    int32_t baud = 0;
    int32_t dataBits = 8;
    char parity = 'n';  // 'n', 'o' or 'e'
    int32_t stopBits = 1;
};

// What Escape can do to the modem lines and the break state.
enum class EscapeFunction { SetDtr, ClrDtr, SetRts, ClrRts, SetBreak, ClrBreak };

// Modem status bits as returned by ModemStatus.
enum ModemBits : uint32_t { kModemDtr = 1, kModemRts = 2, kModemCts = 4, kModemDsr = 8 };

class PortIo {
  public:
    virtual ~PortIo() = default;
    // Opens the device for reading and writing, for this process alone.
    virtual int Open(std::string_view portName, PortFd& fd) = 0;
    // Checks that the handle is a serial line (queue sizes are the driver's).
    virtual int Setup(PortFd fd) = 0;
    // Raw mode with the given line settings, no flow control.
    virtual int SetState(PortFd fd, const LineSettings& s) = 0;
    // Reads return what waits without waiting; writes block until done.
    virtual int SetTimeouts(PortFd fd) = 0;
    // How many received bytes wait in the driver.
    virtual int QueueCount(PortFd fd, uint32_t& count) = 0;
    // Reads at most n of the waiting bytes; got tells how many came.
    virtual int Read(PortFd fd, uint8_t* buf, uint32_t n, uint32_t& got) = 0;
    // Returns when all n bytes are written.
    // With linkState given, gives up with ECANCELED once it is no longer kConnected: a far end
    // that stops taking data must not hold the thread past a close of the link.
    virtual int WriteAll(PortFd fd, const uint8_t* buf, uint32_t n,
                         const std::atomic<LinkStateValue>* linkState = nullptr) = 0;
    // Opens the port name again and closes it at once; the error tells whether it still exists.
    virtual int Probe(std::string_view portName) = 0;
    // After a call on fd failed with err: true when the failure is a hang-up because the
    // device itself has gone (its node, which a by-id link named, no longer exists).
    virtual bool DeviceGone(PortFd fd, std::string_view portName, int err) = 0;
    // Raises or drops DTR or RTS, starts or ends a break.
    virtual int Escape(PortFd fd, EscapeFunction f) = 0;
    // The ModemBits of the lines.
    virtual int ModemStatus(PortFd fd, uint32_t& bits) = 0;
    virtual void Close(PortFd fd) = 0;
    // The system's message text for an error code.
    virtual std::string ErrorText(int err) = 0;
};

// The error code that means "no such device".
int PortNotFoundError();

// The POSIX layer; stateless, so one instance serves every link.
PortIo& DefaultPortIo();

}  // namespace pelmora
