#include "sound/check_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/fake_clock.h"
#include "support/waiting_clock.h"

namespace pelmora {
namespace {

// Notes when each bell starts, by the test clock.
class FakePlayer final : public SoundPlayer {
  public:
    explicit FakePlayer(const Clock& clock) : clock_(clock) {}
    void PlayAsync(const uint8_t*, size_t n) override {
        starts.push_back(clock_.NowMs());
        sizes.push_back(n);
        count.fetch_add(1, std::memory_order_release);
    }
    std::vector<uint64_t> starts;
    std::vector<size_t> sizes;
    std::atomic<int> count{0};

  private:
    const Clock& clock_;
};

struct Bell {
    test::WaitingClock clock{0};
    FakePlayer player{clock};
    std::atomic<uint8_t> pending{0};
    BellSettings settings;
    TCheckThread thread{pending, settings, clock, player};

    void RunUntil(uint64_t ms) {
        while (clock.NowMs() < ms) thread.Step();
    }
    // What character output and the program do for a BEL.
    void RaiseAndRing() {
        pending.fetch_add(1);
        thread.Ring();
    }
};

// Idle, the thread sleeps until it is rung, or a second at most; a ring sounds the bell at once.
TEST(TCheckThread, IdleSleepsUntilItIsRung) {
    Bell b;
    b.thread.Step();
    EXPECT_EQ(b.clock.NowMs(), 1000u);
    b.clock.At(1300, [&] { b.RaiseAndRing(); });
    b.thread.Step();
    EXPECT_EQ(b.clock.NowMs(), 1300u);
    b.thread.Step();
    EXPECT_EQ(b.player.starts, std::vector<uint64_t>{1300});
    EXPECT_EQ(b.clock.NowMs(), 1550u);
    b.clock.At(1600, [&] { b.pending.fetch_add(1); });  // never rung: found at the next look
    b.RunUntil(3000);
    EXPECT_EQ(b.player.starts, (std::vector<uint64_t>{1300, 2550}));
}

TEST(TCheckThread, BurstGivesAtMostFourBellsInTheirSlots) {
    for (uint8_t burst : {5, 16, 255}) {
        Bell b;
        b.pending = burst;
        b.RunUntil(3000);
        EXPECT_EQ(b.player.starts, (std::vector<uint64_t>{0, 250, 500, 750})) << int(burst);
        EXPECT_EQ(b.pending.load(), 0);
    }
}

TEST(TCheckThread, OneBellTakesOneRequestAndAWholeSlot) {
    Bell b;
    b.pending = 1;
    b.thread.Step();
    EXPECT_EQ(b.player.starts, std::vector<uint64_t>{0});
    EXPECT_EQ(b.player.sizes, std::vector<size_t>{4844});
    EXPECT_EQ(b.pending.load(), 0);
    EXPECT_EQ(b.clock.NowMs(), 250u);
}

TEST(TCheckThread, RequestsDuringABellWaitForTheNextSlot) {
    Bell b;
    b.pending = 1;
    b.clock.At(100, [&] { b.RaiseAndRing(); });  // while the first bell plays
    b.clock.At(600, [&] { b.RaiseAndRing(); });  // long after: sounds at once
    b.clock.At(605, [&] { b.RaiseAndRing(); });
    b.RunUntil(2000);
    EXPECT_EQ(b.player.starts, (std::vector<uint64_t>{0, 250, 600, 850}));
}

TEST(TCheckThread, BurstsBetweenLooksAreCappedEachTime) {
    Bell b;
    b.pending = 2;
    // A flood counted while the second bell's slot runs; the cap applies when the thread looks.
    b.clock.At(300, [&] {
        b.pending = 16;
        b.thread.Ring();
    });
    b.RunUntil(3000);
    EXPECT_EQ(b.player.starts, (std::vector<uint64_t>{0, 250, 500, 750, 1000, 1250}));
}

TEST(TCheckThread, SilentAtVolumeZeroButTheRequestIsUsedUp) {
    Bell b;
    b.settings.BellVolume = 0;
    b.pending = 1;
    b.thread.Step();
    EXPECT_EQ(b.pending.load(), 0);
    EXPECT_EQ(b.clock.NowMs(), 10u);
    b.pending = 16;
    b.RunUntil(1000);
    EXPECT_TRUE(b.player.starts.empty());
    EXPECT_EQ(b.pending.load(), 0);
}

TEST(TCheckThread, RebuildsTheImageOnlyWhenTheVolumeChanged) {
    Bell b;
    b.pending = 2;
    b.RunUntil(500);
    EXPECT_EQ(b.player.starts.size(), 2u);
    EXPECT_EQ(b.thread.Sound().Builds(), 1u);
    const std::vector<uint8_t> before = b.thread.Sound().Wave();

    b.settings.BellVolume = 55;
    b.pending = 1;
    b.RunUntil(750);
    EXPECT_EQ(b.player.starts.size(), 3u);
    EXPECT_EQ(b.thread.Sound().Builds(), 2u);
    EXPECT_NE(b.thread.Sound().Wave(), before);
}

// The real thread on a fake clock: it runs flat out, so this only shows start, work and stop.
TEST(TCheckThread, ThreadSoundsRequestsAndStopsOnRequest) {
    FakeClock clock(0);
    FakePlayer player(clock);
    std::atomic<uint8_t> pending{3};
    BellSettings settings;
    TCheckThread thread(pending, settings, clock, player);
    thread.Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player.count.load(std::memory_order_acquire) < 3 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    thread.Stop();
    EXPECT_EQ(player.count.load(), 3);
    EXPECT_EQ(pending.load(), 0);
    thread.Stop();  // a second stop is harmless
}

}  // namespace
}  // namespace pelmora
