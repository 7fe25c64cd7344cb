/*
 * Reads and sleeps on the steady clock, so intervals measured with it hold when the wall time is
 * changed.
 */
#include "core/host.h"

#include <chrono>
#include <thread>

namespace pelmora {

uint64_t SteadyClock::NowMs() const {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace pelmora
