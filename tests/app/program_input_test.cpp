// The hot keys, the mouse, the popup menu's state and the select/copy view through the program:
// what each key and click does to the link, the screen, the status bar and the window.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/program.h"
#include "support/fake_clock.h"
#include "support/program_fakes.h"
#include "support/program_rig.h"
#include "support/pty_fixture.h"
#include "support/recording_dialogs.h"
#include "support/scratch_path.h"

namespace pelmora {
namespace {

// The system's port calls, with the line-signal ones noted.
class SignalTap final : public PortIo {
  public:
    int Open(std::string_view n, PortFd& fd) override { return real.Open(n, fd); }
    int Setup(PortFd fd) override { return real.Setup(fd); }
    int SetState(PortFd fd, const LineSettings& s) override { return real.SetState(fd, s); }
    int SetTimeouts(PortFd fd) override { return real.SetTimeouts(fd); }
    int QueueCount(PortFd fd, uint32_t& c) override { return real.QueueCount(fd, c); }
    int Read(PortFd fd, uint8_t* b, uint32_t n, uint32_t& got) override {
        return real.Read(fd, b, n, got);
    }
    int WriteAll(PortFd fd, const uint8_t* b, uint32_t n,
                 const std::atomic<LinkStateValue>* link) override {
        return real.WriteAll(fd, b, n, link);
    }
    int Probe(std::string_view n) override { return real.Probe(n); }
    bool DeviceGone(PortFd fd, std::string_view n, int err) override {
        return real.DeviceGone(fd, n, err);
    }
    // Notes the signal first, then makes the real call, and only then throws or fails, so the list
    // counts attempts and not successes. The name is picked by the enum's number, so this array
    // must keep the order of EscapeFunction, with a name for each value passed.
    int Escape(PortFd fd, EscapeFunction f) override {
        static const char* names[] = {"dtr on",  "dtr off",  "rts on",
                                      "rts off", "break on", "break off"};
        signals.push_back(names[int(f)]);
        real.Escape(fd, f);
        if (throwing) throw std::runtime_error("escape");
        return failing ? 5 : 0;  // a failure must change nothing
    }
    int ModemStatus(PortFd fd, uint32_t& bits) override { return real.ModemStatus(fd, bits); }
    void Close(PortFd fd) override { real.Close(fd); }
    std::string ErrorText(int err) override { return real.ErrorText(err); }

    std::vector<std::string> signals;
    bool failing = false;
    bool throwing = false;
    PosixPortIo real;
};

class TextClipboard final : public Clipboard {
  public:
    // Empty text stands for a clipboard without text: t is emptied and the result is false.
    bool Text(std::string& t) override {
        t = text;
        return !text.empty();
    }
    std::string text;
};

// The shared program rig with a port layer that notes the line signals, an input box and a
// clipboard.
struct InputFixture : ::testing::Test, test::ProgramRig {
    // The pointers have to be set before Started, which builds the program with them. The query
    // box gets its pointer to DialogOpen afterwards, because only then does p() have a program to
    // give.
    InputFixture() {
        withClipboard = &clipboard;
        withQuery = &query;
        withIo = &io;
        Started();
        query.dialogOpen = &p().DialogOpen;
    }

    void Connect() {
        p().Link.SavedPort = pty.slavePath;
        p().Link.SavedBaud = 38400;
        p().Connect(false);
        ASSERT_EQ(p().Link.Link(), kConnected) << dialogs.log;
    }
    // A hot key: pressed and released, as the window delivers it.
    void Key(uint16_t vk, ShiftState shift = 0) {
        uint16_t down = vk;
        p().KeyDown(down, shift);
        uint16_t up = vk;
        p().KeyUp(up, shift);
    }
    // Received bytes through the ring and one tick.
    void Receive(std::string_view bytes) {
        PutReceived(bytes);
        Tick();
    }

    test::FakeInputQuery query;
    TextClipboard clipboard;
    SignalTap io;
    test::PtyPair pty;
};

TEST_F(InputFixture, AltKeysClearResetAndToggleOnTheProgramsParts) {
    Connect();
    Screen& s = p().Term.screen;
    // The text comes first and then a graphics command, opened by the DLE byte and ended by the
    // CR, which makes the graphics layer visible. Both layers now hold something, so the effects
    // of Alt+C and Alt+D can be told apart.
    Receive("text\x10PLOT 5,5\r");
    ASSERT_EQ(s.TextRow(1).substr(0, 4), "text");
    ASSERT_TRUE(p().Term.graphics.Visible);

    Key('C', kAlt);
    EXPECT_FALSE(p().Term.graphics.Visible);
    Key('D', kAlt);
    EXPECT_EQ(s.TextRow(1).substr(0, 4), "    ");
    EXPECT_EQ(s.CursorCol, 5);  // the text layer is cleared, the cursor stays

    // With output paused the pushed bytes stay unread in the ring until Alt+A drops them. Had they
    // survived, the tick after the pause would print the seven letters of "waiting" from the
    // cursor at column 5 to column 11, which is why eleven columns are checked.
    p().Term.pump.OutputPaused = true;
    for (char c : std::string("waiting")) p().Link.Rx().Push(uint8_t(c));
    Key('A', kAlt);  // the ring's unread bytes are dropped
    p().Term.pump.OutputPaused = false;
    Tick();
    EXPECT_EQ(s.TextRow(1).substr(0, 11), std::string(11, ' '));

    Key('U', kAlt);
    EXPECT_FALSE(s.CursorEnabled);
    Key('U', kAlt);
    EXPECT_TRUE(s.CursorEnabled);

    // Moves the cursor off its home cell and turns the colour red, so that each of the three
    // values checked after Alt+R differs from what it was before.
    Receive("\x1b[5;5Hx\x1b[31m");
    Key('R', kAlt);
    EXPECT_EQ(s.CursorRow, 1);
    EXPECT_EQ(s.CursorCol, 1);
    EXPECT_EQ(s.Attributes.ForeColour, 7);

    Key('M', kAlt);
    EXPECT_EQ(view.popups, 1);
    Key(kVkScroll);
    EXPECT_TRUE(p().Term.pump.OutputPaused);
    Key('8', kAlt | kCtrl);
    EXPECT_FALSE(p().Term.pump.OutputPaused);
    EXPECT_EQ(Sent(), "");  // none of them reaches the line
    EXPECT_EQ(dialogs.count, 0);
}

TEST_F(InputFixture, PasteCancelAndLogKeysReachTheTransfers) {
    Connect();
    clipboard.text = "10 PRINT 1\r20 GOTO 10\r";
    Key('P', kAlt);
    EXPECT_TRUE(p().Transfer.Pasting());
    EXPECT_FALSE(p().MenuState().PasteVisible);  // the menu offers CANCEL paste
    Key('Z', kAlt);
    EXPECT_FALSE(p().Transfer.Pasting());
    EXPECT_TRUE(p().MenuState().PasteVisible);

    Key('L', kAlt);  // no log file chosen yet: nothing
    EXPECT_FALSE(p().Term.screen.Logging);
    const std::string path = test::ScratchPath("program_input_log.txt");
    std::remove(path.c_str());
    p().Transfer.log.SaveDialog1FileName = path;
    Key('L', kAlt);
    EXPECT_TRUE(p().Term.screen.Logging);
    EXPECT_FALSE(p().MenuState().LogVisible);  // STOP logging offered
    Key('L', kAlt);
    EXPECT_FALSE(p().Term.screen.Logging);
    std::remove(path.c_str());

    // An unwritable name: logging stays off and message 12 waits.
    p().Transfer.log.SaveDialog1FileName = "/nonexistent-folder/x.log";
    Key('L', kAlt);
    EXPECT_FALSE(p().Term.screen.Logging);
    EXPECT_EQ(p().Link.PendingMessage.load(), 12);
}

TEST_F(InputFixture, BreakHoldsTheLineAbout210MsThroughTheTick) {
    Connect();
    io.signals.clear();  // DTR went on with the connection
    Key('B', kAlt);
    // The key only arms the timer: at 0 a break is wanted, but the line isn't touched until the
    // next tick. Once the break is over the timer reads -1.
    EXPECT_EQ(p().Link.BreakTimer, 0);
    Tick();
    EXPECT_EQ(io.signals, std::vector<std::string>{"break on"});
    // A tick is 15 ms. The break goes on at the first, at 15 ms; these twelve run from 30 to 195
    // ms and change nothing; the fourteenth, at 210 ms, is the first past 200 and lets the line
    // go.
    Tick(12);  // 30 .. 195 ms
    EXPECT_EQ(io.signals.size(), 1u);
    Tick();  // past 200 ms
    EXPECT_EQ(io.signals, (std::vector<std::string>{"break on", "break off"}));
    EXPECT_EQ(p().Link.BreakTimer, -1);
    EXPECT_EQ(Sent(), "");
}

TEST_F(InputFixture, LineSignalsOnlyWhileConnectedAndFailuresChangeNothing) {
    Key('1', kAlt);
    Key('3', kAlt);
    EXPECT_TRUE(io.signals.empty());  // offline

    Connect();
    io.signals.clear();
    // From here each Escape call reports error 5. The four keys still reach the port, in order,
    // and Alt+Ctrl+2 acts as Alt+2, but the link stays connected and no dialog opens.
    io.failing = true;
    Key('1', kAlt);
    Key('2', kAlt | kCtrl);
    Key('3', kAlt);
    Key('4', kAlt);
    Key('1', kAlt | kShift);  // Shift: no command
    EXPECT_EQ(io.signals, (std::vector<std::string>{"dtr on", "dtr off", "rts on", "rts off"}));
    io.throwing = true;
    Key('1', kAlt);  // a fault of the port call stays in the handler
    EXPECT_EQ(io.signals.size(), 5u);
    EXPECT_EQ(p().Link.Link(), kConnected);
    EXPECT_EQ(dialogs.count, 0);
    EXPECT_EQ(Sent(), "");
}

TEST_F(InputFixture, ControlStringBoxSendsTheTranslationOrPostsMessage16) {
    Connect();
    struct Case {
        std::string typed;
        bool cancel;
        std::string sent;
        int32_t message;
    };
    // A slash takes up to three digits as a character code, so in a//b/0651 the double slash gives
    // one slash, /065 gives A and the 1 stays plain text. In ok/x the slash is followed by neither
    // a digit nor a slash, and then nothing is sent, not even the ok before it.
    const Case cases[] = {
        {"/27[2J", false, "\x1b[2J", 0},
        {"a//b/0651", false, "a/bA1", 0},
        {"/27[2J", true, "", 0},
        {"ok/x", false, "", 16},
    };
    for (const Case& c : cases) {
        query.answer = c.typed;
        query.cancel = c.cancel;
        query.sawDialogOpen = false;
        p().Link.PendingMessage.store(0);
        Key('7', kAlt);
        EXPECT_EQ(Sent(), c.sent) << c.typed;
        EXPECT_EQ(p().Link.PendingMessage.load(), c.message) << c.typed;
        EXPECT_TRUE(query.sawDialogOpen);
        EXPECT_FALSE(p().DialogOpen);
    }
    EXPECT_EQ(query.caption, "Control String Input");
    EXPECT_EQ(query.prompt,
              "Enter control codes in Decimal as  /d,  /dd,  or  /ddd.  //  translates to  /" +
                  std::string(16, ' ') + "\r ");
    // The last case left message 16 pending, so it has to stay last in the table: each round
    // starts by clearing the message.
    EXPECT_EQ(p().ShowDeferredMessage(), 16);  // shown by the next Timer4 tick
    EXPECT_EQ(dialogs.count, 1);
}

TEST_F(InputFixture, BellVolumeShowsThePanelForThreeSecondsAndSoundsOnce) {
    p().Bell.BellVolume = 3;
    // The volume is held between 0 and 100: a step down from 3 ends at 0, and the step up from 98
    // below ends at 100. The caption draws it as a bar of twenty characters, all dashes at 0 and
    // all strokes at 100.
    Key(kVkComma, kAlt);
    EXPECT_EQ(p().Bell.BellVolume.load(), 0);
    EXPECT_TRUE(view.bellPanelShown);
    EXPECT_EQ(view.bellCaption, "BELL volume:\r" + std::string(20, '-'));
    EXPECT_EQ(p().Term.screen.BellPending.load(), 1);
    EXPECT_EQ(p().Status.Panel2Tag, 3000);

    p().Bell.BellVolume = 98;
    Key(kVkPeriod, kAlt);
    EXPECT_EQ(p().Bell.BellVolume.load(), 100);
    EXPECT_EQ(view.bellCaption, "BELL volume:\r" + std::string(20, '|'));
    // 199 ticks of 15 ms make 2985 ms, just short of the panel's 3000; one more reaches it and
    // hides the panel.
    Tick(199);  // 2985 ms
    EXPECT_TRUE(view.bellPanelShown);
    Tick();
    EXPECT_FALSE(view.bellPanelShown);

    p().Term.screen.BellPending = 0;
    Key('9', kCtrl);
    Key('9', kCtrl);
    EXPECT_EQ(p().Term.screen.BellPending.load(), 2);  // the test bell adds one each time
}

TEST_F(InputFixture, CtrlSpaceDisconnectsAndReconnectsToTheSavedPort) {
    Connect();
    Key(kVkSpace, kCtrl);
    EXPECT_EQ(p().Link.Link(), kOffline);
    Tick();  // the serial thread's heartbeat, which this test stands in for
    Key(kVkSpace, kCtrl);
    EXPECT_EQ(p().Link.Link(), kConnected) << dialogs.log;
    EXPECT_EQ(p().Link.PortName.Load(), pty.slavePath);
    EXPECT_EQ(connectDialog.shown, 0);
    EXPECT_EQ(Sent(), "");
}

TEST_F(InputFixture, CtrlKeysShowTheirMessagesAndTheInformationBox) {
    // Double buffering starts out on, so the first press turns it off and the second on again.
    Key('1', kCtrl);
    Key('1', kCtrl);
    Key('2', kCtrl);
    EXPECT_TRUE(p().LampTest);
    Key('2', kCtrl);
    EXPECT_FALSE(p().LampTest);
    EXPECT_TRUE(p().DoubleBuffered);
    EXPECT_EQ(dialogs.log,
              "\r      Double Buffering is OFF      \r\n"
              "\r      Double Buffering is ON      \r\n"
              "\r      lamp test is ON      \r\n"
              "\r      lamp test is OFF      \r\n");

    dialogs.log.clear();
    Key('8', kCtrl);
    EXPECT_EQ(
        dialogs.log.find("\r      DejaVu Sans Mono      \r      14 pixels   (11 pt)      \r\r"), 0u)
        << dialogs.log;
    EXPECT_NE(dialogs.log.find("cell :  8 wide  x  16 high"), std::string::npos);
    EXPECT_EQ(dialogs.log.find("connected for"), std::string::npos);  // offline
    EXPECT_NE(dialogs.log.find("No Console Server Found"), std::string::npos);
    EXPECT_NE(dialogs.log.find(std::to_string(sizeof(void*) * 8) + "-bit mode"), std::string::npos);

    Connect();
    clock.Advance(61000);
    dialogs.log.clear();
    Key('8', kCtrl);
    EXPECT_NE(dialogs.log.find("connected for 1m 01s"), std::string::npos) << dialogs.log;
    // The two times are set by hand in place of a paste; they lie 12345 ms apart, which is shown
    // as 12.3 seconds.
    p().Transfer.paste.PasteStartTime = 5000;
    p().Transfer.paste.PasteLastTime = 5000 + 12345;
    dialogs.log.clear();
    Key('8', kCtrl);
    EXPECT_NE(dialogs.log.find("last paste took 12.3 seconds"), std::string::npos) << dialogs.log;
}

TEST_F(InputFixture, NoHotKeyActsWhileTheSelectViewIsShown) {
    Connect();
    Receive("keep me   \r\nrow two");
    p().OpenSelectView();
    EXPECT_TRUE(view.memoShown);
    EXPECT_EQ(view.memoWidth, 80 * kCharW);
    EXPECT_EQ(view.memoHeight, 24 * kCharH);
    // The memo holds all 24 rows without their trailing spaces. That takes 23 line feeds: one
    // stands between the two lines of text, and the other 22 bring in the empty rows 3 to 24.
    EXPECT_EQ(view.memoText, "keep me\nrow two" + std::string(22, '\n'));

    Key('D', kAlt);
    Key('M', kAlt);
    Key(kVkSpace, kCtrl);
    Key('2', kCtrl);
    Key(kVkScroll);
    EXPECT_EQ(p().Term.screen.TextRow(1).substr(0, 7), "keep me");
    EXPECT_EQ(view.popups, 0);
    EXPECT_EQ(p().Link.Link(), kConnected);
    EXPECT_FALSE(p().LampTest);
    EXPECT_FALSE(p().Term.pump.OutputPaused);
    EXPECT_FALSE(p().MouseWheel(0, 120));  // the memo scrolls itself
    Key(kVkReturn);
    EXPECT_FALSE(view.memoShown);
    EXPECT_EQ(Sent(), "");  // not even the CR of the Enter that left
    EXPECT_TRUE(p().MouseWheel(0, 120));
    EXPECT_EQ(Sent(), "\x1b[A");
}

// A platform's tap in front of the link, keeping what passes, as the headless tool's report.
class RecordingTap final : public SendTap, public SendPath {
  public:
    // Keeps a pointer to the link, which it does not own, and returns itself as the path to send
    // through, so the program's output passes SendString below before it reaches the link.
    SendPath& Over(SendPath& link) override {
        link_ = &link;
        return *this;
    }
    LinkStateValue LinkState() const override { return link_->LinkState(); }
    uint32_t PastePos() const override { return link_->PastePos(); }
    bool SendString(std::string_view s) override {
        seen += s;
        return link_->SendString(s);
    }
    std::string seen;

  private:
    // Null until Over is called; the calls above that forward to the link may only come after it.
    SendPath* link_ = nullptr;
};

TEST(SendPath, KeysHotKeysMouseReportsAndAnswersAllPassThePlatformsTap) {
    // The tap is in place before the program is built.
    struct Rig : test::ProgramRig {
        Rig() {
            withSendTap = &tap;
            withQuery = &query;
            Started();
            p().Link.SavedPort = pty.slavePath;
            p().Link.SavedBaud = 38400;
            p().Connect(false);
        }
        RecordingTap tap;
        test::FakeInputQuery query;
        test::PtyPair pty;
    } r;
    ASSERT_EQ(r.p().Link.Link(), kConnected) << r.dialogs.log;
    char k = 'k';
    r.p().KeyPress(k);
    r.query.answer = "/27[2J";
    uint16_t down = '7', up = '7';
    r.p().KeyDown(down, kAlt);  // the control-string box
    r.p().KeyUp(up, kAlt);
    r.PutReceived("\x1b[?1000h\x05");  // mouse reports on, and an ENQ to answer
    r.Tick();
    // Pixel 3,7 lies in the first cell. The report adds 32 to the button and to the column and
    // row: button 0 gives a space, and column 1 and row 1 give an exclamation mark each.
    r.p().MouseDown({}, MouseButton::Left, 0, 3, 7);
    const std::string all = "k\x1b[2J\x06\x1b[M !!";
    EXPECT_EQ(r.tap.seen, all);
    EXPECT_EQ(r.Sent(), all);  // and on to the link
}

TEST_F(InputFixture, ClicksReportByTheModeTheBoardSwitchedOnAndTheWheelSendsCursorKeys) {
    Connect();
    auto click = [&](int col, int row, ShiftState shift, MouseButton b = MouseButton::Left) {
        const int x = (col - 1) * kCharW + 3, y = (row - 1) * kCharH + 7;
        p().MouseMove({}, shift, x, y);
        p().MouseDown({}, b, shift, x, y);
        p().MouseUp({}, b, shift, x, y);
        return Sent();
    };
    EXPECT_EQ(click(1, 1, 0), "");  // reporting is off
    Receive("\x1b[?1000h");
    // In this older form a release is button 3 whichever was pressed, and 3 plus 32 is the # sign.
    EXPECT_EQ(click(1, 1, 0), "\x1b[M !!\x1b[M#!!");
    Receive("\x1b[?1006h");
    // The form switched on by 1006 writes plain decimals and keeps the button on release: M ends a
    // press and m a release. Ctrl adds 16 to the left button's 0.
    EXPECT_EQ(click(80, 24, kCtrl), "\x1b[<16;80;24M\x1b[<16;80;24m");
    EXPECT_EQ(click(3, 3, 0, MouseButton::Right), "");
    EXPECT_EQ(click(3, 3, 0, MouseButton::Middle), "");

    // The cursor block reports the cursor's cell, column 80 while a wrap is pending.
    Receive("\x1b[7;78Habc");
    // The three letters fill columns 78 to 80 of row 7 and leave the wrap pending. The 2,2 here is
    // a point within the cursor block, so it does not decide the reported cell.
    p().MouseDown({MouseSender::VTcursor, "VTcursor"}, MouseButton::Left, 0, 2, 2);
    EXPECT_EQ(Sent(), "\x1b[<0;80;7M");

    Receive("\x1b[?1000l\x1b[?1006l");
    EXPECT_EQ(click(2, 2, 0), "");
    // Turning the wheel up and down gives cursor up and down; with Shift it gives left and right.
    // This needs no mouse mode, as both were just switched off.
    EXPECT_TRUE(p().MouseWheel(0, 120));
    EXPECT_TRUE(p().MouseWheel(0, -120));
    EXPECT_TRUE(p().MouseWheel(kShift, 120));
    EXPECT_TRUE(p().MouseWheel(kShift, -120));
    EXPECT_EQ(Sent(), "\x1b[A\x1b[B\x1b[D\x1b[C");

    p().Disconnect();
    EXPECT_TRUE(p().MouseWheel(0, 120));  // offline: handled, nothing sent
    EXPECT_EQ(Sent(), "");
}

TEST_F(InputFixture, ThePopupMenuFollowsTheLink) {
    PopupMenuState m = p().MenuState();
    EXPECT_TRUE(m.ConnectVisible);
    EXPECT_FALSE(m.PasteSourcesEnabled);
    EXPECT_TRUE(m.LogVisible);
    EXPECT_TRUE(m.PasteVisible);
    EXPECT_EQ(m.DiagSelection, 0);
    Connect();
    // The first state was a copy taken before the connection, so it has to be fetched again to see
    // the change.
    m = p().MenuState();
    EXPECT_FALSE(m.ConnectVisible);
    EXPECT_TRUE(m.PasteSourcesEnabled);
}

}  // namespace
}  // namespace pelmora
