#include "sound/check_thread.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pelmora {

TCheckThread::TCheckThread(std::atomic<uint8_t>& bellPending, const BellSettings& settings,
                           Clock& clock, SoundPlayer& player)
    : pending_(bellPending),
      settings_(settings),
      clock_(clock),
      sound_(player),
      ringFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TCheckThread::~TCheckThread() {
    Stop();
    if (ringFd_ >= 0) ::close(ringFd_);
}

void TCheckThread::Ring() {
    if (ringFd_ < 0) return;
    const uint64_t one = 1;
    (void)!::write(ringFd_, &one, sizeof one);
}

// The ring only says "look": the requests themselves are in BellPending.
void TCheckThread::WaitForRing(uint32_t ms) {
    if (!clock_.WaitMs(ms, {&ringFd_, 1})) return;
    uint64_t count = 0;
    (void)!::read(ringFd_, &count, sizeof count);
}

void TCheckThread::Start() {
    if (thread_.joinable()) return;
    stop_.store(false, std::memory_order_release);
    thread_ = std::thread([this] { Execute(); });
    // Named for top -H and the idle benchmark, which tell the threads' costs apart.
    pthread_setname_np(thread_.native_handle(), "pelmora-bell");
}

void TCheckThread::Stop() {
    stop_.store(true, std::memory_order_release);
    Ring();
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
        WaitForRing(kIdleWaitMs);
        return;
    }
    const uint8_t volume = settings_.BellVolume.load(std::memory_order_acquire);
    if (volume == 0) {  // the request is used up without a sound
        clock_.SleepMs(kPollMs);
        return;
    }
    sound_.Play(kFrequency, kDurationMs, volume, true);
    // A ring meanwhile ends the wait only to look at stop_; the slot runs out first.
    for (uint64_t t; (t = clock_.NowMs() - t0) < kSlotMs && !stop_.load(std::memory_order_acquire);)
        WaitForRing(static_cast<uint32_t>(kSlotMs - t));
}

}  // namespace pelmora
