#include "serial/serial_link.h"

#include <gtest/gtest.h>

#include "serial/open_port.h"
#include "serial/serial_thread.h"
#include "support/fake_clock.h"
#include "support/pty_fixture.h"

namespace pelmora {
namespace {

// A fake clock whose sleeps let a stand-in for the serial thread run.
class SleepHookClock final : public Clock {
  public:
    uint64_t NowMs() const override { return now; }
    void SleepMs(uint32_t ms) override {
        now += ms;
        if (onSleep) onSleep();
    }
    uint64_t now = 50000;
    std::function<void()> onSleep;
};

void Queue(TxRing& tx, int n) {
    for (int i = 0; i < n; ++i) tx.Push('q');
}
void Take(TxRing& tx, int n) {
    uint8_t b;
    for (int i = 0; i < n && tx.Pop(b); ++i) {
    }
}

TEST(SerialLink, BreakHeldOnAPtyFromTheFirstTickTillOnePast200Ms) {
    test::PtyPair pty;
    FakeClock clock;
    test::TapPortIo io;  // the real port calls, recorded
    SerialLink link(clock, io);
    PortFd fd = kInvalidPort;
    ASSERT_EQ(io.Open(pty.slavePath, fd), 0);
    link.PortHandle.store(fd);
    link.LinkState.store(kConnected);
    link.StartBreak();
    std::vector<size_t> callsAfterTick;
    for (int i = 0; i < 15; ++i) {
        link.BreakTick(15);
        callsAfterTick.push_back(io.escapes.size());
    }
    EXPECT_EQ(callsAfterTick[0], 1u);
    EXPECT_EQ(callsAfterTick[12], 1u);  // 195 ms
    EXPECT_EQ(callsAfterTick[13], 2u);  // 210 ms: released
    EXPECT_EQ(callsAfterTick[14], 2u);
    ASSERT_EQ(io.escapes.size(), 2u);
    EXPECT_EQ(io.escapes[0].function, EscapeFunction::SetBreak);
    EXPECT_EQ(io.escapes[1].function, EscapeFunction::ClrBreak);
    for (const test::TapPortIo::EscapeCall& e : io.escapes) {
        EXPECT_EQ(e.fd, fd);
        EXPECT_EQ(e.result, 0);
    }
    EXPECT_EQ(link.BreakTimer, -1);

    // Offline the break runs its time without touching the line.
    link.LinkState.store(kOffline);
    link.StartBreak();
    for (int i = 0; i < 14; ++i) link.BreakTick(15);
    EXPECT_EQ(io.escapes.size(), 2u);
    EXPECT_EQ(link.BreakTimer, -1);
}

TEST(SendString, QueuesOnlyWhenFewerThanLengthPlus16Wait) {
    struct Case {
        int waiting;
        size_t length;
        int drainPerSleep;
        bool accepted;
        uint64_t elapsed;
    } cases[] = {
        {15, 0, 0, true, 0},       // empty string, 15 waiting: at once
        {16, 0, 0, false, 220},    // 16 waiting never drains: gives up after 200 ms
        {270, 255, 0, true, 0},    // 270 < 271
        {300, 255, 10, true, 60},  // 300 -> 270 after three 20 ms sleeps
        {300, 255, 0, false, 220}, {300, 255, 2, false, 220},  // 300 -> 278 after 220 ms: too slow
    };
    for (const Case& c : cases) {
        SleepHookClock clock;
        SerialLink link(clock);
        Queue(link.Tx(), c.waiting);
        clock.onSleep = [&] { Take(link.Tx(), c.drainPerSleep); };
        const std::string s(c.length, 'x');
        const int32_t before = link.Tx().WriteIndex();
        EXPECT_EQ(link.SendString(s), c.accepted) << c.waiting << " " << c.drainPerSleep;
        EXPECT_EQ(clock.now - 50000, c.elapsed) << c.waiting << " " << c.drainPerSleep;
        const int32_t queued = (link.Tx().WriteIndex() - before) & (TxRing::kSize - 1);
        EXPECT_EQ(queued, c.accepted ? static_cast<int32_t>(c.length) : 0);
    }
}

TEST(SendString, CutsTo255BytesAndWrapsTheRing) {
    FakeClock clock;
    SerialLink link(clock);
    // Move both indexes near the end so the string wraps.
    link.Tx().PublishWrite(TxRing::kSize - 100);
    link.Tx().PublishRead(TxRing::kSize - 100);
    std::string s;
    for (int i = 0; i < 300; ++i) s += static_cast<char>(i & 0xff);
    ASSERT_TRUE(link.SendString(s));
    EXPECT_EQ(link.Tx().Count(), 255);
    for (int i = 0; i < 255; ++i) {
        uint8_t b = 0;
        ASSERT_TRUE(link.Tx().Pop(b));
        EXPECT_EQ(b, static_cast<uint8_t>(i));
    }
}

TEST(HoldHandshake, GivesUpAfter300MsWhenNoThreadAnswers) {
    FakeClock clock;
    SerialLink link(clock);
    NullPump pump;
    link.Rx().Push(1);
    link.Tx().Push(2);
    const uint64_t t0 = clock.NowMs();
    link.HoldAndEmptyRings(pump);
    EXPECT_GT(clock.NowMs() - t0, 300u);
    EXPECT_TRUE(link.Rx().Empty());
    EXPECT_TRUE(link.Tx().Empty());
    EXPECT_EQ(link.SerialHold.load(), 0);
}

// With the real thread: the main thread pumps until three held cycles have passed, and the
// thread stays out of the rings until the hold ends.
TEST(HoldHandshake, QuietsTheThreadWhileTheRingsAreEmptied) {
    test::LiveLink live;
    ASSERT_TRUE(live.Connect());
    Clock& clock = live.clock;
    SerialLink& link = live.link;
    test::PtyPair& pty = live.pty;

    struct CountingPump : MessagePump {
        void ProcessMessages() override { ++calls; }
        int calls = 0;
    } pump;
    link.SerialHold.store(1);  // already held: no byte can arrive in the ring from here on
    ASSERT_TRUE(test::Eventually([&] { return link.SerialHeartbeat.load() != 0; }));
    pty.Write("late bytes");
    link.Tx().Push('z');
    const uint64_t t0 = clock.NowMs();
    link.HoldAndEmptyRings(pump);
    EXPECT_LT(clock.NowMs() - t0, 300u);
    EXPECT_GT(pump.calls, 0);
    EXPECT_EQ(link.SerialHoldCount.load(), 0);
    EXPECT_TRUE(link.Rx().Empty());
    EXPECT_TRUE(link.Tx().Empty());
    EXPECT_EQ(link.SerialHold.load(), 0);
    // Released: the waiting bytes come through now.
    std::string got;
    ASSERT_TRUE(test::Eventually([&] {
        uint8_t b;
        while (link.Rx().Pop(b)) got += static_cast<char>(b);
        return got.size() >= 10;
    }));
    EXPECT_EQ(got, "late bytes");
    EXPECT_EQ(pty.Read(1, 100), "");  // the z was emptied, never sent
    link.ClosePort();
}

TEST(ClosePort, ReturnsAfterAboutThreeCyclesAndReleasesThePort) {
    test::LiveLink live;
    ASSERT_TRUE(live.Connect());
    auto& [clock, link, dialogs, pty, thread] = live;

    const uint64_t t0 = clock.NowMs();
    link.ClosePort();
    const uint64_t took = clock.NowMs() - t0;
    EXPECT_GE(took, 20u);
    EXPECT_LT(took, 300u);
    EXPECT_EQ(link.SerialHoldCount.load(), 0);
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_EQ(link.PortHandle.load(), kInvalidPort);
    EXPECT_TRUE(link.PortName.Empty());
    EXPECT_EQ(link.BaudRate.load(), 0);
    EXPECT_EQ(link.SerialOp.load(), kOpNone);
    EXPECT_TRUE(link.PendingMessage.load() == kMsgNone);

    SerialLink next(clock);
    bool paused = false;
    OpenPort(next, dialogs, clock, pty.slavePath, 9600, 8, 0, 1, paused);
    EXPECT_EQ(next.Link(), kConnected);  // the lock went with the handle
}

TEST(ClosePort, ClosesAfter300MsWhenTheThreadIsStuck) {
    FakeClock clock;
    SerialLink link(clock);
    test::PtyPair pty;
    test::ScriptedDialogs dialogs;
    bool paused = false;
    OpenPort(link, dialogs, clock, pty.slavePath, 9600, 8, 0, 1, paused);
    const uint64_t t0 = clock.NowMs();
    link.ClosePort();
    EXPECT_GT(clock.NowMs() - t0, 300u);
    EXPECT_LE(clock.NowMs() - t0, 302u);
    EXPECT_EQ(link.PortHandle.load(), kInvalidPort);
    link.ClosePort();  // a second close touches no descriptor
    EXPECT_EQ(link.PortHandle.load(), kInvalidPort);
}

}  // namespace
}  // namespace pelmora
