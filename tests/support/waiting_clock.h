// Fake time for a thread that sleeps on descriptors: a wait ends as soon as one of them is
// ready, as poll's would, and what At schedules happens at its time while the thread waits.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <span>

#include "core/host.h"

namespace pelmora::test {

class WaitingClock final : public Clock {
  public:
    explicit WaitingClock(uint64_t start = 1000000) : now_(start) {}
    uint64_t NowMs() const override { return now_; }
    void SleepMs(uint32_t ms) override { RunUntil(now_ + ms, {}); }
    uint32_t WaitMs(uint32_t ms, std::span<const int> fds) override {
        return RunUntil(now_ + ms, fds);
    }
    void At(uint64_t t, std::function<void()> f) { events_.emplace(t, std::move(f)); }

  private:
    static uint32_t Ready(std::span<const int> fds) {
        uint32_t ready = 0;
        for (size_t i = 0; i < fds.size(); ++i) {
            pollfd p{fds[i], POLLIN, 0};
            if (fds[i] >= 0 && poll(&p, 1, 0) > 0) ready |= 1u << i;
        }
        return ready;
    }
    uint32_t RunUntil(uint64_t until, std::span<const int> fds) {
        for (;;) {
            if (uint32_t r = Ready(fds)) return r;
            if (events_.empty() || events_.begin()->first > until) break;
            auto e = events_.begin();
            now_ = std::max(now_, e->first);
            auto f = std::move(e->second);
            events_.erase(e);
            f();
        }
        now_ = until;
        return 0;
    }

    uint64_t now_;
    std::multimap<uint64_t, std::function<void()>> events_;
};

}  // namespace pelmora::test
