#include "serial/connect_command.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>

#include <filesystem>

#include "serial/deferred_messages.h"
#include "serial/device_watch.h"
#include "serial/serial_thread.h"
#include "support/fake_clock.h"
#include "support/pty_fixture.h"

namespace pelmora {
namespace {

struct FakeRunner : ConnectDialogRunner {
    bool ShowConnectDialog(ConnectDialogValues& v) override {
        seen = v;
        ++shown;
        dialogOpenWhileShown = dialogOpen && *dialogOpen;
        if (whileShown) whileShown();
        if (fail) throw std::runtime_error("no window");
        if (answer) v = *answer;
        return confirm;
    }
    ConnectDialogValues seen;
    std::optional<ConnectDialogValues> answer;
    bool confirm = true, fail = false, dialogOpenWhileShown = false;
    bool* dialogOpen = nullptr;
    int shown = 0;
    std::function<void()> whileShown;  // the window's timers ticking under the dialog
};

struct ConnectFixture : ::testing::Test {
    FakeClock clock;
    test::TapPortIo io;
    SerialLink link{clock, io};
    test::ScriptedDialogs dialogs;
    FakeRunner runner;
    bool paused = true, dialogOpen = false;
    ConnectCommands cmd{link, dialogs, clock, runner, paused, dialogOpen};
    test::PtyPair pty;
    void SetUp() override { runner.dialogOpen = &dialogOpen; }
};

TEST_F(ConnectFixture, StuckThreadRefusesWithTheBusyMessage) {
    link.SerialOp.store(kOpWrite);
    link.SerialInWrite.store(1);
    clock.Advance(301);
    cmd.Connect(true);
    EXPECT_EQ(runner.shown, 0);
    EXPECT_EQ(link.PendingMessage.load(), kMsgSerialBusy);
    test::ScriptedDialogs shown;
    Timer4Timer(link, shown, "");
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_NE(shown.texts[0].find("(Serial Transmit) is Busy"), std::string::npos);
    EXPECT_NE(shown.texts[0].find("Waiting on function:  Write Data"), std::string::npos);
}

// The thread may stamp a heartbeat just after the command read the clock.
TEST_F(ConnectFixture, HeartbeatNewerThanTheClockIsNotStuck) {
    link.SerialHeartbeat.store(clock.NowMs() + 1);
    runner.confirm = false;
    cmd.Connect(true);
    EXPECT_EQ(runner.shown, 1);
    EXPECT_EQ(link.PendingMessage.load(), kMsgNone);
}

TEST_F(ConnectFixture, ConfirmedDialogOpensWithItsFrameAndRaisesDtr) {
    runner.answer = ConnectDialogValues{pty.slavePath, 57600, "7-E-2"};
    cmd.Connect(true);
    EXPECT_EQ(runner.shown, 1);
    EXPECT_TRUE(runner.dialogOpenWhileShown);
    EXPECT_FALSE(dialogOpen);
    EXPECT_EQ(runner.seen.DialogPort, "");  // nothing remembered yet: defaults
    EXPECT_EQ(runner.seen.DialogBaud, 0);
    EXPECT_EQ(runner.seen.DialogFrame, "8-N-1");
    ASSERT_EQ(link.Link(), kConnected);
    EXPECT_FALSE(paused);
    EXPECT_EQ(link.SavedPort, pty.slavePath);
    EXPECT_EQ(link.SavedBaud, 57600);
    EXPECT_EQ(link.SavedFrame, "7-E-2");
    EXPECT_TRUE(dialogs.texts.empty());  // the pty's DTR failure is ignored
    termios t;
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B57600));

    cmd.Disconnect();
    EXPECT_EQ(link.Link(), kOffline);
}

TEST_F(ConnectFixture, RememberedSettingsGoIntoTheDialog) {
    link.SavedPort = "ttyUSB3";
    link.SavedBaud = 115200;
    link.SavedFrame = "7-E-1";
    runner.confirm = false;
    cmd.Connect(true);
    EXPECT_EQ(runner.seen.DialogPort, "ttyUSB3");
    EXPECT_EQ(runner.seen.DialogBaud, 115200);
    EXPECT_EQ(runner.seen.DialogFrame, "7-E-1");
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_EQ(io.calls, 0);

    link.SavedFrame = "8N1";  // damaged configuration
    cmd.Connect(true);
    EXPECT_EQ(runner.seen.DialogFrame, "8-N-1");
}

TEST_F(ConnectFixture, QuickReconnectSkipsTheDialogAndForgetsOnFailure) {
    link.SavedPort = pty.slavePath;
    link.SavedBaud = 9600;
    link.SavedFrame = "8-N-2";
    cmd.Connect(false);
    EXPECT_EQ(runner.shown, 0);
    ASSERT_EQ(link.Link(), kConnected);
    EXPECT_EQ(link.SavedPort, pty.slavePath);  // restored by the successful open
    link.ClosePort();
    link.SerialHeartbeat.store(clock.NowMs());  // no thread here: keep it looking alive

    link.SavedPort = "ttyPelmoraGone";
    cmd.Connect(false);
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_EQ(dialogs.texts.size(), 1u);
    EXPECT_TRUE(link.SavedPort.empty());
    EXPECT_EQ(link.SavedBaud, 0);
    EXPECT_EQ(link.SavedFrame, "8-N-1");

    runner.confirm = false;
    cmd.Connect(false);  // nothing remembered: the dialog comes up with defaults
    EXPECT_EQ(runner.shown, 1);
    EXPECT_EQ(runner.seen.DialogPort, "");
}

TEST_F(ConnectFixture, ADialogThatFailsToShowOpensNothing) {
    runner.fail = true;
    cmd.Connect(true);
    EXPECT_FALSE(dialogOpen);
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_EQ(io.calls, 0);
}

// The port given at start: the dialog's confirmed path, with the remembered baud rate and
// frame where none is given, the dialog's defaults where nothing is remembered.
TEST_F(ConnectFixture, APortGivenAtStartConnectsAsAConfirmedDialogWould) {
    const struct {
        int32_t savedBaud;
        const char* savedFrame;
        int32_t baud;
        const char* frame;
        speed_t speed;
        bool twoStops;
        const char* frameOpened;  // a pty keeps no parity or size: the frame opened with
    } cases[] = {
        {0, "8-N-1", 0, "", B38400, false, "8-N-1"},
        {9600, "7-E-1", 0, "", B9600, false, "7-E-1"},
        {9600, "7-E-1", 115200, "8-N-2", B115200, true, "8-N-2"},
        {0, "8-N-1", 0, "8-O-1", B38400, false, "8-O-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        link.SavedPort = c.savedBaud ? "ttyUSB7" : "";
        link.SavedBaud = c.savedBaud;
        link.SavedFrame = c.savedFrame;
        io.escapes.clear();
        cmd.ConnectTo(pty.slavePath, c.baud, c.frame);
        EXPECT_EQ(runner.shown, 0);
        ASSERT_EQ(link.Link(), kConnected);
        termios t;
        ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
        // Remembered for the next run, as after a dialog's connect.
        EXPECT_EQ(link.SavedPort, pty.slavePath);
        EXPECT_EQ(link.SavedFrame, c.frameOpened);
        ASSERT_FALSE(io.escapes.empty());
        EXPECT_EQ(io.escapes.back().function, EscapeFunction::SetDtr);
        cmd.Disconnect();
        link.SerialHeartbeat.store(clock.NowMs());  // no thread here: keep it looking alive
    }
    // A port that cannot be opened says so exactly as a dialog's connect does.
    link.SavedPort = pty.slavePath;
    link.SavedBaud = 9600;
    cmd.ConnectTo("ttyPelmoraGone", 0, "");
    EXPECT_EQ(link.Link(), kOffline);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.captions[0], "Pelmora - Error");
    EXPECT_NE(dialogs.texts[0].find("CreateFile failed"), std::string::npos);
    EXPECT_NE(dialogs.texts[0].find("CommPort = ttyPelmoraGone"), std::string::npos);
    EXPECT_EQ(link.SavedPort, pty.slavePath);  // a failed open changes nothing
}

// The dialog offers a typed port again only when it was typed: a listed port that has gone
// is not offered (the dialog falls back to the first listed one).
TEST_F(ConnectFixture, ATypedAndConnectedPortIsOfferedToTheNextDialog) {
    const struct {
        std::string port;
        bool typed;
    } cases[] = {{pty.slavePath, true}, {pty.slavePath, false}};
    for (const auto& c : cases) {
        ConnectDialogValues answer{c.port, 9600, "8-N-1"};
        answer.DialogPortTyped = c.typed;
        runner.answer = answer;
        runner.confirm = true;
        cmd.Connect(true);
        ASSERT_EQ(link.Link(), kConnected);
        cmd.Disconnect();
        link.SerialHeartbeat.store(clock.NowMs());
        runner.answer.reset();
        runner.confirm = false;
        cmd.Connect(true);
        EXPECT_EQ(runner.seen.DialogPort, c.port);
        // A path is never listed, so it was typed whatever the dialog said.
        EXPECT_TRUE(runner.seen.DialogPortTyped);
    }
    // A short name remembered by a configuration may be a listed port that has gone.
    link.SavedPort = "ttyPelmora9";
    link.SavedBaud = 9600;
    cmd.Connect(true);
    EXPECT_EQ(runner.seen.DialogPort, "ttyPelmora9");
    EXPECT_FALSE(runner.seen.DialogPortTyped);
    cmd.ConnectTo(pty.slavePath, 0, "");  // given at start: typed by the user
    cmd.Disconnect();
    link.SerialHeartbeat.store(clock.NowMs());
    cmd.Connect(true);
    EXPECT_TRUE(runner.seen.DialogPortTyped);
}

// A port given by a link in a folder of its own, watched as the program watches one: the
// link removed is the device unplugged, the link made again (to a new pty) its return.
struct ReplugFixture : ConnectFixture {
    test::TempDir dir;
    std::string port = dir.path + "/board";
    DeviceWatch watch{link.DeviceChanged, {}};
    TSerialThread thread{link};

    void SetUp() override {
        ConnectFixture::SetUp();
        ASSERT_TRUE(watch.Ok());
        cmd.SetDeviceWatch(&watch);
        watch.WatchFolderOf(port);
        Plug(pty.slavePath);
        cmd.ConnectTo(port, 57600, "8-N-2");
        ASSERT_EQ(link.Link(), kConnected);
        ASSERT_TRUE(test::Eventually([&] { return watch.NodesChanged.exchange(0) == 0; }));
    }
    void Plug(const std::string& target) {
        watch.NodesChanged.store(0);
        std::filesystem::create_symlink(target, port);
        ASSERT_TRUE(test::Eventually([&] { return watch.NodesChanged.load() == 1; }));
    }
    // The serial thread's device check finds the node gone: message 37.
    void Unplug() {
        link.DeviceChanged.store(0);
        watch.NodesChanged.store(0);
        std::filesystem::remove(port);
        ASSERT_TRUE(test::Eventually(
            [&] { return link.DeviceChanged.load() == 1 && watch.NodesChanged.load() == 1; }));
        thread.Cycle();
        ASSERT_EQ(link.Link(), kOffline);
        ASSERT_EQ(link.PendingMessage.load(), kErrDeviceGone);
    }
};

TEST_F(ReplugFixture, ALostPortIsConnectedAgainWhenItComesBackWithTheSameSettings) {
    Unplug();
    const int32_t noArgs[4] = {};
    const std::string goneText =
        std::string(kSerialErrorCaption) + ": " +
        DeferredMessageText(kErrDeviceGone, link.PendingText.Load(), noArgs, "");
    cmd.ReconnectStep();  // tried once at once: the port may be back already
    EXPECT_TRUE(cmd.WaitingForPort());
    EXPECT_EQ(link.Link(), kOffline);
    const int calls = io.calls;
    for (int i = 0; i < 5; ++i) cmd.ReconnectStep();
    EXPECT_EQ(io.calls, calls);  // nothing is tried until a node changes

    // Back but not openable yet (a dangling link, as a node without its permissions): tried
    // quietly, and the wait goes on.
    Plug(dir.path + "/nothing-here");
    cmd.ReconnectStep();
    EXPECT_GT(io.calls, calls);
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_TRUE(cmd.WaitingForPort());
    EXPECT_TRUE(dialogs.texts.empty());
    std::filesystem::remove(port);

    test::PtyPair board;
    Plug(board.slavePath);
    io.escapes.clear();
    cmd.ReconnectStep();
    ASSERT_EQ(link.Link(), kConnected);
    EXPECT_FALSE(cmd.WaitingForPort());
    EXPECT_EQ(link.PortName.Load(), port);
    termios t;
    ASSERT_EQ(tcgetattr(board.slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B57600));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_EQ(link.SavedFrame, "8-N-2");
    ASSERT_FALSE(io.escapes.empty());
    EXPECT_EQ(io.escapes.back().function, EscapeFunction::SetDtr);
    EXPECT_TRUE(dialogs.texts.empty());
    // The message about the loss is closed if it is up, and dropped if it is not up yet.
    EXPECT_EQ(dialogs.closed, std::vector<std::string>{goneText});
    EXPECT_EQ(Timer4Timer(link, dialogs, ""), kMsgNone);
    EXPECT_TRUE(dialogs.texts.empty());
    cmd.ReconnectStep();
    EXPECT_EQ(link.Link(), kConnected);
}

// A port back but held by another program is tried again a few times: its release changes
// nothing that the watch sees. The retries end after ten seconds without a change.
TEST_F(ReplugFixture, APortBackButHeldIsTriedAgainForAWhile) {
    for (const bool releasedInTime : {true, false}) {
        SCOPED_TRACE(releasedInTime ? "released after 3 s" : "held for good");
        if (link.Link() != kConnected) {
            std::filesystem::remove(port);
            Plug(pty.slavePath);
            cmd.ConnectTo(port, 57600, "8-N-2");
            ASSERT_EQ(link.Link(), kConnected);
        }
        Unplug();
        cmd.ReconnectStep();
        test::PtyPair board;
        const int holder = open(board.slavePath.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, LOCK_EX), 0);
        Plug(board.slavePath);
        cmd.ReconnectStep();
        ASSERT_EQ(link.Link(), kOffline);
        for (int s = 1; s <= 3; ++s) {
            clock.Advance(999);
            cmd.ReconnectStep();  // not due yet
            clock.Advance(1);
            cmd.ReconnectStep();
            EXPECT_EQ(link.Link(), kOffline);
        }
        if (!releasedInTime) {
            for (int s = 4; s <= 10; ++s) {
                clock.Advance(1000);
                cmd.ReconnectStep();
            }
            const int calls = io.calls;
            clock.Advance(60000);
            cmd.ReconnectStep();
            EXPECT_EQ(io.calls, calls);  // given up until the next change
        }
        close(holder);
        clock.Advance(1000);
        cmd.ReconnectStep();
        EXPECT_EQ(link.Link(), releasedInTime ? kConnected : kOffline);
        EXPECT_EQ(cmd.WaitingForPort(), !releasedInTime);
        EXPECT_TRUE(dialogs.texts.empty());
    }
}

// A /dev/serial/by-id link goes with its folder when the last device in it goes: the wait
// watches the folder above until the link's own folder is back, then the link's.
TEST_F(ConnectFixture, APortWhoseFolderWentAwayIsFoundWhenFolderAndLinkComeBack) {
    test::TempDir dir;
    const std::string folder = dir.path + "/serial/by-id";
    const std::string port = folder + "/usb-board";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(pty.slavePath, port);
    DeviceWatch watch(link.DeviceChanged, {});
    TSerialThread thread(link);
    cmd.SetDeviceWatch(&watch);
    cmd.ConnectTo(port, 115200, "8-N-1");
    ASSERT_EQ(link.Link(), kConnected);

    std::filesystem::remove_all(dir.path + "/serial");
    ASSERT_TRUE(test::Eventually([&] { return link.DeviceChanged.load() == 1; }));
    thread.Cycle();
    ASSERT_EQ(link.PendingMessage.load(), kErrDeviceGone);
    cmd.ReconnectStep();
    ASSERT_TRUE(cmd.WaitingForPort());

    // Each step as udev takes it, each seen only through the watch of the folder above it.
    watch.NodesChanged.store(0);
    std::filesystem::create_directory(dir.path + "/serial");
    ASSERT_TRUE(test::Eventually([&] { return watch.NodesChanged.load() == 1; }));
    cmd.ReconnectStep();
    watch.NodesChanged.store(0);
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(test::Eventually([&] { return watch.NodesChanged.load() == 1; }));
    cmd.ReconnectStep();
    EXPECT_EQ(link.Link(), kOffline);
    watch.NodesChanged.store(0);
    std::filesystem::create_symlink(pty.slavePath, port);
    ASSERT_TRUE(test::Eventually([&] { return watch.NodesChanged.load() == 1; }));
    cmd.ReconnectStep();
    EXPECT_EQ(link.Link(), kConnected);
    EXPECT_FALSE(cmd.WaitingForPort());
}

// A link the user closed never comes back by itself, nor does one whose wait the user or the
// shut-down ended.
TEST_F(ReplugFixture, TheUsersCloseAndTheShutDownEndTheWait) {
    const struct {
        const char* what;
        bool lost;
        std::function<void(ReplugFixture&)> end;
    } cases[] = {
        {"disconnect while connected", false, [](ReplugFixture& f) { f.cmd.Disconnect(); }},
        {"disconnect while waiting", true, [](ReplugFixture& f) { f.cmd.Disconnect(); }},
        {"shut-down while waiting", true, [](ReplugFixture& f) { f.cmd.StopWaiting(); }},
        {"a connect elsewhere", true,
         [](ReplugFixture& f) {
             f.runner.answer = ConnectDialogValues{"ttyPelmoraGone", 9600, "8-N-1"};
             f.cmd.Connect(true);
         }},
        {"the hot key's quick reconnect", true, [](ReplugFixture& f) { f.cmd.Connect(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (link.Link() != kConnected) {
            cmd.ConnectTo(port, 57600, "8-N-2");
            ASSERT_EQ(link.Link(), kConnected);
        }
        if (c.lost) {
            Unplug();
            cmd.ReconnectStep();
            ASSERT_TRUE(cmd.WaitingForPort());
        }
        c.end(*this);
        EXPECT_FALSE(cmd.WaitingForPort());
        if (!c.lost) {
            std::filesystem::remove(port);
            thread.Cycle();
        } else {
            std::filesystem::remove_all(port);  // the hot key's attempt left nothing to remove
        }
        link.PendingMessage.store(kMsgNone);
        Plug(pty.slavePath);
        cmd.ReconnectStep();
        EXPECT_EQ(link.Link(), kOffline);
        EXPECT_FALSE(cmd.WaitingForPort());
        link.SerialHeartbeat.store(clock.NowMs());
    }
}

// The dialog cancelled is no choice of another port: the wait goes on. While the dialog is up
// the port's return waits for it, and is taken as soon as the dialog is cancelled.
TEST_F(ReplugFixture, ACancelledDialogKeepsWaiting) {
    Unplug();
    cmd.ReconnectStep();
    runner.confirm = false;
    runner.whileShown = [this] {
        Plug(pty.slavePath);
        for (int i = 0; i < 3; ++i) cmd.ReconnectStep();
        EXPECT_EQ(link.Link(), kOffline);
    };
    cmd.Connect(true);
    EXPECT_TRUE(cmd.WaitingForPort());
    cmd.ReconnectStep();
    EXPECT_EQ(link.Link(), kConnected);
}

// Only a vanished device starts the wait: a link that failed with its device in place stays
// closed.
TEST_F(ReplugFixture, OtherLinkFailuresStartNoWait) {
    io.inject = {{test::TapPortIo::Call::Queue, EINVAL, false}};
    thread.Cycle();
    ASSERT_EQ(link.Link(), kOffline);
    ASSERT_EQ(link.PendingMessage.load(), kErrQueueState);
    io.inject.clear();
    cmd.ReconnectStep();
    EXPECT_FALSE(cmd.WaitingForPort());
    std::filesystem::remove(port);
    Plug(pty.slavePath);
    cmd.ReconnectStep();
    EXPECT_EQ(link.Link(), kOffline);
}

}  // namespace
}  // namespace pelmora
