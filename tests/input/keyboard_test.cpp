// The key handlers: what each key sends while connected, what it shows while offline, and
// when nothing leaves (paste, XMODEM transfer, text view).
#include "input/keyboard.h"

#include <gtest/gtest.h>

#include "support/terminal_fixture.h"

namespace pelmora::test {
namespace {

using namespace std::string_literals;

// Drives a Keyboard wired to the fixture's terminal and recording sender, starting connected;
// tests for the offline echo switch send.link before the first key. The two time stamps are
// declared before the keyboard because it is built with references to them.
struct KeyFixture : TerminalFixture {
    KeyFixture() { send.link = kConnected; }
    // Key down, then the character unless the key was consumed, as the window delivers.
    void Press(uint16_t vk, ShiftState shift, int ch = -1) {
        // KeyDown takes vk by reference and sets it to 0 when it has consumed the key. No
        // character may follow then, or a key such as Tab would be sent twice. A ch of -1 stands
        // for a key that yields no character.
        keyboard.KeyDown(vk, shift);
        if (vk != 0 && ch >= 0) {
            char c = char(ch);
            keyboard.KeyPress(c);
        }
    }
    void Release(uint16_t vk, ShiftState shift) { keyboard.KeyUp(vk, shift); }
    void Type(char c) { keyboard.KeyPress(c); }

    std::atomic<uint64_t> lastRx{0}, lastTx{0};
    Keyboard keyboard{clock, term.screen, term.pump, send, lastRx, lastTx};
};

TEST(Keyboard, KeyDownTable) {
    // Some rows send nothing yet are consumed, such as Alt+5 or Ctrl+Space: they are swallowed
    // here so that no character follows, and any command runs on release. Ctrl+K is not consumed,
    // since its control character arrives through KeyPress.
    struct Case {
        uint16_t vk;
        ShiftState shift;
        std::string sent;
        bool consumed;
        int code;  // LastKeyCode afterwards; the fixture starts it at 0x55
    };
    const Case cases[] = {
        {kVkTab, 0, "\t", true, 9},
        {kVkTab, kCtrl, "\t", true, 9},
        {kVkEscape, 0, "", false, 0x55},
        {kVkPrior, 0, "\x1b[5~", true, 0x55},
        {kVkNext, 0, "\x1b[6~", true, 0x55},
        {kVkEnd, 0, "\x1b[4~", true, 0x55},
        {kVkHome, 0, "\x1b[1~", true, 0x55},
        {kVkHome, kCtrl, "\x1b[1~", true, 0x55},
        {kVkLeft, 0, "\x1b[D", true, 0x55},
        {kVkUp, 0, "\x1b[A", true, 0x55},
        {kVkUp, kCtrl, "\x1b[A", true, 0x55},
        {kVkUp, kShift, "\x1b[A", true, 0x55},
        {kVkUp, kAlt, "", false, 0x55},
        {kVkRight, 0, "\x1b[C", true, 0x55},
        {kVkDown, 0, "\x1b[B", true, 0x55},
        {kVkInsert, 0, "\x1b[2~", true, 0x55},
        {kVkDelete, 0, "\x7f", true, 127},
        {kVkF10, 0, "", true, 0x55},
        {kVkF10, kAlt, "", false, 0x55},
        {kVkScroll, 0, "", true, 0x55},
        {kVkReturn, 0, "", false, 0x55},
        {kVkReturn, kShift, "", false, 0x55},
        {kVkReturn, kCtrl, "\n", true, 10},
        {kVkReturn, kAlt, "\r\n", true, 255},
        {kVkReturn, kCtrl | kAlt, "\r\n", true, 255},
        {kVk0, kCtrl, "\0"s, true, 0},
        {kVk0, kAlt, "\0"s, true, 0},
        {kVk0, 0, "", false, 0x55},
        {kVkSpace, kCtrl, "", true, 0x55},
        {kVkSpace, kAlt, "", true, 0x55},
        {kVkSpace, 0, "", false, 0x55},
        {kVk0 + 5, kAlt, "", true, 0x55},
        {kVkA + 10, kAlt, "", true, 0x55},
        {kVkA + 10, kCtrl, "", false, 0x55},
        {kVkComma, kAlt, "", true, 0x55},
        {kVkPeriod, kAlt, "", true, 0x55},
        {kVkPeriod, 0, "", false, 0x55},
    };
    // 0x55 is not a code that a row produces, so finding it afterwards means LastKeyCode was left
    // alone. A fresh fixture for each row keeps the sent bytes apart.
    for (const Case& c : cases) {
        KeyFixture f;
        f.keyboard.LastKeyCode = 0x55;
        uint16_t vk = c.vk;
        f.keyboard.KeyDown(vk, c.shift);
        SCOPED_TRACE(testing::Message() << "vk " << c.vk << " shift " << int(c.shift));
        EXPECT_EQ(f.send.sent, c.sent);
        EXPECT_EQ(vk == 0, c.consumed);
        EXPECT_EQ(f.keyboard.LastKeyCode, c.code);
    }
}

// Pressing sends nothing; the sequence leaves on release. Shift picks the second column, which is
// empty for F1, F2, F11 and F12, and Ctrl or Alt suppresses the key. Plain F11 and F12 also set
// XmodemWatch to 250, which their shifted forms must not do.
TEST(Keyboard, FunctionKeysSendOnReleaseWithTheShiftColumn) {
    struct Case {
        int n;  // F1..F12
        const char* plain;
        const char* shifted;
    };
    const Case cases[] = {
        {1, "\x1b[11~", ""},          {2, "\x1b[12~", ""},         {3, "\x1b[13~", "\x1b[25~"},
        {4, "\x1b[14~", "\x1b[26~"},  {5, "\x1b[15~", "\x1b[28~"}, {6, "\x1b[17~", "\x1b[29~"},
        {7, "\x1b[18~", "\x1b[31~"},  {8, "\x1b[19~", "\x1b[32~"}, {9, "\x1b[20~", "\x1b[33~"},
        {10, "\x1b[21~", "\x1b[34~"}, {11, "\x1b[23~", ""},        {12, "\x1b[24~", ""},
    };
    for (const Case& c : cases) {
        const uint16_t vk = uint16_t(kVkF1 + c.n - 1);
        SCOPED_TRACE(c.n);
        KeyFixture f;
        f.Press(vk, 0);
        EXPECT_EQ(f.send.sent, "");
        f.Release(vk, 0);
        EXPECT_EQ(f.send.sent, c.plain);
        EXPECT_EQ(f.term.pump.XmodemWatch, c.n >= 11 ? 250 : 0);

        // This release has no key down before it, so the modifiers of the release itself decide.
        KeyFixture s;
        s.Release(vk, kShift);
        EXPECT_EQ(s.send.sent, c.shifted);
        EXPECT_EQ(s.term.pump.XmodemWatch, 0);

        for (ShiftState mod : {ShiftState(kCtrl), ShiftState(kAlt), ShiftState(kCtrl | kShift)}) {
            KeyFixture m;
            m.Release(vk, mod);
            EXPECT_EQ(m.send.sent, "");
        }
    }
}

// Enter sends a lone carriage return, with no line feed. The arrow goes out as a sequence from
// KeyDown and leaves LastKeyCode at the last character, 0x01.
TEST(Keyboard, CharactersAreSentOneByteEach) {
    KeyFixture f;
    f.Press(kVkA, 0, 'a');
    f.Press(kVkReturn, 0, '\r');
    f.Press(kVkBack, 0, '\b');
    f.Press(kVkEscape, 0, 0x1B);
    f.Press(kVkA, kCtrl, 0x01);
    f.Press(kVkUp, 0, -1);
    EXPECT_EQ(f.send.sent, "a\r\b\x1b\x01\x1b[A");
    EXPECT_EQ(f.keyboard.LastKeyCode, 0x01);
}

// The cancel flag must be set before the checks for a paste or a missing link can drop the key.
// The byte itself is not sent, as a receive is requested.
TEST(Keyboard, CtrlCAsksTheTransferToStopInEveryState) {
    for (LinkStateValue link : {kOffline, kConnected}) {
        for (uint32_t paste : {0u, 5u}) {
            KeyFixture f;
            f.send.link = link;
            f.send.paste = paste;
            f.term.pump.XmodemRecvRequest = true;
            f.Type(0x03);
            EXPECT_TRUE(f.keyboard.XmodemCancel);
            EXPECT_EQ(f.send.sent, "");
        }
    }
}

// Control characters appear as two or more decimal digits, so Escape is <27> and not <1B>, while a
// key sequence is shown as esc with the rest in quotes.
TEST(Keyboard, OfflineEchoShowsWhatWouldBeSent) {
    struct Case {
        uint16_t vk;
        ShiftState shift;
        int ch;
        bool up;  // released instead of pressed
        const char* shown;
    };
    const Case cases[] = {
        {kVkUp, 0, -1, false, " esc\"[A\" "},
        {kVk0, kCtrl, -1, false, "<00>"},
        {kVkA, kCtrl, 0x01, false, "<01>"},
        {kVkEscape, 0, 0x1B, false, "<27>"},
        {kVkA + 25, kCtrl, 0x1A, false, "<26>"},
        {kVkTab, 0, -1, false, "        x"},  // the tab moves on; x marks where to
        {kVkDelete, 0, -1, false, "?"},       // the text copy keeps 0x7F as ?
        {kVkA + 1, 0, 'b', false, "b"},
        {uint16_t(kVkF1 + 4), 0, -1, true, " esc\"[15~\" "},
    };
    for (const Case& c : cases) {
        KeyFixture f;
        f.send.link = kOffline;
        f.clock.Advance(77);
        if (c.up)
            f.Release(c.vk, c.shift);
        else
            f.Press(c.vk, c.shift, c.ch);
        if (c.vk == kVkTab) f.Type('x');
        // The prefix check covers the text with its spaces, and the length check proves that
        // nothing follows. For the Up key the shown text has 9 characters, the last a space, so
        // the trimmed row must have 8.
        EXPECT_EQ(f.Row(1).substr(0, std::string_view(c.shown).size()), c.shown) << c.vk;
        EXPECT_EQ(f.RowTrimmed(1).size(), std::string(c.shown).find_last_not_of(' ') + 1);
        EXPECT_EQ(f.send.sent, "");
    }
}

// Offline, a typed character counts as both sent and received, so both stamps take the current
// time. The carriage return moves the cursor to column 1 and leaves the row's text standing.
TEST(Keyboard, OfflineTypingStampsRxAndTxAndEnterReturnsTheCarriage) {
    KeyFixture f;
    f.send.link = kOffline;
    f.clock.Advance(1234);
    f.Type('h');
    f.Type('i');
    EXPECT_EQ(f.lastRx.load(), f.clock.NowMs());
    EXPECT_EQ(f.lastTx.load(), f.clock.NowMs());
    f.Type('\r');
    EXPECT_EQ(f.term.screen.CursorCol, 1);
    EXPECT_EQ(f.RowTrimmed(1), "hi");

    // Key-down echo leaves the stamps alone.
    f.clock.Advance(10);
    f.Press(kVkUp, 0);
    EXPECT_EQ(f.lastRx.load(), f.clock.NowMs() - 10);
}

// A non-zero paste count, a requested transfer or the open text view blocks both routes out: the
// bytes to the link and the offline echo, which is why the row is checked as well. The keys cover
// KeyDown, KeyPress and KeyUp.
TEST(Keyboard, NothingLeavesDuringPasteTransferOrTextView) {
    struct Case {
        LinkStateValue link;
        uint32_t paste;
        bool xmodem, memo;
    };
    for (const Case& c : {Case{kConnected, 3, false, false}, Case{kOffline, 3, false, false},
                          Case{kConnected, 0, true, false}, Case{kConnected, 0, false, true},
                          Case{kOffline, 0, false, true}}) {
        KeyFixture f;
        f.send.link = c.link;
        f.send.paste = c.paste;
        f.term.pump.XmodemSendRequest = c.xmodem;
        f.keyboard.Memo1Visible = c.memo;
        f.Press(kVkUp, 0);
        f.Press(kVk0, kCtrl);
        f.Press(kVkA, 0, 'a');
        f.Release(uint16_t(kVkF1 + 4), 0);
        f.Release(kVkF11, 0);
        EXPECT_EQ(f.send.sent, "");
        EXPECT_EQ(f.RowTrimmed(1), "");
    }
}

// The stamp has to be made before the text view check ends the handling, on key down and on
// release alike.
TEST(Keyboard, KeyEventsStampLastKeyTimeEvenInTheTextView) {
    KeyFixture f;
    f.keyboard.Memo1Visible = true;
    f.clock.Advance(500);
    uint16_t vk = kVkA;
    f.keyboard.KeyDown(vk, 0);
    EXPECT_EQ(f.term.pump.LastKeyTime, f.clock.NowMs());
    f.clock.Advance(500);
    f.keyboard.KeyUp(vk, 0);
    EXPECT_EQ(f.term.pump.LastKeyTime, f.clock.NowMs());
}

TEST(Keyboard, HotKeyCommandsRunAfterTheFunctionKeysAndMayReplaceTheString) {
    // The string arrives by reference, already holding the function key's sequence, and whatever
    // the handler leaves in it is sent. The handler is declared before the fixture, so it outlives
    // the keyboard that is given its address.
    struct Hot final : HotKeyCommands {
        void OnKeyRelease(uint16_t key, ShiftState /*shift*/, std::string& s) override {
            seen = s;
            if (key == kVkA + 6) s = "\0/"s;  // a control string holding a NUL
        }
        std::string seen;
    } hot;
    KeyFixture f;
    f.keyboard.SetHotKeys(&hot);
    f.Release(kVkF1, 0);
    EXPECT_EQ(hot.seen, "\x1b[11~");
    f.Release(kVkA + 6, kAlt);
    // The sender's record adds up over both releases, so F1's sequence comes first. The s suffix
    // keeps the NUL in the expected string.
    EXPECT_EQ(f.send.sent, "\x1b[11~\0/"s);

    // Offline the release path makes no "<00>": PutChar drops the NUL.
    f.send.link = kOffline;
    f.Release(kVkA + 6, kAlt);
    EXPECT_EQ(f.RowTrimmed(1), "/");
}

}  // namespace
}  // namespace pelmora::test
