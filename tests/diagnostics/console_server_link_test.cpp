#include "diagnostics/console_server_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/console_block.h"
#include "support/console_fakes.h"
#include "support/fake_clock.h"
#include "support/recording_dialogs.h"

namespace pelmora {
namespace {

using test::CountingRandom;
using test::FakeMemory;
using test::FakeProcess;
using test::FixedTime;
using test::HeapBlock;
using test::RecordingMessages;

// Waits up to five seconds for a condition that another thread makes true.
template <typename F>
bool Eventually(F condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

struct LinkFixture : ::testing::Test {
    SteadyClock clock;
    RecordingDialogs dialogs;
    RecordingMessages messages;
    FakeMemory memory;
    FakeProcess process;
    CountingRandom random;
    FixedTime time;
    DiagTrace trace{time};
    ConsoleServerLink link{trace, clock, dialogs, {memory, process, random, time, messages}};
};

TEST_F(LinkFixture, FirstTracePickMakesTheNamedBlockAndOneServerOnIt) {
    EXPECT_EQ(link.InfoLines(), "\r      No Console Server Found      \r");
    memory.block.PokeIndex(65536, 1234);  // whatever the memory held before
    memory.block.PokeIndex(65540, 99);
    link.SelectMode(2);
    EXPECT_EQ(link.ConsoleRingName, "0102030405060708");
    ASSERT_EQ(memory.names, std::vector<std::string>{"0102030405060708"});
    EXPECT_EQ(memory.sizes[0], 65544u);
    EXPECT_EQ(memory.block.Ring().WriteIndex(), 0);
    EXPECT_EQ(memory.block.Ring().ReadIndex(), 0);
    EXPECT_EQ(link.DiagMode(), 2);
    ASSERT_TRUE(Eventually([&] { return link.ServerRunning(); }));
    EXPECT_EQ(process.names, std::vector<std::string>{"0102030405060708"});
    EXPECT_EQ(link.InfoLines(),
              "\r      Console Server is Running      \r      id = 0102030405060708      \r");

    // While it runs, picks only change the mode: no second block, no second server.
    link.SelectMode(1);
    EXPECT_EQ(link.DiagMode(), 1);
    link.SelectMode(0);
    EXPECT_EQ(link.DiagMode(), 0);
    link.SelectMode(2);
    link.SelectMode(5);  // not a menu item
    EXPECT_EQ(link.DiagMode(), 2);
    EXPECT_FALSE(link.Watcher()->ServerStartRequest.load());
    EXPECT_EQ(memory.names.size(), 1u);
    EXPECT_EQ(process.Runs(), 1);

    // The console is closed: tracing stops without a message, the unread text goes soon after.
    trace.ConsoleWrite("unread");
    process.End(0);
    ASSERT_TRUE(Eventually([&] { return !link.ServerRunning() && link.DiagMode() == 0; }));
    ASSERT_TRUE(Eventually([&] { return memory.block.Pending() == 0; }));
    EXPECT_EQ(messages.Log(), "");
    EXPECT_EQ(link.InfoLines(), "\r      No Console Server Found      \r");

    // A new pick starts a new server on the same block.
    link.SelectMode(1);
    ASSERT_TRUE(Eventually([&] { return process.Runs() == 2; }));
    EXPECT_EQ(process.names[1], "0102030405060708");
    EXPECT_EQ(memory.names.size(), 1u);
    EXPECT_EQ(link.DiagMode(), 1);
}

TEST_F(LinkFixture, AFailedBlockKeepsItsDigitsAndTheNextAttemptAddsSixteenMore) {
    const struct {
        SharedMemory::Failure fail;
        const char* message;
    } cases[] = {
        {SharedMemory::Failure::Create, "Client Failure at: OpenFileMapping\n"},
        {SharedMemory::Failure::Map, "Client Failure at: MapViewOfFile\n"},
    };
    std::string name;
    for (const auto& c : cases) {
        memory.fail = c.fail;
        dialogs.log.clear();
        link.SelectMode(1);
        name += link.ConsoleRingName.substr(name.size());
        EXPECT_EQ(dialogs.log, c.message);
        EXPECT_EQ(link.DiagMode(), 0);
        EXPECT_FALSE(link.RingCreated());
        EXPECT_FALSE(trace.Attached());
    }
    EXPECT_EQ(name, "0102030405060708090A0B0C0D0E0F10");
    memory.fail = SharedMemory::Failure::None;
    link.SelectMode(1);
    EXPECT_EQ(link.ConsoleRingName,
              "0102030405060708090A0B0C0D0E0F10"
              "1112131415161718");
    EXPECT_EQ(memory.names.back(), link.ConsoleRingName);
    EXPECT_TRUE(link.RingCreated());
    ASSERT_TRUE(Eventually([&] { return process.Runs() == 1; }));
    EXPECT_EQ(process.names[0], link.ConsoleRingName);
}

// The program's one argument is the server's ring only in the form the terminal makes; any
// other is a port (or a mistake) and must never start a server.
TEST(ConsoleRingNameRule, OnlyUpperCaseHexInWholeSixteens) {
    const struct {
        const char* name;
        bool ring;
    } cases[] = {
        {"0123456789ABCDEF", true},
        {"0123456789ABCDEF0123456789ABCDEF", true},
        {"FFFFFFFFFFFFFFFF0000000000000000AAAAAAAAAAAAAAAA", true},
        {"", false},
        {"0123456789ABCDE", false},                  // 15 digits
        {"0123456789ABCDEF0", false},                // 17
        {"0123456789ABCDEF0123456789ABCDE", false},  // 31
        {"0123456789abcdef", false},                 // lower case
        {"0123456789ABCDEG", false},
        {"/dev/ttyUSB0", false},
        {"ttyUSB0", false},
        {"--help", false},
        {"0123456789ABCDE ", false},
        {"PelmoraTest12345", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsConsoleRingName(c.name), c.ring) << '"' << c.name << '"';
    EXPECT_FALSE(IsConsoleRingName(std::string_view("0123456789ABCDE\0", 16)));
}

// Every name the terminal makes, after any number of failed attempts, passes the rule: the
// server it starts must be taken for a server.
TEST_F(LinkFixture, EveryRingNameTheTerminalMakesPassesTheRule) {
    random.next = 0xF0;  // letters and digits, wrapping past FF
    memory.fail = SharedMemory::Failure::Create;
    for (int attempt = 0; attempt < 3; ++attempt) {
        link.SelectMode(1);
        EXPECT_TRUE(IsConsoleRingName(link.ConsoleRingName)) << link.ConsoleRingName;
    }
    memory.fail = SharedMemory::Failure::None;
    link.SelectMode(2);
    EXPECT_EQ(link.ConsoleRingName.size(), 64u);
    EXPECT_TRUE(IsConsoleRingName(link.ConsoleRingName));
    ASSERT_TRUE(Eventually([&] { return process.Runs() == 1; }));
    EXPECT_TRUE(IsConsoleRingName(process.names[0]));
}

TEST_F(LinkFixture, EndingTheTerminalLeavesARunningServerAndStopsTracing) {
    DiagTrace own(time);
    {
        ConsoleServerLink ending(own, clock, dialogs, {memory, process, random, time, messages});
        ending.SelectMode(1);
        ASSERT_TRUE(Eventually([&] { return ending.ServerRunning(); }));
        EXPECT_EQ(memory.namesRemoved, 0);
    }  // must not wait for the server to end
    EXPECT_FALSE(process.exitCode.has_value());
    EXPECT_EQ(own.DiagMode.load(), 0);
    EXPECT_FALSE(own.Attached());
    // Its block's name goes with it, even when the memory itself is never destroyed.
    EXPECT_EQ(memory.namesRemoved, 1);
    EXPECT_EQ(messages.Log(), "");
}

// The watcher's passes one by one, on a fake clock.
struct WatcherFixture : ::testing::Test {
    struct InstantProcess final : ServerProcess {
        int Run(const std::string&, const std::atomic<bool>&) override { return code; }
        int code = 0;
    };
    WatcherFixture() { trace.Attach(block.Bytes()); }
    FakeClock clock;
    HeapBlock block;
    FixedTime time;
    DiagTrace trace{time};
    InstantProcess process;
    RecordingMessages messages;
    TRunServerThread watcher{trace, process, messages, clock, "NAME"};
};

TEST_F(WatcherFixture, ExitCodesOfFailedStartsAreReportedAndEveryEndSwitchesTracingOff) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {1, "Server Failure at: OpenFileMapping\n"},
        {2, "Server Failure at: MapViewOfFile\n"},
        {3, "Server Failure at: AllocConsole\n"},
        {ServerProcess::kLaunchFailed, "Exception Raised Launching Server\n"},
        {0, ""},
        {4, ""},
        {128 + 15, ""},
    };
    for (const auto& c : cases) {
        messages.log.clear();
        process.code = c.code;
        trace.DiagMode = 2;
        watcher.ServerStartRequest = true;
        watcher.Pass();
        EXPECT_EQ(messages.log, c.message) << c.code;
        EXPECT_EQ(trace.DiagMode.load(), 0) << c.code;
        EXPECT_FALSE(watcher.ServerRunning.load());
        EXPECT_FALSE(watcher.ServerStartRequest.load());
        EXPECT_EQ(watcher.RingFlushCountdown.load(), 5);
    }
}

TEST_F(WatcherFixture, UnreadTextIsDroppedOnTheFourthPassAfterTheServerEnded) {
    watcher.ServerStartRequest = true;
    watcher.Pass();  // the server runs and ends at once
    trace.ConsoleWrite("late text");
    const uint64_t ended = clock.NowMs();
    for (int pass = 1; pass <= 3; ++pass) {
        watcher.Pass();
        EXPECT_EQ(block.Pending(), 9) << "pass " << pass;
    }
    EXPECT_EQ(clock.NowMs() - ended, 150u) << "three idle sleeps of 50 ms before the flush";
    watcher.Pass();
    EXPECT_EQ(block.Pending(), 0);
    // Later passes leave new text alone.
    trace.ConsoleWrite("new");
    for (int pass = 0; pass < 10; ++pass) watcher.Pass();
    EXPECT_EQ(block.Pending(), 3);
}

}  // namespace
}  // namespace pelmora
