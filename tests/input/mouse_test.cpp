/*
 * Drives the mouse handler with pixel positions and compares what it sends to the board with exact
 * bytes. A test first feeds escape sequences to the terminal to choose a reporting mode, then
 * raises mouse events and reads the sender's record. Screen, pump, keyboard and sender are shared
 * with the mouse, so a state set on one of them takes effect at the next event. The table-driven
 * tests build a new fixture for each case, because modes and sent bytes would otherwise carry
 * over.
 */
#include "input/mouse.h"

#include <gtest/gtest.h>

#include <atomic>

#include "support/terminal_fixture.h"

namespace pelmora {
namespace {

struct MouseFixture : test::TerminalFixture {
    // Connected from the start, since an offline link silences both clicks and wheel; tests that
    // want it offline set it themselves.
    MouseFixture() { send.link = kConnected; }
    // A click at the centre of (col, row).
    void Click(int col, int row, ShiftState shift = 0, MouseButton b = MouseButton::Left) {
        // Cells count from 1 and pixels from 0, so column 10 is clicked at 9 * kCellW + kCellW /
        // 2.
        const int x = (col - 1) * kCellW + kCellW / 2, y = (row - 1) * kCellH + kCellH / 2;
        mouse.MouseDown({}, b, shift, x, y);
        // The sender only accumulates, so it is emptied between the two events to tell press from
        // release. Bytes left in it before the click would count as part of the press.
        pressed = send.sent;
        send.sent.clear();
        mouse.MouseUp({}, b, shift, x, y);
        released = send.sent;
        send.sent.clear();
    }
    // Members are constructed in the order they are declared: the keyboard takes these two, and
    // the mouse takes the keyboard, so the order must stay.
    std::atomic<uint64_t> lastRx{0}, lastTx{0};
    Keyboard keyboard{clock, term.screen, term.pump, send, lastRx, lastTx};
    Mouse mouse{term.screen, term.vt, term.pump, keyboard, send, dialogs};
    std::string pressed, released;
};

std::string Seq(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

struct ReportCase {
    const char* modes;  // what the board sent to switch reporting on
    int col, row;
    ShiftState shift;
    std::string press, release;
};

TEST(MouseReports, EveryModeAndModifierGivesItsReportBytes) {
    // In the ESC [ M form each coordinate is 32 plus the cell, so column 80, row 24 gives 112 and
    // 56. Shift adds 4, Alt 8 and Ctrl 16 to the button: all three give 32 + 28 = 60 on press and
    // 63 on release. SGR writes decimals without the 32, so Ctrl alone is 16; urxvt writes
    // decimals but keeps it, so Shift is 36.
    const ReportCase cases[] = {
        // X10: button byte is a plain space, modifiers are not reported, no release.
        {"\x1b[?9h", 1, 1, 0, Seq({27, '[', 'M', 32, 33, 33}), ""},
        {"\x1b[?9h", 80, 24, kShift | kCtrl, Seq({27, '[', 'M', 32, 112, 56}), ""},
        // Normal tracking: 32 + b on press, 35 + b (button 3) on release.
        {"\x1b[?1000h", 1, 1, 0, Seq({27, '[', 'M', 32, 33, 33}), Seq({27, '[', 'M', 35, 33, 33})},
        {"\x1b[?1000h", 10, 5, kShift, Seq({27, '[', 'M', 36, 42, 37}),
         Seq({27, '[', 'M', 39, 42, 37})},
        {"\x1b[?1000h", 2, 3, kAlt, Seq({27, '[', 'M', 40, 34, 35}),
         Seq({27, '[', 'M', 43, 34, 35})},
        {"\x1b[?1000h", 2, 3, kShift | kAlt | kCtrl, Seq({27, '[', 'M', 60, 34, 35}),
         Seq({27, '[', 'M', 63, 34, 35})},
        // SGR alone: press only, button 0 whatever the modifiers.
        {"\x1b[?1006h", 7, 9, kCtrl, "\x1b[<0;7;9M", ""},
        // Normal with SGR: lower-case m marks the release.
        {"\x1b[?1000h\x1b[?1006h", 80, 24, kCtrl, "\x1b[<16;80;24M", "\x1b[<16;80;24m"},
        {"\x1b[?1000h\x1b[?1006h", 1, 1, 0, "\x1b[<0;1;1M", "\x1b[<0;1;1m"},
        // urxvt alone, and with normal tracking.
        {"\x1b[?1015h", 4, 6, kShift, "\x1b[32;4;6M", ""},
        {"\x1b[?1000h\x1b[?1015h", 10, 5, kShift, "\x1b[36;10;5M", "\x1b[39;10;5M"},
        {"\x1b[?1000h\x1b[?1015h", 3, 2, kAlt | kCtrl, "\x1b[56;3;2M", "\x1b[59;3;2M"},
        // X10 with an extended encoding has no defined form: nothing at all.
        {"\x1b[?9h\x1b[?1006h", 1, 1, 0, "", ""},
        {"\x1b[?9h\x1b[?1015h", 1, 1, 0, "", ""},
    };
    for (const auto& c : cases) {
        MouseFixture f;
        f.Feed(c.modes);
        f.Click(c.col, c.row, c.shift);
        SCOPED_TRACE(testing::Message() << "modes " << testing::PrintToString(c.modes) << " at "
                                        << c.col << "," << c.row << " shift " << int(c.shift));
        EXPECT_EQ(f.pressed, c.press);
        EXPECT_EQ(f.released, c.release);
    }
}

TEST(MouseReports, NothingIsReportedWhenTheClickMustNotReachTheBoard) {
    struct Case {
        const char* what;
        void (*setup)(MouseFixture&);
        MouseButton button;
    };
    const Case cases[] = {
        {"reporting off", [](MouseFixture& f) { f.Feed("\x1b[?1000l"); }, MouseButton::Left},
        {"offline", [](MouseFixture& f) { f.send.link = kOffline; }, MouseButton::Left},
        {"pasting", [](MouseFixture& f) { f.send.paste = 5; }, MouseButton::Left},
        {"upload due", [](MouseFixture& f) { f.term.pump.XmodemSendRequest = true; },
         MouseButton::Left},
        {"download due", [](MouseFixture& f) { f.term.pump.XmodemRecvRequest = true; },
         MouseButton::Left},
        {"right button", [](MouseFixture&) {}, MouseButton::Right},
        {"middle button", [](MouseFixture&) {}, MouseButton::Middle},
    };
    for (const auto& c : cases) {
        MouseFixture f;
        f.Feed("\x1b[?1000h");
        // Runs after reporting is switched on, so the case's own setup or button is the only thing
        // that can silence the click.
        c.setup(f);
        f.Click(5, 5, 0, c.button);
        EXPECT_EQ(f.pressed + f.released, "") << c.what;
    }
}

TEST(MouseReports, ClicksOutsideTheCharacterAreaAreNotReported) {
    MouseFixture f;
    f.Feed("\x1b[?1000h");
    f.mouse.MouseDown({}, MouseButton::Left, 0, 80 * f.kCellW, 0);  // column 81
    f.mouse.MouseDown({}, MouseButton::Left, 0, 0, 24 * f.kCellH);  // row 25
    f.mouse.MouseDown({}, MouseButton::Left, 0, -f.kCellW, 0);      // column 0
    EXPECT_EQ(f.send.sent, "");
    // The last pixel of column 80, row 24 still counts as inside. As the sender was empty until
    // here, the report must come from this press alone.
    f.mouse.MouseDown({}, MouseButton::Left, 0, 80 * f.kCellW - 1, 24 * f.kCellH - 1);
    EXPECT_EQ(f.send.sent, Seq({27, '[', 'M', 32, 112, 56}));
}

TEST(MouseReports, TheCursorBlockReportsTheCursorsCellWhereverThePointerIs) {
    MouseFixture f;
    f.Feed("\x1b[?1000h\x1b[12;30H");
    // The pixels 3, 4 are ignored for this sender. The escape sequence above names row 12 first,
    // while the report puts column 30 first.
    f.mouse.MouseDown({MouseSender::VTcursor, {}}, MouseButton::Left, 0, 3, 4);
    EXPECT_EQ(f.send.sent, Seq({27, '[', 'M', 32, 32 + 30, 32 + 12}));
    // At the pending wrap the cursor stands in column 81; the report names column 80.
    f.send.sent.clear();
    f.Feed("\x1b[1;80HX");
    // Without the pending wrap the check below would pass for a cursor simply standing in column
    // 80.
    ASSERT_EQ(f.term.screen.CursorCol, 81);
    f.mouse.MouseDown({MouseSender::VTcursor, {}}, MouseButton::Left, 0, 0, 0);
    EXPECT_EQ(f.send.sent, Seq({27, '[', 'M', 32, 32 + 80, 33}));
}

TEST(MouseReports, AnUnexpectedSenderIsNamedInAWarningAndKeepsTheLastCell) {
    MouseFixture f;
    f.mouse.MouseMove({}, 0, 3 * f.kCellW, 2 * f.kCellH);
    EXPECT_EQ(f.mouse.MouseCol, 4);
    EXPECT_EQ(f.mouse.MouseRow, 3);
    // Pixel 0, 0 would be cell 1, 1, so finding 4 and 3 afterwards shows the position was not
    // used.
    f.mouse.MouseMove({MouseSender::Other, "Label3"}, 0, 0, 0);
    EXPECT_EQ(f.dialogs.log, "\r      WARNING: unexpected mouse move event from Label3      \r\n");
    EXPECT_EQ(f.mouse.MouseCol, 4);
    EXPECT_EQ(f.mouse.MouseRow, 3);
    EXPECT_EQ(f.send.sent, "");
}

TEST(MouseWheel, AlwaysSendsCursorKeysOneSequencePerEvent) {
    struct Case {
        ShiftState shift;
        int delta;
        std::string sent;
    };
    // Only the sign of the delta counts: 240 still sends one sequence, and 0 sends none. Shift
    // turns up and down into left and right, while Ctrl changes nothing.
    const Case cases[] = {
        {0, 120, "\x1b[A"},     {0, 1, "\x1b[A"}, {0, -120, "\x1b[B"},    {kShift, 240, "\x1b[D"},
        {kShift, -1, "\x1b[C"}, {0, 0, ""},       {kCtrl, 120, "\x1b[A"},
    };
    for (const auto& c : cases) {
        MouseFixture f;  // mouse reporting off: the wheel does not care
        EXPECT_TRUE(f.mouse.Wheel(c.shift, c.delta));
        EXPECT_EQ(f.send.sent, c.sent) << "shift " << int(c.shift) << " delta " << c.delta;
    }
}

TEST(MouseWheel, IsSilentOfflineOrBusyAndLeftToTheTextViewWhileItIsShown) {
    MouseFixture f;
    f.send.link = kOffline;
    EXPECT_TRUE(f.mouse.Wheel(0, 120));
    // Each obstacle is lifted before the next is set, so every call meets exactly one. True means
    // the wheel event was consumed even though nothing was sent.
    f.send.link = kConnected;
    f.send.paste = 1;
    EXPECT_TRUE(f.mouse.Wheel(0, 120));
    f.send.paste = 0;
    f.term.pump.XmodemRecvRequest = true;
    EXPECT_TRUE(f.mouse.Wheel(0, 120));
    f.term.pump.XmodemRecvRequest = false;
    f.keyboard.Memo1Visible = true;
    EXPECT_FALSE(f.mouse.Wheel(0, 120));
    // The sender is never cleared in this test, so one check covers all four calls.
    EXPECT_EQ(f.send.sent, "");
}

}  // namespace
}  // namespace pelmora
