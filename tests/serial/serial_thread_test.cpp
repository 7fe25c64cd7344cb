#include "serial/serial_thread.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "serial/deferred_messages.h"
#include "serial/device_watch.h"
#include "serial/open_port.h"
#include "support/fake_clock.h"
#include "support/pty_fixture.h"
#include "support/waiting_clock.h"

namespace pelmora {
namespace {

using test::PtyPair;
using test::TapPortIo;

std::string Pattern(size_t n, int seed = 0) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + (i + seed) % 26);
    return s;
}

std::string Drain(RxRing& rx) {
    std::string out;
    uint8_t b;
    while (rx.Pop(b)) out += static_cast<char>(b);
    return out;
}

// One link on the slave of a pty, cycled by hand on a fake clock.
struct CycleFixture : ::testing::Test {
    FakeClock clock;
    TapPortIo io;
    SerialLink link{clock, io};
    TSerialThread thread{link};
    test::ScriptedDialogs dialogs;
    PtyPair pty;
    bool paused = false;

    void Connect(const std::string& name) {
        OpenPort(link, dialogs, clock, name, 115200, 8, 0, 1, paused);
        ASSERT_EQ(link.Link(), kConnected);
        io.calls = 0;
    }
    void Connect() { Connect(pty.slavePath); }
};

TEST_F(CycleFixture, OfflineCyclesSleep20MsAndTouchNoPort) {
    const uint64_t t0 = clock.NowMs();
    for (int i = 0; i < 5; ++i) thread.Cycle();
    EXPECT_EQ(clock.NowMs() - t0, 100u);
    EXPECT_EQ(io.calls, 0);
    EXPECT_EQ(link.SerialHeartbeat.load(), t0 + 80);
}

TEST_F(CycleFixture, ThreeHundredWaitingBytesAreRead250Then50InOneCycle) {
    Connect();
    const std::string data = Pattern(300);
    pty.Write(data);
    ASSERT_TRUE(pty.WaitQueued(300));
    clock.Advance(7);
    thread.Cycle();
    EXPECT_EQ(io.readSizes, (std::vector<uint32_t>{250, 50}));
    EXPECT_EQ(Drain(link.Rx()), data);
    EXPECT_EQ(link.LastRxTime.load(), link.SerialHeartbeat.load());
}

// Each read takes 4 ms: the receive phase stops once it is past its 10 ms, and the cycle
// then sleeps its minimum of 10 ms.
TEST_F(CycleFixture, ReceivePhaseEndsAfterAbout10Ms) {
    Connect();
    pty.Write(Pattern(1000));
    ASSERT_TRUE(pty.WaitQueued(1000));
    io.onRead = [&] { clock.Advance(4); };
    const uint64_t t0 = clock.NowMs();
    thread.Cycle();
    EXPECT_EQ(io.readSizes.size(), 3u);
    EXPECT_EQ(link.Rx().Count(), 750);
    EXPECT_EQ(clock.NowMs() - t0, 12u + 10u);
}

TEST_F(CycleFixture, TransmitPhaseWritesTheQueueAndStampsLastTxTime) {
    Connect();
    ASSERT_TRUE(link.SendString("AT\r"));
    clock.Advance(3);
    thread.Cycle();
    EXPECT_TRUE(link.Tx().Empty());
    EXPECT_EQ(pty.Read(3), "AT\r");
    EXPECT_EQ(link.LastTxTime.load(), link.SerialHeartbeat.load());
}

TEST_F(CycleFixture, BytesQueuedOfflineWaitForTheNextConnect) {
    ASSERT_TRUE(link.SendString("hello"));
    thread.Cycle();
    EXPECT_EQ(link.Tx().Count(), 5);
    Connect();
    thread.Cycle();
    EXPECT_EQ(pty.Read(5), "hello");
}

TEST_F(CycleFixture, FullRxRingDropsTheNewestBytes) {
    Connect();
    const std::string old = Pattern(RxRing::kSize - 11);
    link.Rx().PushBlock(reinterpret_cast<const uint8_t*>(old.data()), old.size());
    pty.Write("0123456789abcdefghij");
    ASSERT_TRUE(pty.WaitQueued(20));
    thread.Cycle();
    EXPECT_EQ(link.Rx().Count(), RxRing::kSize - 1);
    EXPECT_EQ(Drain(link.Rx()), old + "0123456789");
    EXPECT_EQ(link.Link(), kConnected);
}

TEST_F(CycleFixture, ReceivedLineFeedsCountEchoLinesDownToZero) {
    Connect();
    link.EchoLinesPending.store(2);
    pty.Write("a\nb\nc\n\n");
    ASSERT_TRUE(pty.WaitQueued(7));
    thread.Cycle();
    EXPECT_EQ(link.EchoLinesPending.load(), 0);
    EXPECT_EQ(link.Rx().Count(), 7);
}

TEST_F(CycleFixture, RxBlocksGoToTheTraceSinkWhenOneIsSet) {
    struct Sink : RxBlockSink {
        void RxDump(const uint8_t* d, size_t n) override { seen.append((const char*)d, n); }
        std::string seen;
    } sink;
    Connect();
    link.RxDumpSink.store(&sink);
    pty.Write("trace me");
    ASSERT_TRUE(pty.WaitQueued(8));
    thread.Cycle();
    EXPECT_EQ(sink.seen, "trace me");
}

// The far end goes away as an unplugged USB adapter does: the tty is hung up, so the queue
// check fails with EIO, and its device node is gone. The link closes itself once and leaves
// the device-gone message; later cycles touch no port.
TEST_F(CycleFixture, FarEndVanishingEndsTheLinkWithTheDeviceGoneMessage) {
    Connect();
    pty.CloseMaster();
    ASSERT_FALSE(std::filesystem::exists(pty.slavePath));
    thread.Cycle();
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_EQ(link.PendingMessage.load(), kErrDeviceGone);
    EXPECT_EQ(link.PendingText.Load(), pty.slavePath);
    EXPECT_EQ(link.PendingArgs[0].load(), ENOENT);
    EXPECT_TRUE(link.PortName.Empty());
    EXPECT_EQ(link.BaudRate.load(), 0);
    EXPECT_EQ(link.PortHandle.load(), kInvalidPort);
    EXPECT_EQ(link.SerialOp.load(), kOpNone);
    EXPECT_EQ(link.SerialInRead.load(), 0);

    test::ScriptedDialogs shown;
    Timer4Timer(link, shown, "");
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.captions[0], "Pelmora - Error");
    EXPECT_EQ(
        shown.texts[0],
        "\r      Communications Error      \r\r      Unable to locate serial port:      \r      " +
            pty.slavePath +
            "      \r\r      If you are using a USB to serial bridge,      \r      please "
            "check that the USB cable has not      \r      been unplugged.      \r");

    const int calls = io.calls;
    for (int i = 0; i < 10; ++i) thread.Cycle();
    EXPECT_EQ(io.calls, calls);
    EXPECT_EQ(link.PendingMessage.load(), kMsgNone);
}

// Whether a failing call means the device is gone depends on the node the port was opened on,
// not on the name it was opened by: a by-id style link that vanishes while its device stays
// leaves the failing call its own code, and a link whose device vanishes is device gone.
TEST_F(CycleFixture, HangUpCountsAsDeviceGoneOnlyWhenTheDeviceNodeIsGone) {
    struct Case {
        const char* name;
        bool removeLink;
        bool closeMaster;  // the pty's node vanishes
        int injectErr;     // a hang-up error returned by the queue check instead of the call
        int32_t code;
        int arg;
    } cases[] = {
        {"link removed, device there", true, false, EIO, kErrQueueState, EIO},
        {"device there, ENXIO", false, false, ENXIO, kErrQueueState, ENXIO},
        {"device there, ENODEV", false, false, ENODEV, kErrQueueState, ENODEV},
        {"device gone behind the link", false, true, 0, kErrDeviceGone, ENOENT},
        {"device and link gone", true, true, 0, kErrDeviceGone, ENOENT},
        {"device gone, other error", false, true, EPERM, kErrQueueState, EPERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair far;
        test::TempDir dir;
        const std::string port = dir.path + "/usb-board-if00";
        std::filesystem::create_symlink(far.slavePath, port);
        TapPortIo tap;
        SerialLink l(clock, tap);
        TSerialThread th(l);
        OpenPort(l, dialogs, clock, port, 9600, 8, 0, 1, paused);
        ASSERT_EQ(l.Link(), kConnected);
        if (c.removeLink) std::filesystem::remove(port);
        if (!c.closeMaster) {
            // Still a working port without the link: no error of its own.
            th.Cycle();
            ASSERT_EQ(l.Link(), kConnected);
        }
        if (c.closeMaster) far.CloseMaster();
        if (c.injectErr) tap.inject = {{TapPortIo::Call::Queue, c.injectErr, false}};
        th.Cycle();
        EXPECT_EQ(l.Link(), kOffline);
        EXPECT_EQ(l.PendingMessage.load(), c.code);
        EXPECT_EQ(l.PendingArgs[0].load(), c.arg);
        EXPECT_EQ(l.PendingText.Load(), port);
    }
}

TEST_F(CycleFixture, EachFailingPortCallEndsTheLinkWithItsCode) {
    using C = TapPortIo::Call;
    struct Case {
        C call;
        int err;
        bool fault;
        int32_t code;
    } cases[] = {
        {C::Queue, EIO, false, kErrQueueState}, {C::Queue, 0, true, kFaultQueueState},
        {C::Read, EIO, false, kErrRead},        {C::Read, 0, true, kFaultRead},
        {C::Write, EPIPE, false, kErrWrite},    {C::Write, 0, true, kFaultWrite},
        {C::Probe, 0, true, kFaultDeviceCheck},
    };
    for (const Case& c : cases) {
        PtyPair far;
        TapPortIo tap;
        SerialLink l(clock, tap);
        TSerialThread th(l);
        OpenPort(l, dialogs, clock, far.slavePath, 9600, 8, 0, 1, paused);
        ASSERT_EQ(l.Link(), kConnected);
        far.Write("x");
        ASSERT_TRUE(far.WaitQueued(1));
        ASSERT_TRUE(l.SendString("y"));
        l.DeviceChanged.store(1);
        tap.inject = {{c.call, c.err, c.fault}};
        th.Cycle();
        EXPECT_EQ(l.Link(), kOffline) << c.code;
        EXPECT_EQ(l.PendingMessage.load(), c.code);
        EXPECT_EQ(l.PendingArgs[0].load(), c.code == kFaultDeviceCheck ? ENOENT : c.err);
        EXPECT_EQ(l.PendingText.Load(), far.slavePath);
        EXPECT_EQ(l.PortHandle.load(), kInvalidPort);
        EXPECT_EQ(l.SerialOp.load(), kOpNone);
    }
}

// A port given by a link in a watched folder: removing the link is a vanished device.
TEST_F(CycleFixture, VanishedDeviceNodeEndsTheLinkWith37) {
    test::TempDir dir;
    const std::string port = dir.path + "/board";
    std::filesystem::create_symlink(pty.slavePath, port);
    DeviceWatch watch(link.DeviceChanged, {});  // only the link's folder: no other device noise
    ASSERT_TRUE(watch.Ok());
    watch.WatchFolderOf(port);
    Connect(port);

    // A device change that leaves our port in place changes nothing.
    std::ofstream(dir.path + "/other") << "";
    ASSERT_TRUE(test::Eventually([&] { return link.DeviceChanged.load() == 1; }));
    thread.Cycle();
    EXPECT_EQ(link.Link(), kConnected);
    EXPECT_EQ(link.DeviceChanged.load(), 0);

    std::filesystem::remove(port);
    ASSERT_TRUE(test::Eventually([&] { return link.DeviceChanged.load() == 1; }));
    thread.Cycle();
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_EQ(link.PendingMessage.load(), kErrDeviceGone);
    EXPECT_EQ(link.PendingArgs[0].load(), 2);
    EXPECT_EQ(link.PendingText.Load(), port);
    EXPECT_EQ(link.SerialInDevCheck.load(), 0);
}

// A connected link whose cycles sleep on the waiting clock: how the sleep ends.
struct WakeFixture : ::testing::Test {
    test::WaitingClock clock;
    TapPortIo io;
    SerialLink link{clock, io};
    TSerialThread thread{link};
    test::ScriptedDialogs dialogs;
    PtyPair pty;
    bool paused = false;

    void SetUp() override {
        OpenPort(link, dialogs, clock, pty.slavePath, 115200, 8, 0, 1, paused);
        ASSERT_EQ(link.Link(), kConnected);
    }
    // Bytes from the far end at time t, in the slave's queue when the thread looks.
    void FarEndSendsAt(uint64_t t, const std::string& s) {
        clock.At(t, [this, s] {
            pty.Write(s);
            ASSERT_TRUE(pty.WaitQueued(uint32_t(s.size())));
        });
    }
    uint64_t TimedCycle() {
        const uint64_t t0 = clock.NowMs();
        thread.Cycle();
        return clock.NowMs() - t0;
    }
};

TEST_F(WakeFixture, WithNothingToDoACycleSleepsTheFullPeriod) {
    EXPECT_EQ(TimedCycle(), 20u);
    EXPECT_EQ(TimedCycle(), 20u);
    EXPECT_FALSE(link.RxWake.Take());
}

TEST_F(WakeFixture, QueuedBytesEndTheSleepAndGoOutAtOnce) {
    const uint64_t t0 = clock.NowMs();
    clock.At(t0 + 5, [this] { ASSERT_TRUE(link.SendString("k")); });
    EXPECT_EQ(TimedCycle(), 5u);
    thread.Cycle();
    EXPECT_EQ(pty.Read(1), "k");
    EXPECT_EQ(link.LastTxTime.load(), t0 + 5);
}

// The answer is read the moment it arrives, and the main thread is woken for it.
TEST_F(WakeFixture, BytesAtThePortEndTheSleepAndWakeTheMainThread) {
    const uint64_t t0 = clock.NowMs();
    FarEndSendsAt(t0 + 7, "\x06");
    EXPECT_EQ(TimedCycle(), 7u);
    EXPECT_FALSE(link.RxWake.Take());
    thread.Cycle();
    EXPECT_EQ(Drain(link.Rx()), "\x06");
    EXPECT_EQ(link.LastRxTime.load(), t0 + 7);
    EXPECT_TRUE(link.RxWake.Take());
}

// Bytes trickling in wake the thread at most once a millisecond: the wait that the port ends
// in the cycle's own millisecond holds on to the next.
TEST_F(WakeFixture, APortReadyAgainInTheCyclesOwnMillisecondWaitsForTheNext) {
    const uint64_t t0 = clock.NowMs();
    FarEndSendsAt(t0, "a");
    EXPECT_EQ(TimedCycle(), 1u);
    EXPECT_EQ(Drain(link.Rx()), "");
    EXPECT_EQ(TimedCycle(), 20u);  // read at once, then nothing more
    EXPECT_EQ(Drain(link.Rx()), "a");
}

// Under a flood the line gets its 10 ms to fill the next batch, whatever waits at the port;
// only bytes to send cut that short.
TEST_F(WakeFixture, AFloodSleepIgnoresThePortButNotQueuedBytes) {
    pty.Write(Pattern(1000));
    ASSERT_TRUE(pty.WaitQueued(1000));
    io.onRead = [&] { clock.SleepMs(4); };
    EXPECT_EQ(TimedCycle(), 12u + 10u);
    io.onRead = [&] { clock.SleepMs(11); };
    const uint64_t t1 = clock.NowMs();
    clock.At(t1 + 11 + 3, [this] { ASSERT_TRUE(link.SendString("x")); });
    EXPECT_EQ(TimedCycle(), 11u + 3u);
    io.onRead = nullptr;
    thread.Cycle();
    EXPECT_EQ(pty.Read(1), "x");

    // A whole read's worth in one phase is a flood too, however quick: the thread does not
    // outrun the pump on a fast line.
    Drain(link.Rx());
    pty.Write(Pattern(300));
    ASSERT_TRUE(pty.WaitQueued(300));
    FarEndSendsAt(clock.NowMs() + 3, "y");
    EXPECT_EQ(TimedCycle(), 20u);
    EXPECT_EQ(link.Rx().Count(), 300);
}

// A pty whose far end has gone ends the link: its queue check fails.
TEST_F(WakeFixture, APtyWhoseFarEndClosedEndsTheLink) {
    pty.CloseMaster();
    uint64_t slept = 0;
    for (int i = 0; i < 5; ++i) slept += TimedCycle();
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_GE(slept, 4 * 20u);
}

// A port that polls ready for good with nothing to read (a hung-up descriptor whose queue
// check still answers 0) must not keep the thread awake: after the one wake-up that finds
// nothing, cycles sleep in full; the next port is watched again from its first cycle.
TEST_F(WakeFixture, APortReadyForGoodWithNothingToReadDoesNotSpin) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[1]);
    close(link.PortHandle.exchange(p[0]));
    TimedCycle();
    uint64_t slept = 0;
    for (int i = 0; i < 10; ++i) slept += TimedCycle();
    EXPECT_EQ(slept, 200u);
    EXPECT_EQ(link.Link(), kConnected);

    link.ClosePort();
    thread.Cycle();
    PtyPair next;
    OpenPort(link, dialogs, clock, next.slavePath, 115200, 8, 0, 1, paused);
    ASSERT_EQ(link.Link(), kConnected);
    clock.At(clock.NowMs() + 7, [&next] {
        next.Write("\x06");
        ASSERT_TRUE(next.WaitQueued(1));
    });
    EXPECT_EQ(TimedCycle(), 7u);
    thread.Cycle();
    EXPECT_EQ(Drain(link.Rx()), "\x06");
}

// The real thread on the real clock, connected to a pty.
class SerialThreadLive : public ::testing::Test, protected test::LiveLink {
  protected:
    void SetUp() override { ASSERT_TRUE(Connect(38400)); }
};

TEST_F(SerialThreadLive, BytesTravelBothWays) {
    const std::string in = Pattern(5000, 3);
    pty.Write(in);
    std::string got;
    ASSERT_TRUE(test::Eventually([&] {
        got += Drain(link.Rx());
        return got.size() >= in.size();
    }));
    EXPECT_EQ(got, in);

    std::string out;
    for (int i = 0; i < 4; ++i) {
        const std::string s = Pattern(255, i);
        ASSERT_TRUE(link.SendString(s));
        out += s;
    }
    EXPECT_EQ(pty.Read(out.size()), out);
    link.ClosePort();
    thread.Stop();
}

// The far end streams over two rings' worth while the test drains the ring as the pump would:
// every byte the thread writes into the ring arrives once, in order, across the wraps. A full
// ring drops the newest bytes by design, so the far end keeps no more than a ring's worth
// beyond what the test has taken: a starved reader then slows the stream instead of losing
// bytes. The wait ends when nothing has arrived for a long while, so a lost byte fails the
// test instead of leaving it waiting, and mere slowness does not.
TEST_F(SerialThreadLive, StreamedBytesReachTheRingOnceInOrder) {
    constexpr size_t kTotal = 2 * size_t(RxRing::kSize) + 4099;
    constexpr size_t kWindow = RxRing::kSize - 1;  // what the ring holds
    auto expected = [](size_t i) { return uint8_t((i * 7) ^ (i >> 8)); };
    std::atomic<bool> stop{false};
    std::atomic<size_t> taken{0};
    std::thread farEnd([&] {
        fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
        uint8_t block[4096];
        size_t sent = 0;
        while (sent < kTotal && !stop.load()) {
            const size_t t = taken.load();
            const size_t room = kWindow - std::min(kWindow, sent > t ? sent - t : 0);
            if (room == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const size_t n = std::min({sizeof block, kTotal - sent, room});
            for (size_t i = 0; i < n; ++i) block[i] = expected(sent + i);
            pollfd p{pty.master, POLLOUT, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t w = write(pty.master, block, n);
            if (w > 0) sent += size_t(w);
        }
    });

    constexpr auto kStalled = std::chrono::seconds(10);
    auto lastByte = std::chrono::steady_clock::now();
    size_t got = 0, firstWrong = kTotal;
    uint8_t b;
    while (got < kTotal) {
        if (!link.Rx().Pop(b)) {
            if (std::chrono::steady_clock::now() - lastByte > kStalled) break;
            std::this_thread::yield();
            continue;
        }
        if (b != expected(got) && firstWrong == kTotal) firstWrong = got;
        taken.store(++got);
        lastByte = std::chrono::steady_clock::now();
    }
    stop.store(true);
    farEnd.join();
    EXPECT_EQ(got, kTotal);
    EXPECT_EQ(firstWrong, kTotal);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(link.Rx().Empty());  // and nothing twice
    link.ClosePort();
    thread.Stop();
}

// A far end that takes nothing fills the pty until the thread's write must wait; closing the
// link then frees the thread at once, with no message, instead of leaving it stuck for good.
TEST_F(SerialThreadLive, ClosingWhileTheFarEndTakesNothingFreesTheThread) {
    const std::string s = Pattern(200, 1);
    while (link.SendString(s)) {
    }
    ASSERT_TRUE(test::Eventually([&] { return link.SerialOp.load() == kOpWrite; }));

    const auto start = std::chrono::steady_clock::now();
    link.ClosePort();
    thread.Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(link.PendingMessage.load(), kMsgNone);
    EXPECT_EQ(link.SerialOp.load(), kOpNone);
}

}  // namespace
}  // namespace pelmora
