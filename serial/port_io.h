// The port calls the serial link needs, one per operation of the Win32 comm API it was
// designed around. Every call returns 0 or the system error code (errno on POSIX).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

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

// What EscapeCommFunction can do to the modem lines.
enum class EscapeFunction { SetDtr, ClrDtr, SetRts, ClrRts, SetBreak, ClrBreak };

// Modem status bits as returned by ModemStatus.
enum ModemBits : uint32_t { kModemDtr = 1, kModemRts = 2, kModemCts = 4, kModemDsr = 8 };

class PortIo {
  public:
    virtual ~PortIo() = default;
    // CreateFile: exclusive open for reading and writing.
    virtual int Open(std::string_view portName, PortFd& fd) = 0;
    // SetupComm: checks that the handle is a serial line (queue sizes are the driver's).
    virtual int Setup(PortFd fd) = 0;
    // SetCommState: raw mode with the given line settings, no flow control.
    virtual int SetState(PortFd fd, const LineSettings& s) = 0;
    // SetCommTimeouts with all fields zero: reads return what waits, writes block until done.
    virtual int SetTimeouts(PortFd fd) = 0;
    // ClearCommError's receive-queue count.
    virtual int QueueCount(PortFd fd, uint32_t& count) = 0;
    virtual int Read(PortFd fd, uint8_t* buf, uint32_t n, uint32_t& got) = 0;
    // Returns when all n bytes are written.
    // With linkState given, gives up with ECANCELED once it is no longer kLinkConnected: a far end
    // that stops taking data must not hold the thread past a close of the link.
    virtual int WriteAll(PortFd fd, const uint8_t* buf, uint32_t n,
                         const std::atomic<int32_t>* linkState = nullptr) = 0;
    // Opens the port name again and closes it at once; the error tells whether it still exists.
    virtual int Probe(std::string_view portName) = 0;
    // After a call on fd failed with err: true when the failure is a hang-up because the
    // device itself has gone (its node, which a by-id link named, no longer exists).
    virtual bool DeviceGone(PortFd fd, std::string_view portName, int err) = 0;
    virtual int Escape(PortFd fd, EscapeFunction f) = 0;
    virtual int ModemStatus(PortFd fd, uint32_t& bits) = 0;
    virtual void Close(PortFd fd) = 0;
    // The system's message text for an error code.
    virtual std::string ErrorText(int err) = 0;
};

// The error code that means "no such device" (Win32 ERROR_FILE_NOT_FOUND).
int PortNotFoundError();

// The POSIX layer; stateless, so one instance serves every link.
PortIo& DefaultPortIo();

}  // namespace pelmora
