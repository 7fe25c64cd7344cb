#include "serial/connect_command.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <termios.h>

#include "serial/deferred_messages.h"
#include "support/fake_clock.h"
#include "support/pty_fixture.h"

namespace pelmora {
namespace {

struct FakeRunner : ConnectDialogRunner {
    bool ShowConnectDialog(ConnectDialogValues& v) override {
        seen = v;
        ++shown;
        dialogOpenWhileShown = dialogOpen && *dialogOpen;
        if (fail) throw std::runtime_error("no window");
        if (answer) v = *answer;
        return confirm;
    }
    ConnectDialogValues seen;
    std::optional<ConnectDialogValues> answer;
    bool confirm = true, fail = false, dialogOpenWhileShown = false;
    bool* dialogOpen = nullptr;
    int shown = 0;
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
    cmd.MenuItem1AClick(true);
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
    cmd.MenuItem1AClick(true);
    EXPECT_EQ(runner.shown, 1);
    EXPECT_EQ(link.PendingMessage.load(), kMsgNone);
}

TEST_F(ConnectFixture, ConfirmedDialogOpensWithItsFrameAndRaisesDtr) {
    runner.answer = ConnectDialogValues{pty.slavePath, 57600, "7-E-2"};
    cmd.MenuItem1AClick(true);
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

    cmd.MenuItem1BClick();
    EXPECT_EQ(link.Link(), kOffline);
}

TEST_F(ConnectFixture, RememberedSettingsGoIntoTheDialog) {
    link.SavedPort = "ttyUSB3";
    link.SavedBaud = 115200;
    link.SavedFrame = "7-E-1";
    runner.confirm = false;
    cmd.MenuItem1AClick(true);
    EXPECT_EQ(runner.seen.DialogPort, "ttyUSB3");
    EXPECT_EQ(runner.seen.DialogBaud, 115200);
    EXPECT_EQ(runner.seen.DialogFrame, "7-E-1");
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_EQ(io.calls, 0);

    link.SavedFrame = "8N1";  // damaged configuration
    cmd.MenuItem1AClick(true);
    EXPECT_EQ(runner.seen.DialogFrame, "8-N-1");
}

TEST_F(ConnectFixture, QuickReconnectSkipsTheDialogAndForgetsOnFailure) {
    link.SavedPort = pty.slavePath;
    link.SavedBaud = 9600;
    link.SavedFrame = "8-N-2";
    cmd.MenuItem1AClick(false);
    EXPECT_EQ(runner.shown, 0);
    ASSERT_EQ(link.Link(), kConnected);
    EXPECT_EQ(link.SavedPort, pty.slavePath);  // restored by the successful open
    link.ClosePort();
    link.SerialHeartbeat.store(clock.NowMs());  // no thread here: keep it looking alive

    link.SavedPort = "ttyPelmoraGone";
    cmd.MenuItem1AClick(false);
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_EQ(dialogs.texts.size(), 1u);
    EXPECT_TRUE(link.SavedPort.empty());
    EXPECT_EQ(link.SavedBaud, 0);
    EXPECT_EQ(link.SavedFrame, "8-N-1");

    runner.confirm = false;
    cmd.MenuItem1AClick(false);  // nothing remembered: the dialog comes up with defaults
    EXPECT_EQ(runner.shown, 1);
    EXPECT_EQ(runner.seen.DialogPort, "");
}

TEST_F(ConnectFixture, ADialogThatFailsToShowOpensNothing) {
    runner.fail = true;
    cmd.MenuItem1AClick(true);
    EXPECT_FALSE(dialogOpen);
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_EQ(io.calls, 0);
}

}  // namespace
}  // namespace pelmora
