#pragma once

#include <cstdint>

#include "core/host.h"
#include "support/fake_clock.h"

namespace pelmora {

// Sleeping advances time at once, so timing logic runs deterministically.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(uint64_t start = 1000000) : now_(start) {}
    uint64_t NowMs() const override { return now_; }
    void SleepMs(uint32_t ms) override { now_ += ms; }
    void Advance(uint64_t ms) { now_ += ms; }
    void Set(uint64_t ms) { now_ = ms; }

  private:
    uint64_t now_;
};

}  // namespace pelmora
