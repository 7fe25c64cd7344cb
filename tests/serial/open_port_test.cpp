/*
 * Follows the way from frame numbers to an open, configured serial port. The plain tests cover the
 * mode string, the short frame text and the failure texts, which the later tests use to build what
 * they expect. OpenFixture then runs OpenPort on pseudo-terminals, a plain file and a missing
 * name, with TapPortIo able to inject a fault and ScriptedDialogs answering the questions. A
 * success shows in the link's state, its saved settings and the cleared pause flag, a failure in
 * the recorded text and an invalid handle.
 */
#include "serial/open_port.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <fstream>

#include "serial/mode_string.h"
#include "support/fake_clock.h"
#include "support/pty_fixture.h"

namespace pelmora {
namespace {

using test::PtyPair;
using test::ScriptedDialogs;
using test::TapPortIo;
using Answer = Dialogs::Answer;

TEST(ModeString, BuildsModeAndFrameText) {
    struct Case {
        // Parity is 0 for none, 1 for odd and 2 for even. A number outside these, such as 5, drops
        // the parity part from the mode string and becomes "?" in the frame text.
        int32_t baud, data, parity, stop;
        const char* mode;
        const char* frame;
    } cases[] = {
        {38400, 8, 0, 1, "baud=38400 parity=n data=8 stop=1", "8-N-1"},
        {9600, 7, 1, 2, "baud=9600 parity=o data=7 stop=2", "7-O-2"},
        {115200, 7, 2, 1, "baud=115200 parity=e data=7 stop=1", "7-E-1"},
        {300, 8, 5, 1, "baud=300 data=8 stop=1", "8-?-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModeString(c.baud, c.data, c.parity, c.stop), c.mode);
        EXPECT_EQ(FrameText(c.data, c.parity, c.stop), c.frame);
    }
}

// A frame text goes back to the numbers it was built from; a damaged one is refused whole.
TEST(ModeString, FrameTextParsesBackAndRefusesOtherShapes) {
    struct Case {
        const char* text;
        bool ok;
        int32_t data, parity, stop;
    } cases[] = {
        {"8-N-1", true, 8, 0, 1},  {"7-O-2", true, 7, 1, 2},  {"7-E-1", true, 7, 2, 1},
        {"8-?-1", true, 8, -1, 1}, {"8-n-1", true, 8, -1, 1},  // only the letters of "NOE"
        {"8N1", false, 0, 0, 0},   {"8-N-", false, 0, 0, 0},  {"8-N-1 ", false, 0, 0, 0},
        {"x-N-1", false, 0, 0, 0}, {"8-N-x", false, 0, 0, 0}, {"8+N+1", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // No parse yields -5, so finding it afterwards proves that a refused text did not write to
        // the frame.
        Frame f{-5, -5, -5};
        EXPECT_EQ(ParseFrame(c.text, f), c.ok) << c.text;
        // Both functions must agree on every row. An unknown parity letter still counts as well
        // formed, so "8-?-1" is accepted with parity -1.
        EXPECT_EQ(WellFormedFrame(c.text), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(f.dataBits, -5) << c.text;  // untouched
            continue;
        }
        EXPECT_EQ(f.dataBits, c.data) << c.text;
        EXPECT_EQ(f.parity, c.parity) << c.text;
        EXPECT_EQ(f.stopBits, c.stop) << c.text;
        // Parity -1 no longer tells which letter was read, so "8-n-1" could not be rebuilt and the
        // way back is checked for known letters only.
        if (c.parity >= 0) {
            EXPECT_EQ(FrameText(f.dataBits, f.parity, f.stopBits), c.text);
        }
    }
}

TEST(ModeString, ParsesWhatTheLineCanTakeAndRefusesTheRest) {
    LineSettings s;
    ASSERT_EQ(ParseModeString("baud=1152000 parity=o data=7 stop=2", s), 0);
    EXPECT_EQ(s.baud, 1152000);
    EXPECT_EQ(s.parity, 'o');
    EXPECT_EQ(s.dataBits, 7);
    EXPECT_EQ(s.stopBits, 2);
    // The same settings object is used again and still holds 'o' from the first parse. Reading 'n'
    // afterwards shows that a missing parity is set to none, not left over.
    ASSERT_EQ(ParseModeString("baud=300 data=5 stop=1", s), 0);
    EXPECT_EQ(s.parity, 'n');
    // The rows sit just outside what is accepted: 4 and 9 data bits, where 5 and 8 pass, 3 stop
    // bits, and rates that are zero, negative, not a number or absent. An unknown key is refused
    // as well.
    for (const char* bad :
         {"baud=0 data=8 stop=1", "baud=-9600 data=8 stop=1", "baud=9600 data=9 stop=1",
          "baud=9600 data=4 stop=1", "baud=9600 data=8 stop=3", "baud=9600 parity=m data=8 stop=1",
          "baud=96x0 data=8 stop=1", "data=8 stop=1", "baud=9600 flow=x"})
        EXPECT_EQ(ParseModeString(bad, s), EINVAL) << bad;
}

TEST(OpenPortMessages, FailureTextHasTheFixedShape) {
    // The system's text arrives with blanks, a full stop and a line end, and must be trimmed
    // before it goes between the quotes.
    EXPECT_EQ(OpenFailureMessage("CreateFile", 13, "  Permission denied.\r\n", "ttyUSB0"),
              "\r      Serial I/O error: CreateFile failed      \r\r      (13)  \"Permission "
              "denied\"      \r      CommPort = ttyUSB0      \r");
    EXPECT_EQ(OpenExceptionMessage("SetCommState", "ttyACM0"),
              "\r      Serial I/O error: SetCommState exception      \r\r      CommPort = "
              "ttyACM0      \r");
    // Only one full stop is taken off, after the white space around the text, so "twice.." keeps
    // one.
    EXPECT_EQ(TrimErrorText("\tEnds twice..\r\n"), "Ends twice.");
    EXPECT_EQ(TrimErrorText(" . "), "");
}

// The clock and the port calls are declared before the link because the link is built from them,
// and members are destroyed in reverse order. The pause flag starts as true so that a test can see
// OpenPort clear it.
struct OpenFixture : ::testing::Test {
    FakeClock clock;
    TapPortIo io;
    SerialLink link{clock, io};
    ScriptedDialogs dialogs;
    bool paused = true;
    void Open(const std::string& name, int32_t baud, int32_t data = 8, int32_t parity = 0,
              int32_t stop = 1) {
        OpenPort(link, dialogs, clock, name, baud, data, parity, stop, paused);
    }
};

TEST_F(OpenFixture, PtyByPathIsConfiguredAndPublished) {
    PtyPair pty;
    // The clock is set before the open so that the four time stamps below can be matched to this
    // moment.
    clock.Set(5000);
    Open(pty.slavePath, 1152000, 7, 1, 2);
    ASSERT_EQ(link.Link(), kConnected) << (dialogs.texts.empty() ? "" : dialogs.texts[0]);
    EXPECT_TRUE(dialogs.texts.empty());
    EXPECT_FALSE(paused);
    EXPECT_EQ(link.PortName.Load(), pty.slavePath);
    EXPECT_EQ(link.BaudRate.load(), 1152000);
    EXPECT_EQ(link.SavedPort, pty.slavePath);
    EXPECT_EQ(link.SavedBaud, 1152000);
    EXPECT_EQ(link.SavedFrame, "7-O-2");
    for (auto* stamp : {&link.LastRxTime, &link.LastTxTime, &link.LastEscTime, &link.ConnectTime})
        EXPECT_EQ(stamp->load(), 5000u);

    // A pty keeps 8 data bits and no parity whatever it is told; the rest it stores.
    termios t;
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
    // With VMIN and VTIME both zero, a read returns at once with whatever has arrived, even if
    // that is nothing.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B1152000));
}

// The flags are checked on a bare termios because a pty would not keep the character size or
// parity.
TEST(LineSettings, FrameMapsToTermiosFlags) {
    struct Case {
        LineSettings s;
        tcflag_t size, parity;
        bool twoStops, standard;
    } cases[] = {
        {{38400, 8, 'n', 1}, CS8, 0, false, true},
        {{9600, 7, 'o', 2}, CS7, PARENB | PARODD, true, true},
        {{576000, 7, 'e', 1}, CS7, PARENB, false, true},
        {{300, 5, 'n', 2}, CS5, 0, true, true},
        {{250000, 6, 'e', 1}, CS6, PARENB, false, false},
    };
    for (const Case& c : cases) {
        termios t{};
        // The structure starts with unwanted flags set, so the test also proves that they are
        // cleared. A leftover PARODD, for example, would turn the even parity of the third row
        // into odd.
        t.c_cflag = CRTSCTS | PARODD | CSIZE;
        t.c_iflag = IXON | ICRNL;
        t.c_lflag = ICANON | ECHO;
        // The result tells whether the rate is one of the standard ones: 250000 gives false, yet
        // its frame flags must still be set.
        EXPECT_EQ(ApplyLineSettings(t, c.s), c.standard) << c.s.baud;
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.s.baud;
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD), c.parity) << c.s.baud;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops) << c.s.baud;
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | CRTSCTS), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    }
}

TEST_F(OpenFixture, EveryListedRateAndAnOddOneAreAccepted) {
    PtyPair pty;
    for (int32_t baud : {300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200,
                         230400, 460800, 576000, 921600, 1152000, 250000}) {
        // There is no ClosePort between the passes. The lock of the pass before must be gone by
        // now, or this open would be refused like the second opener's below.
        Open(pty.slavePath, baud);
        EXPECT_EQ(link.Link(), kConnected) << baud;
    }
    // The streamed text is evaluated only when the check fails, so the first entry is read only if
    // there is one.
    EXPECT_TRUE(dialogs.texts.empty()) << dialogs.texts[0];
}

TEST_F(OpenFixture, LongPathIsNotCut) {
    PtyPair pty;
    test::TempDir dir;
    // The name and its padding alone come to 106 characters, so the path passes 100 wherever the
    // temporary folder lies.
    const std::string link_path =
        dir.path + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0-" + std::string(60, 'x');
    std::filesystem::create_symlink(pty.slavePath, link_path);
    ASSERT_GT(link_path.size(), 100u);
    Open(link_path, 9600);
    EXPECT_EQ(link.Link(), kConnected);
    // The port is published under the name it was opened with, not under the link's target.
    EXPECT_EQ(link.PortName.Load(), link_path);
}

TEST_F(OpenFixture, SecondOpenerIsRefusedAtCreateFile) {
    PtyPair pty;
    Open(pty.slavePath, 38400);
    ASSERT_EQ(link.Link(), kConnected);

    // A second link with its own dialogs stands in for another program, so nothing recorded here
    // can come from the first open.
    SerialLink other(clock);
    ScriptedDialogs otherDialogs;
    bool otherPaused = true;
    OpenPort(other, otherDialogs, clock, pty.slavePath, 38400, 8, 0, 1, otherPaused);
    EXPECT_EQ(other.Link(), kOffline);
    EXPECT_TRUE(otherPaused);
    EXPECT_EQ(otherDialogs.questions, 0);  // no retry for the open itself
    ASSERT_EQ(otherDialogs.texts.size(), 1u);
    EXPECT_EQ(otherDialogs.captions[0], "Pelmora - Error");
    EXPECT_EQ(otherDialogs.kinds[0], "error");
    EXPECT_EQ(otherDialogs.texts[0],
              OpenFailureMessage("CreateFile", EBUSY, "Device or resource busy", pty.slavePath));
    EXPECT_EQ(other.PortHandle.load(), kInvalidPort);
    EXPECT_TRUE(other.SavedPort.empty());
}

TEST_F(OpenFixture, MissingPortNamesTheDeviceAndChangesNothing) {
    // Earlier settings are put in first, because a failed open must leave them for the next
    // connect.
    link.SavedPort = "ttyUSB1";
    link.SavedBaud = 9600;
    Open("ttyPelmoraMissing", 38400);
    EXPECT_EQ(link.Link(), kOffline);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0],
              "\r      Serial I/O error: CreateFile failed      \r\r      (2)  \"No such file or "
              "directory\"      \r      CommPort = ttyPelmoraMissing      \r");
    EXPECT_EQ(link.SavedPort, "ttyUSB1");
    EXPECT_EQ(link.SavedBaud, 9600);
    EXPECT_TRUE(paused);
}

// A plain file opens but is no serial line: every configuration step fails with ENOTTY.
TEST_F(OpenFixture, ConfigurationFailuresOfferAbortRetryIgnore) {
    test::TempDir dir;
    const std::string file = dir.path + "/notatty";
    std::ofstream(file) << "x";

    // Retry repeats the step that failed, so both questions are about SetupComm. Abort then ends
    // the open and gives the handle back.
    dialogs.answers = {Answer::Retry, Answer::Abort};
    Open(file, 38400);
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_EQ(dialogs.questions, 2);  // SetupComm twice, then abort
    EXPECT_EQ(dialogs.texts[0],
              OpenFailureMessage("SetupComm", ENOTTY, "Inappropriate ioctl for device", file));
    EXPECT_EQ(link.PortHandle.load(), kInvalidPort);

    // New dialogs start the counter and the recorded texts afresh, so the indexes below count from
    // this open.
    dialogs = ScriptedDialogs();
    dialogs.answers = {Answer::Ignore};
    Open(file, 19200);
    EXPECT_EQ(link.Link(), kConnected);  // ignored every step, still connected
    // Three steps reach the device and fail: SetupComm, SetCommState and SetCommTimeouts. The mode
    // string itself is valid, so BuildCommDCB asks nothing.
    ASSERT_EQ(dialogs.questions, 3);
    EXPECT_NE(dialogs.texts[1].find("SetCommState failed"), std::string::npos);
    EXPECT_NE(dialogs.texts[2].find("SetCommTimeouts failed"), std::string::npos);
    EXPECT_EQ(link.SavedBaud, 19200);
    link.ClosePort();
}

TEST_F(OpenFixture, BadModeStringFailsAtBuildCommDcb) {
    PtyPair pty;
    dialogs.answers = {Answer::Abort};
    // A rate of 0 gives "baud=0 ...", which the parser refuses with EINVAL before the line is
    // touched.
    Open(pty.slavePath, 0);
    EXPECT_EQ(link.Link(), kOffline);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0],
              OpenFailureMessage("BuildCommDCB", EINVAL, "Invalid argument", pty.slavePath));
}

// Ignoring the failed mode string leaves nothing to set: the line keeps what it had, and
// SetCommState says so instead of applying an unfilled rate (a rate of 0 hangs a modem up).
TEST_F(OpenFixture, IgnoredModeStringLeavesTheLineAsItWas) {
    PtyPair pty;
    // The speed is read before the open, because a pty's starting rate is not assumed here.
    termios before;
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    dialogs.answers = {Answer::Ignore};
    Open(pty.slavePath, 0);
    EXPECT_EQ(link.Link(), kConnected);
    // The first question is about BuildCommDCB and the second about SetCommState, which has no
    // valid settings to apply.
    ASSERT_EQ(dialogs.questions, 2);
    EXPECT_EQ(dialogs.texts[1],
              OpenFailureMessage("SetCommState", EINVAL, "Invalid argument", pty.slavePath));
    termios after;
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    link.ClosePort();
}

TEST_F(OpenFixture, FaultInAStepClosesThePortAndSaysException) {
    PtyPair pty;
    // The last field makes the call throw where it would otherwise return an error number, so the
    // text expected below is the exception one, without a number.
    io.inject = {{TapPortIo::Call::SetState, 0, true}};
    Open(pty.slavePath, 9600);
    EXPECT_EQ(link.Link(), kOffline);
    EXPECT_EQ(link.PortHandle.load(), kInvalidPort);
    ASSERT_EQ(dialogs.texts.size(), 1u);
    EXPECT_EQ(dialogs.texts[0], OpenExceptionMessage("SetCommState", pty.slavePath));
    // The exclusive lock went with the handle: the port opens again.
    io.inject.clear();
    Open(pty.slavePath, 9600);
    EXPECT_EQ(link.Link(), kConnected);
}

// Ptys have no modem lines; the link ignores these failures, as it does on any port.
TEST_F(OpenFixture, ModemLineCallsOnAPtyFailHarmlessly) {
    PtyPair pty;
    Open(pty.slavePath, 9600);
    ASSERT_EQ(link.Link(), kConnected);
    const PortFd fd = link.PortHandle.load();
    // The same four requests reach real modem lines on a serial port. Here each must return its
    // error and leave the link connected.
    for (EscapeFunction f : {EscapeFunction::SetDtr, EscapeFunction::ClrDtr, EscapeFunction::SetRts,
                             EscapeFunction::ClrRts})
        EXPECT_EQ(link.Io().Escape(fd, f), ENOTTY);
    // Break is not a modem line, and a pty accepts it without complaint.
    EXPECT_EQ(link.Io().Escape(fd, EscapeFunction::SetBreak), 0);
    EXPECT_EQ(link.Io().Escape(fd, EscapeFunction::ClrBreak), 0);
    uint32_t bits = 0;
    EXPECT_EQ(link.Io().ModemStatus(fd, bits), ENOTTY);
    pty.Write("still here");
    // The bytes written at the other end need a moment to arrive, so the test waits for all ten of
    // "still here" before it counts them. Their arrival shows that the failed calls did not harm
    // the port.
    ASSERT_TRUE(pty.WaitQueued(10));
    uint32_t n = 0;
    EXPECT_EQ(link.Io().QueueCount(fd, n), 0);
    EXPECT_EQ(n, 10u);
}

}  // namespace
}  // namespace pelmora
