// Waiting on descriptors: a wake-up one thread gives another (an eventfd), and the steady
// clock whose waits end as soon as one of their descriptors is ready.
#pragma once

#include <cstdint>
#include <span>

#include "core/host.h"

namespace pelmora {

// Given any number of times before the waiter takes it, it wakes the waiter once.
class Wakeup {
  public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // Any thread; never blocks.
    void Give();
    // The waiter: clears it, true when it had been given since the last take.
    bool Take();
    // What to wait on; -1 when the system gave no eventfd, and waits then run their full time.
    int Fd() const { return fd_; }

  private:
    int fd_ = -1;
};

// The clock of the program and its threads: poll(2) waits on the descriptors.
class PollClock final : public SteadyClock {
  public:
    uint32_t WaitMs(uint32_t ms, std::span<const int> fds) override;
};

}  // namespace pelmora
