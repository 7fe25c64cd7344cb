#include "serial/posix_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "core/send_path.h"

namespace pelmora {

namespace {

speed_t SpeedConstant(int32_t baud) {
    switch (baud) {
        case 50: return B50;
        case 75: return B75;
        case 110: return B110;
        case 134: return B134;
        case 150: return B150;
        case 200: return B200;
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 1800: return B1800;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 500000: return B500000;
        case 576000: return B576000;
        case 921600: return B921600;
        case 1000000: return B1000000;
        case 1152000: return B1152000;
        case 1500000: return B1500000;
        case 2000000: return B2000000;
        case 2500000: return B2500000;
        case 3000000: return B3000000;
        case 3500000: return B3500000;
        case 4000000: return B4000000;
        default: return B0;
    }
}

tcflag_t SizeFlag(int32_t dataBits) {
    switch (dataBits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

}  // namespace

std::string DevicePath(std::string_view portName) {
    if (portName.find('/') != std::string_view::npos) return std::string(portName);
    return "/dev/" + std::string(portName);
}

int PosixPortIo::Open(std::string_view portName, PortFd& fd) {
    fd = kInvalidPort;
    std::string path = DevicePath(portName);
    // Non-blocking for good: the open cannot wait for carrier, reads take only what waits,
    // and writes wait for room in slices (WriteAll).
    int f = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) return errno;
    // flock holds even against root, which TIOCEXCL does not; report it as a busy device.
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        int err = (errno == EWOULDBLOCK) ? EBUSY : errno;
        ::close(f);
        return err;
    }
    ::ioctl(f, TIOCEXCL);  // not a tty: Setup reports it
    fd = f;
    return 0;
}

int PosixPortIo::Setup(PortFd fd) {
    termios t;
    return ::tcgetattr(fd, &t) == 0 ? 0 : errno;
}

bool ApplyLineSettings(termios& t, const LineSettings& s) {
    ::cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= SizeFlag(s.dataBits) | CLOCAL | CREAD;
    if (s.parity == 'o') t.c_cflag |= PARENB | PARODD;
    if (s.parity == 'e') t.c_cflag |= PARENB;
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    const speed_t sp = SpeedConstant(s.baud);
    ::cfsetispeed(&t, sp == B0 ? B38400 : sp);
    ::cfsetospeed(&t, sp == B0 ? B38400 : sp);
    return sp != B0;
}

int PosixPortIo::SetState(PortFd fd, const LineSettings& s) {
    // Nothing parsed (a failed mode string was ignored): keep the line as it is, since a
    // rate of 0 would hang it up.
    if (s.baud <= 0) return EINVAL;
    termios t;
    if (::tcgetattr(fd, &t) != 0) return errno;
    const bool standardRate = ApplyLineSettings(t, s);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return errno;
    if (!standardRate) {
        if (int err = SetCustomBaud(fd, s.baud)) return err;
    }
    // The kernel raises DTR and RTS on open; the line starts with both off, as a DCB with
    // DTR and RTS control disabled does. Ptys have no modem lines: ignore that failure.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
    return 0;
}

int PosixPortIo::SetTimeouts(PortFd fd) {
    termios t;
    if (::tcgetattr(fd, &t) != 0) return errno;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &t) == 0 ? 0 : errno;
}

int PosixPortIo::QueueCount(PortFd fd, uint32_t& count) {
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0) return errno;
    count = n < 0 ? 0 : static_cast<uint32_t>(n);
    return 0;
}

int PosixPortIo::Read(PortFd fd, uint8_t* buf, uint32_t n, uint32_t& got) {
    got = 0;
    for (;;) {
        ssize_t r = ::read(fd, buf, n);
        if (r >= 0) {
            got = static_cast<uint32_t>(r);
            return 0;
        }
        if (errno == EAGAIN) return 0;  // counted bytes not there after all: none read
        if (errno != EINTR) return errno;
    }
}

int PosixPortIo::WriteAll(PortFd fd, const uint8_t* buf, uint32_t n,
                          const std::atomic<LinkStateValue>* linkState) {
    while (n > 0) {
        ssize_t w = ::write(fd, buf, n);
        if (w >= 0) {
            buf += w;
            n -= static_cast<uint32_t>(w);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return errno;
        // No room: wait for it, looking at the link between slices.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, linkState ? 20 : -1) < 0 && errno != EINTR) return errno;
        if (linkState && linkState->load(std::memory_order_acquire) != kConnected) return ECANCELED;
    }
    return 0;
}

int PosixPortIo::Probe(std::string_view portName) {
    std::string path = DevicePath(portName);
    int f = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) return errno;
    ::close(f);
    return 0;
}

bool PosixPortIo::DeviceGone(PortFd fd, std::string_view portName, int err) {
    if (err != EIO && err != ENXIO && err != ENODEV) return false;
    // The node the descriptor was opened on, whatever link named it: a by-id link may
    // vanish while its device stays, and must not count as the device gone.
    std::string node = DevicePath(portName);
    char buf[4096];
    const std::string fdLink = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(fdLink.c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        node.assign(buf, static_cast<size_t>(n));
        constexpr std::string_view kDeleted = " (deleted)";
        if (std::string_view(node).ends_with(kDeleted)) return true;
    }
    struct stat st;
    return ::stat(node.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

int PosixPortIo::Escape(PortFd fd, EscapeFunction f) {
    int bits = 0;
    int r = 0;
    switch (f) {
        case EscapeFunction::SetDtr:
            bits = TIOCM_DTR;
            r = ::ioctl(fd, TIOCMBIS, &bits);
            break;
        case EscapeFunction::ClrDtr:
            bits = TIOCM_DTR;
            r = ::ioctl(fd, TIOCMBIC, &bits);
            break;
        case EscapeFunction::SetRts:
            bits = TIOCM_RTS;
            r = ::ioctl(fd, TIOCMBIS, &bits);
            break;
        case EscapeFunction::ClrRts:
            bits = TIOCM_RTS;
            r = ::ioctl(fd, TIOCMBIC, &bits);
            break;
        case EscapeFunction::SetBreak: r = ::ioctl(fd, TIOCSBRK); break;
        case EscapeFunction::ClrBreak: r = ::ioctl(fd, TIOCCBRK); break;
    }
    return r == 0 ? 0 : errno;
}

int PosixPortIo::ModemStatus(PortFd fd, uint32_t& bits) {
    int m = 0;
    if (::ioctl(fd, TIOCMGET, &m) != 0) return errno;
    bits = 0;
    if (m & TIOCM_DTR) bits |= kModemDtr;
    if (m & TIOCM_RTS) bits |= kModemRts;
    if (m & TIOCM_CTS) bits |= kModemCts;
    if (m & TIOCM_DSR) bits |= kModemDsr;
    return 0;
}

void PosixPortIo::Close(PortFd fd) {
    if (fd < 0) return;
    // The exclusive flag belongs to the tty, not to our descriptor: give it back.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

std::string PosixPortIo::ErrorText(int err) {
    char buf[256];
    // GNU strerror_r: returns the text, which may or may not be in buf.
    return std::string(::strerror_r(err, buf, sizeof buf));
}

int PortNotFoundError() {
    return ENOENT;
}

PortIo& DefaultPortIo() {
    static PosixPortIo io;  // stateless
    return io;
}

}  // namespace pelmora
