// The bell thread: turns the requests counted in BellPending into bells, at most four in a row
// and at least 250 ms apart. It sleeps until it is rung (an eventfd) rather than looking.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "core/host.h"
#include "sound/bell.h"
#include "sound/sound_player.h"

namespace pelmora {

class TCheckThread {
  public:
    static constexpr uint8_t kMaxBurst = 4;
    static constexpr uint32_t kPollMs = 10;        // after a request used up in silence
    static constexpr uint32_t kIdleWaitMs = 1000;  // a look even without a ring
    static constexpr uint64_t kSlotMs = 250;
    static constexpr int32_t kFrequency = 440;
    static constexpr int32_t kDurationMs = 100;

    TCheckThread(std::atomic<uint8_t>& bellPending, const BellSettings& settings, Clock& clock,
                 SoundPlayer& player);
    ~TCheckThread();  // stops and joins a running thread
    TCheckThread(const TCheckThread&) = delete;
    TCheckThread& operator=(const TCheckThread&) = delete;

    void Start();  // runs Execute on its own thread
    // Any thread, after raising BellPending: the thread looks at once instead of at its next
    // look. Rings while a bell plays change nothing; its slot runs out first.
    void Ring();
    // The bell never ends on its own; stopping exists only for tests and process exit.
    void Stop();

    void Execute();  // the thread body: Step until stopped
    void Step();     // one pass: take at most one request, sound it, wait out its slot

    const BellSound& Sound() const { return sound_; }

  private:
    bool TakeRequest();
    void WaitForRing(uint32_t ms);

    std::atomic<uint8_t>& pending_;
    const BellSettings& settings_;
    Clock& clock_;
    BellSound sound_;
    std::atomic<bool> stop_{false};
    int ringFd_ = -1;  // eventfd; -1 when none could be made, and the waits run their time
    std::thread thread_;
};

}  // namespace pelmora
