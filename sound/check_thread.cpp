#include "sound/check_thread.h"

namespace pelmora {

TCheckThread::TCheckThread(std::atomic<uint8_t>& bellPending, const BellSettings& settings,
                           Clock& clock, SoundPlayer& player)
    : pending_(bellPending), settings_(settings), clock_(clock), sound_(player) {}

TCheckThread::~TCheckThread() {
    Stop();
}

void TCheckThread::Start() {
    if (thread_.joinable()) return;
    stop_.store(false, std::memory_order_release);
    thread_ = std::thread([this] { Execute(); });
}

void TCheckThread::Stop() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
}

void TCheckThread::Execute() {
    while (!stop_.load(std::memory_order_acquire)) Step();
}

// Caps the count at four, then lowers it by one; each a single read-modify-write so that a BEL
// counted by the main thread meanwhile is neither lost nor doubled.
bool TCheckThread::TakeRequest() {
    uint8_t n = pending_.load(std::memory_order_acquire);
    while (n > kMaxBurst &&
           !pending_.compare_exchange_weak(n, kMaxBurst, std::memory_order_acq_rel)) {
    }
    n = pending_.load(std::memory_order_acquire);
    while (n > 0 && !pending_.compare_exchange_weak(n, static_cast<uint8_t>(n - 1),
                                                    std::memory_order_acq_rel)) {
    }
    return n > 0;
}

void TCheckThread::Step() {
    const uint64_t t0 = clock_.NowMs();
    if (!TakeRequest()) {
        clock_.SleepMs(kPollMs);
        return;
    }
    const uint8_t volume = settings_.BellVolume.load(std::memory_order_acquire);
    if (volume == 0) {  // the request is used up without a sound
        clock_.SleepMs(kPollMs);
        return;
    }
    sound_.Play(kFrequency, kDurationMs, volume, true);
    while (clock_.NowMs() - t0 < kSlotMs && !stop_.load(std::memory_order_acquire))
        clock_.SleepMs(kPollMs);
}

}  // namespace pelmora
