#include "serial/wakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace pelmora {

Wakeup::Wakeup() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Wakeup::~Wakeup() {
    if (fd_ >= 0) ::close(fd_);
}

void Wakeup::Give() {
    if (fd_ < 0) return;
    const uint64_t one = 1;
    // Fails only when the counter is near its end, and a counter that high is given already.
    (void)!::write(fd_, &one, sizeof one);
}

bool Wakeup::Take() {
    if (fd_ < 0) return false;
    uint64_t count = 0;
    return ::read(fd_, &count, sizeof count) == ssize_t(sizeof count) && count != 0;
}

uint32_t PollClock::WaitMs(uint32_t ms, std::span<const int> fds) {
    constexpr size_t kMaxFds = 8;
    pollfd p[kMaxFds];
    const size_t n = std::min(fds.size(), kMaxFds);
    for (size_t i = 0; i < n; ++i) p[i] = {fds[i], POLLIN, 0};
    // A signal that cuts the wait short counts as the time running out: callers look at the
    // clock and wait again for what is left.
    if (::poll(p, nfds_t(n), int(std::min<uint32_t>(ms, 1u << 30))) <= 0) return 0;
    uint32_t ready = 0;
    // A hang-up or an error is readiness too: the read that follows finds out which.
    for (size_t i = 0; i < n; ++i)
        if (p[i].fd >= 0 && p[i].revents != 0) ready |= 1u << i;
    return ready;
}

}  // namespace pelmora
