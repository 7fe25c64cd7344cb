// The status bar tick: label texts and colours, cursor blink, caption, lamps, bell panel,
// inactive picture and break timing, all on a fake clock.
#include "app/status_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "serial/posix_port.h"
#include "serial/serial_link.h"
#include "support/fake_clock.h"
#include "support/pty_fixture.h"
#include "support/terminal_fixture.h"

namespace pelmora::test {
namespace {

// Feeds StatusBar::Tick hand-made inputs and checks the view it leaves behind. StatusFixture joins
// a fake clock, a terminal's screen and pump, fake keys and a fake port; a test alters some of
// these, ticks, and reads the labels, pointer, caption and cursor. Each view property has a value
// and a changed flag, and the flag tells whether the latest tick assigned it, so tests that tick
// twice can prove that nothing was redrawn. The last test swaps the fake port for a SerialLink on
// a pseudo-terminal.
struct FakeKeys final : KeyStates {
    bool CapsLockOn() const override { return caps; }
    bool ShiftDown() const override { return shift; }
    bool caps = false, shift = false;
};

struct FakePort final : StatusPort {
    std::string PortName() const override {
        // Counted so that a test can show the name is not read again on each tick; mutable because
        // PortName() is const.
        ++nameReads;
        return "COM3";
    }
    bool ModemLines(uint32_t& b) override {
        b = bits;
        return readable;
    }
    uint32_t bits = 0;
    // False stands for a port whose modem lines cannot be read, which the bar shows as dashes.
    bool readable = true;
    mutable int nameReads = 0;
};

struct StatusFixture : TerminalFixture {
    // 100000000 is a multiple of 1000, the length of four 250 ms blink phases, so a test begins in
    // phase 0. It is also larger than the oldest age used below, 90000000 ms, so subtracting an
    // age from a stamp cannot wrap below zero.
    StatusFixture() {
        // Start on a blink-cycle boundary, with room for stamps hours old.
        clock.Set(100000000);
        Fresh();
    }
    // Makes all four stamps as old as the clock, so the serial thread does not count as stalled
    // and the time labels start from zero.
    void Fresh() {
        uint64_t now = clock.NowMs();
        in.SerialHeartbeat = in.LastRxTime = in.LastTxTime = in.LastEscTime = now;
    }
    const StatusView& Tick() {
        bar.Tick(in);
        return bar.View;
    }
    const LabelView& Label(int i) { return bar.View.Label[i]; }
    // Puts the write index ahead of the read index by the wanted count, wrapping at the ring's
    // end. The count must stay below kSize: a full kSize would make both indexes equal, which
    // reads as an empty ring.
    void SetUsedBytes(int32_t used, int32_t read = 0) {
        in.RxReadIndex = read;
        in.RxWriteIndex = (read + used) % RxRing::kSize;
    }
    // Rounds up, to get the smallest byte count that a truncating percentage shows as pct. With a
    // ring of 1024 bytes, 10 % gives (10240 + 99) / 100 = 103; 102 bytes would still show as 9 %.
    // The product is 64 bits wide so that it cannot overflow.
    static int32_t BytesForPercent(int pct) {
        return int32_t((int64_t(pct) * RxRing::kSize + 99) / 100);
    }

    FakeKeys keys;
    FakePort port;
    StatusInputs in;
    // Declared last because it is built from keys and port, which have to exist by then.
    StatusBar bar{clock, term.screen, term.pump, keys, port};
};

TEST(StatusBar, Label1ShowsByteCursorAndKeyWithCrLfAsBackslashN) {
    struct Case {
        uint8_t out;
        int row, col;
        uint8_t key;
        const char* text;
    };
    // The key code shown as \n is 0xFF; a plain CR or LF code appears in hex, as 0D or 0A.
    for (const Case& c : {
             Case{0x41, 5, 12, 0x0D, "41 row=05 col=12 key=0D"},
             Case{0xAB, 24, 81, 0x7F, "AB row=24 col=81 key=7F"},
             Case{0x00, 1, 1, 0xFF, "00 row=01 col=01 key=\\n"},
             Case{0xFF, 1, 1, 0x0A, "FF row=01 col=01 key=0A"},
         }) {
        StatusFixture f;
        f.term.screen.LastOutChar = c.out;
        f.term.screen.CursorRow = c.row;
        f.term.screen.CursorCol = c.col;
        f.in.LastKeyCode = c.key;
        EXPECT_EQ(f.Tick().Label[1].Caption.value, c.text);
    }
}

TEST(StatusBar, TimeLabelsShowTenthsMinutesOrOverAnHour) {
    struct Case {
        uint64_t ms;
        const char* text;
    };
    // Ages are cut, not rounded: 12345 ms gives 12.3s, and 59999 ms stays at 59.9s instead of
    // reaching 60.0s. The format changes at exactly 60000 ms and again at 3600000 ms.
    for (const Case& c : {
             Case{0, "00.0s"},
             Case{80, "00.0s"},
             Case{12345, "12.3s"},
             Case{59999, "59.9s"},
             Case{60000, "01:00"},
             Case{61000, "01:01"},
             Case{75000, "01:15"},
             Case{3599999, "59:59"},
             Case{3600000, " >1h "},
             Case{90000000, " >1h "},
         }) {
        StatusFixture f;
        f.in.LastRxTime -= c.ms;
        f.Tick();
        EXPECT_EQ(f.Label(2).Caption.value, c.text) << c.ms;
        EXPECT_EQ(f.Label(2).Colour.value, StatusColour::None);
        StatusFixture g;
        g.in.LastTxTime -= c.ms;
        g.Tick();
        EXPECT_EQ(g.Label(3).Caption.value, c.text) << c.ms;
    }
}

// The stamp lies 5 ms ahead of the clock. A bare unsigned subtraction would wrap to an enormous
// age and show " >1h ", so an age below zero has to count as zero.
TEST(StatusBar, StampWrittenAfterTheClockReadCountsAsNow) {
    StatusFixture f;
    f.in.LastRxTime += 5;  // the serial thread stamped after the tick read the clock
    f.Tick();
    EXPECT_EQ(f.Label(2).Caption.value, "00.0s");
}

TEST(StatusBar, StalledThreadCountsFromHeartbeatInYellowWhileReading) {
    StatusFixture f;
    f.in.LinkState = kConnected;
    f.in.LastRxTime -= 5000;
    f.in.LastTxTime -= 7000;
    f.in.SerialHeartbeat -= 400;
    f.in.SerialInRead = true;
    f.Tick();
    EXPECT_TRUE(f.bar.Stalled);
    // Both labels show the heartbeat's age of 400 ms instead of their own 5 and 7 seconds.
    // SerialInRead puts the yellow on the receive label, and the transmit label is green.
    EXPECT_EQ(f.Label(2).Caption.value, "00.4s");
    EXPECT_EQ(f.Label(2).Colour.value, StatusColour::Yellow);
    EXPECT_EQ(f.Label(3).Caption.value, "00.4s");
    EXPECT_EQ(f.Label(3).Colour.value, StatusColour::Green);
    EXPECT_EQ(f.bar.View.Pointer.value, PointerShape::Hourglass);

    // Offline a stall still shows the time labels.
    f.in.LinkState = kOffline;
    f.clock.Advance(250);
    f.Tick();
    EXPECT_TRUE(f.Label(2).Visible.value);
    EXPECT_FALSE(f.Label(4).Visible.value);

    f.Fresh();
    f.clock.Advance(250);  // next blink phase, so the pointer is decided again
    // Fresh() ran before the clock moved, so the heartbeat would already be 250 ms old here; it is
    // renewed to end the stall.
    f.in.SerialHeartbeat = f.clock.NowMs();
    f.Tick();
    EXPECT_FALSE(f.bar.Stalled);
    EXPECT_EQ(f.Label(2).Colour.value, StatusColour::None);
    EXPECT_EQ(f.bar.View.Pointer.value, PointerShape::Arrow);
}

TEST(StatusBar, RingUsageShowsThePercentageAndNever100) {
    StatusFixture f;
    // No two neighbours are equal, so each step changes the caption. Reading from index 200000
    // makes the write index pass the ring's end.
    for (int pct : {98, 99, 96, 95, 94, 97}) {
        f.SetUsedBytes(StatusFixture::BytesForPercent(pct), 200000);  // indexes wrap
        f.Tick();
        char text[8];
        // The precision .2 pads with a zero, which gives the same two digits as the label.
        std::snprintf(text, sizeof text, "%.2d%%", pct);
        EXPECT_EQ(f.Label(4).Caption.value, text);
    }
    f.SetUsedBytes(RxRing::kSize - 1);  // a full ring shows 99, never 100
    f.Tick();
    EXPECT_EQ(f.Label(4).Caption.value, "99%");
}

TEST(StatusBar, RingUsageColourFollowsTheText) {
    StatusFixture f;
    struct Case {
        int pct;
        const char* text;
        StatusColour colour;
    };
    // The colour steps sit at 10, 40 and 70 percent, with 9 and 39 checking the values just below
    // two of them. One fixture serves all cases, so each caption also replaces an earlier one.
    for (const Case& c :
         {Case{0, "00%", StatusColour::Grey}, Case{9, "09%", StatusColour::Grey},
          Case{10, "10%", StatusColour::Cyan}, Case{39, "39%", StatusColour::Cyan},
          Case{40, "40%", StatusColour::Yellow}, Case{70, "70%", StatusColour::Red}}) {
        f.SetUsedBytes(StatusFixture::BytesForPercent(c.pct));
        f.Tick();
        EXPECT_EQ(f.Label(4).Caption.value, c.text);
        EXPECT_EQ(f.Label(4).Colour.value, c.colour);
    }
    // Same text: no caption or colour assignment.
    f.Tick();
    EXPECT_FALSE(f.Label(4).Caption.changed);
    EXPECT_FALSE(f.Label(4).Colour.changed);
}

TEST(StatusBar, PasteLabelCountsBytesLeft) {
    struct Case {
        uint32_t pos, len;
        const char* text;
    };
    // The position counts from 1, so the bytes left are length - position + 1: 1000 - 10 + 1 =
    // 991. The result is held between 0 and 999999, so a position past the end gives 0 instead of
    // wrapping. Position 0 means no paste: the label is hidden and its text has no brackets.
    for (const Case& c :
         {Case{10, 1000, "[000991]"}, Case{1, 1, "[000001]"}, Case{1, 5000000, "[999999]"},
          Case{9, 5, "[000000]"}, Case{0, 1000, "000000"}}) {
        StatusFixture f;
        f.in.PastePos = c.pos;
        f.in.PasteLen = c.len;
        f.Tick();
        EXPECT_EQ(f.Label(7).Caption.value, c.text);
        EXPECT_EQ(f.Label(7).Visible.value, c.pos != 0);
    }
}

TEST(StatusBar, PasteLabelIsCyanWithinHalfASecondOfAnEscapeSequence) {
    StatusFixture f;
    f.in.PastePos = 1;
    f.in.PasteLen = 100;
    // The fixture has just set LastEscTime to the present, so the escape sequence is 0 ms old
    // here.
    f.Tick();
    EXPECT_EQ(f.Label(7).Colour.value, StatusColour::Cyan);
    f.clock.Advance(501);
    // Moves the text from [000100] to [000099]; without a new text the colour would not be decided
    // again, even after 501 ms.
    f.in.PastePos = 2;
    f.Tick();
    EXPECT_EQ(f.Label(7).Colour.value, StatusColour::Green);
    f.in.LastEscTime = f.clock.NowMs();
    f.Tick();  // same text: the colour stays until the text changes
    EXPECT_EQ(f.Label(7).Colour.value, StatusColour::Green);
}

TEST(StatusBar, ModemLabel) {
    struct Case {
        int32_t link;
        bool readable;
        uint32_t bits;
        const char* text;
    };
    // A capital name means that its line is set. State 0 gives the lamp test text without looking
    // at the lines; the label is hidden in that state unless LampTest is on, so the text is seen
    // during a lamp test. When the lines cannot be read, dashes replace all four names.
    for (const Case& c : {
             Case{0, true, 0, "## lamp test ##"},
             Case{2, true, 0, "dtr rts cts dsr"},
             Case{2, true, kModemDtr | kModemCts, "DTR rts CTS dsr"},
             Case{2, true, kModemRts | kModemDsr, "dtr RTS cts DSR"},
             Case{2, false, 0, "--- --- --- ---"},
         }) {
        StatusFixture f;
        f.in.LinkState = LinkStateValue(c.link);
        f.port.readable = c.readable;
        f.port.bits = c.bits;
        EXPECT_EQ(f.Tick().Label[8].Caption.value, c.text);
    }
}

TEST(StatusBar, CaptionNamesThePlatformAndThisBuildsDate) {
    EXPECT_EQ(CaptionBuildDate("Dec 21 2026"), "21-dec-2026");
    // The input has the form of __DATE__, which pads a day below ten with a space; the caption
    // needs a zero there.
    EXPECT_EQ(CaptionBuildDate("Jan  5 2027"), "05-jan-2027");
    EXPECT_EQ(CaptionBuildDate("Sep 30 2030"), "30-sep-2030");
    // A result of 0 from rfind with start 0 means that the caption begins with this text.
    EXPECT_EQ(ProgramCaption().rfind("Graphical VT Terminal (linux)   build: ", 0), 0u);
    EXPECT_EQ(ProgramCaption().find("2021"), std::string::npos);
}

TEST(StatusBar, CaptionFollowsLinkStateChangesOnly) {
    StatusFixture f;
    f.Tick();
    const std::string caption = "Graphical VT Terminal (linux)   build: " + CaptionBuildDate();
    EXPECT_EQ(f.bar.View.Caption.value, caption);
    EXPECT_EQ(f.bar.View.Title.value, "offline");

    f.in.LinkState = kConnected;
    f.in.BaudRate = 38400;
    f.Tick();
    EXPECT_EQ(f.bar.View.Caption.value, "COM3:38400   " + caption);
    EXPECT_EQ(f.bar.View.Title.value, "COM3:38400");
    f.Tick();
    EXPECT_FALSE(f.bar.View.Caption.changed);
    // Three ticks have run, but the port name was read once, when the link became connected.
    EXPECT_EQ(f.port.nameReads, 1);

    f.in.LinkState = LinkStateValue(1);  // no caption of its own
    f.Tick();
    EXPECT_FALSE(f.bar.View.Caption.changed);
    // The new state is remembered even though it leaves the caption alone.
    EXPECT_EQ(f.bar.ShownLinkState, 1);
}

TEST(StatusBar, CursorGreenWhenLettersComeOutUpperCase) {
    struct Case {
        bool caps, shift;
        StatusColour colour;
    };
    // Caps lock and shift cancel each other, so the cursor is green when exactly one of them is
    // on.
    for (const Case& c :
         {Case{false, false, StatusColour::Red}, Case{true, false, StatusColour::Green},
          Case{false, true, StatusColour::Green}, Case{true, true, StatusColour::Red}}) {
        StatusFixture f;
        f.keys.caps = c.caps;
        f.keys.shift = c.shift;
        f.Tick();
        EXPECT_EQ(f.bar.View.CursorColour.value, c.colour);
        // Red is the colour the view starts with, so the first tick assigns a colour for green
        // alone.
        EXPECT_EQ(f.bar.View.CursorColour.changed, c.colour != StatusColour::Red);
    }
}

TEST(StatusBar, CursorBlinksHalfSecondsAndShowsAtOnceWhenMoved) {
    StatusFixture f;
    // Phases 0..3 of 250 ms each: shown, shown, hidden, hidden.
    for (bool shown : {true, true, false, false, true}) {
        f.Tick();
        EXPECT_EQ(f.bar.View.CursorVisible.value, shown) << f.bar.BlinkPhase;
        f.clock.Advance(250);
    }
    // The loop ended 1250 ms after the start, in phase 1; another 500 ms leads to phase 3.
    f.clock.Advance(500);  // phase 3: hidden
    f.Tick();
    EXPECT_FALSE(f.bar.View.CursorVisible.value);
    // The clock stands still, so this shows that a move overrides the hidden phase at once. The
    // tick uses up the flag, and the blink goes on as usual afterwards.
    f.term.screen.CursorMoved = true;
    f.Tick();
    EXPECT_TRUE(f.bar.View.CursorVisible.value);
    EXPECT_FALSE(f.term.screen.CursorMoved);

    // Variant 0 has the cursor disabled, variant 1 has it enabled during a paste. Either is enough
    // to keep it hidden, even in a visible phase and just after a move.
    for (int variant = 0; variant < 2; ++variant) {
        StatusFixture g;
        g.term.screen.CursorEnabled = variant != 0;
        g.in.PastePos = variant == 0 ? 0 : 7;
        g.term.screen.CursorMoved = true;
        g.Tick();
        EXPECT_FALSE(g.bar.View.CursorVisible.value);
    }
}

TEST(StatusBar, OnlineLampBlinksWhileOutputPaused) {
    StatusFixture f;
    f.term.pump.OutputPaused = true;
    // The lamp changes with each 250 ms phase, twice as fast as the cursor, which keeps its state
    // for two phases.
    for (StatusColour c : {StatusColour::Yellow, StatusColour::Green, StatusColour::Yellow}) {
        f.Tick();
        EXPECT_EQ(f.Label(5).Colour.value, c) << f.bar.BlinkPhase;
        f.clock.Advance(250);
    }
    f.term.pump.OutputPaused = false;
    f.Tick();
    EXPECT_EQ(f.Label(5).Colour.value, StatusColour::Green);
}

TEST(StatusBar, HourglassDuringXmodemRequest) {
    StatusFixture f;
    // The heartbeat is fresh, so the hourglass comes from the request and not from a stall.
    f.term.pump.XmodemSendRequest = true;
    f.Tick();
    EXPECT_EQ(f.bar.View.Pointer.value, PointerShape::Hourglass);
}

TEST(StatusBar, LabelVisibility) {
    struct Case {
        int32_t link;
        bool lamp, logging;
        uint32_t paste;
        bool v2, v4, v6, v7;  // Label2/3, Label4/5/8, Label6, Label7
    };
    // The link state governs labels 2 to 5 and 8, the log label 6 and the paste label 7,
    // independently of each other. State 1 shows the same labels as state 2, and the lamp test
    // shows them all while offline.
    for (const Case& c : {
             Case{0, false, false, 0, false, false, false, false},
             Case{2, false, false, 0, true, true, false, false},
             Case{1, false, false, 0, true, true, false, false},
             Case{0, false, true, 0, false, false, true, false},
             Case{0, false, false, 3, false, false, false, true},
             Case{0, true, false, 0, true, true, true, true},
         }) {
        StatusFixture f;
        f.in.LinkState = LinkStateValue(c.link);
        f.in.LampTest = c.lamp;
        f.term.screen.Logging = c.logging;
        f.in.PastePos = c.paste;
        f.in.PasteLen = 10;
        const StatusView& v = f.Tick();
        EXPECT_TRUE(v.Label[1].Visible.value);
        EXPECT_EQ(v.Label[2].Visible.value, c.v2);
        EXPECT_EQ(v.Label[3].Visible.value, c.v2);
        EXPECT_EQ(v.Label[4].Visible.value, c.v4);
        EXPECT_EQ(v.Label[5].Visible.value, c.v4);
        EXPECT_EQ(v.Label[8].Visible.value, c.v4);
        EXPECT_EQ(v.Label[6].Visible.value, c.v6);
        EXPECT_EQ(v.Label[7].Visible.value, c.v7);
    }
}

TEST(StatusBar, NothingIsAssignedWhenNothingChanged) {
    StatusFixture f;
    f.in.LinkState = kConnected;
    f.Tick();
    // The clock has not moved, so the inputs of the second tick equal those of the first. The
    // first tick may assign whatever it likes; the flags read below belong to the second.
    f.Fresh();
    f.Tick();  // same blink phase, same clock
    const StatusView& v = f.bar.View;
    for (int i = 1; i <= 8; ++i) {
        EXPECT_FALSE(v.Label[i].Caption.changed) << i;
        EXPECT_FALSE(v.Label[i].Colour.changed) << i;
        EXPECT_FALSE(v.Label[i].Visible.changed) << i;
    }
    EXPECT_FALSE(v.CursorColour.changed || v.CursorVisible.changed || v.Pointer.changed ||
                 v.Caption.changed || v.Title.changed || v.Image3Visible.changed || v.HidePanel2);
}

TEST(StatusBar, BellPanelHidesWhenItsCountdownRunsOut) {
    StatusFixture f;
    f.bar.Panel2Tag = 3000;
    int ticks = 0;
    // The clock is not advanced: the countdown loses 15 per tick, whatever the time, so 3000 takes
    // 200 ticks. The limit of 1000 keeps a broken countdown from looping forever.
    while (!f.bar.View.HidePanel2 && ticks < 1000) {
        f.Tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 200);
    EXPECT_EQ(f.bar.Panel2Tag, 0);
    // The hide signal lasts for a single tick; once the count is at 0, further ticks do not repeat
    // it.
    f.Tick();
    EXPECT_FALSE(f.bar.View.HidePanel2);

    // 20 goes to 5 and then to 0, not to -10, so the panel hides on the second tick.
    f.bar.Panel2Tag = 20;  // not a multiple of the interval: stops at 0
    f.Tick();
    EXPECT_FALSE(f.bar.View.HidePanel2);
    f.Tick();
    EXPECT_TRUE(f.bar.View.HidePanel2);
}

// How long the tick may sleep: what shows changes only at the next blink quarter, or at the
// next tenth or second of a time label that shows (from the heartbeat while stalled).
TEST(StatusBar, NextChangeIsTheNearestBlinkQuarterOrTimeLabelStep) {
    struct Case {
        const char* name;
        uint64_t intoQuarter;  // ms past a blink-quarter boundary
        bool connected;
        uint64_t rxAgo, txAgo, heartbeatAgo;
        int panel2;
        int want;
    };
    // The nearest step wins. A receive age of 1234 ms shows its next tenth at 1300, in 66 ms. At
    // 75400 the next second is 600 ms away, so the blink at 250 comes first, but at 75900 the
    // second comes after 100. During a stall the heartbeat's age counts, also offline: 470 leaves
    // 30. A running bell panel needs the next tick after 15 ms.
    for (const Case& c : {
             Case{"offline: the blink", 0, false, 1234, 1234, 0, 0, 250},
             Case{"offline, later in the quarter", 40, false, 1234, 1234, 0, 0, 210},
             Case{"a tenth of the Rx label", 0, true, 1234, 10000, 0, 0, 66},
             Case{"a tenth of the Tx label", 0, true, 10000, 59990, 0, 0, 10},
             Case{"seconds after a minute", 0, true, 75400, 2 * 3600000, 0, 0, 250},
             Case{"the next second nearer", 0, true, 75900, 2 * 3600000, 0, 0, 100},
             Case{"over an hour: the blink", 100, true, 2 * 3600000, 3600000, 0, 0, 150},
             Case{"stalled: from the heartbeat", 0, true, 10, 10, 450, 0, 50},
             Case{"stalled offline shows the labels", 0, false, 10, 10, 470, 0, 30},
             Case{"the bell panel counts ticks", 0, false, 0, 0, 0, 3000, 15},
         }) {
        StatusFixture f;
        // Moves the clock off the phase boundary, so the stamps have to be worked out again from
        // the new time.
        f.clock.Set(100000000 + c.intoQuarter);
        const uint64_t now = f.clock.NowMs();
        f.in.LinkState = c.connected ? kConnected : kOffline;
        f.in.LastRxTime = now - c.rxAgo;
        f.in.LastTxTime = now - c.txAgo;
        f.in.SerialHeartbeat = now - c.heartbeatAgo;
        f.bar.Panel2Tag = c.panel2;
        f.Tick();
        EXPECT_EQ(f.bar.NextChangeMs(f.in), c.want) << c.name;
    }
}

TEST(StatusBar, InactivePictureInTheTopRightCorner) {
    StatusFixture f;
    f.bar.Image1Width = 648;
    f.Tick();
    EXPECT_FALSE(f.bar.View.Image3Visible.value);
    EXPECT_FALSE(f.bar.View.Image3Visible.changed);

    f.in.AppActive = false;
    f.Tick();
    EXPECT_TRUE(f.bar.View.Image3Visible.changed);
    EXPECT_TRUE(f.bar.View.Image3Visible.value);
    // The picture is 150 wide from the right edge of Image1, so its left side is at 498.
    EXPECT_EQ(f.bar.View.Image3Left, 648 - 150);

    f.in.AppActive = true;
    // An open dialog freezes the picture: the program is active again, yet it stays visible until
    // the dialog has closed.
    f.in.DialogOpen = true;
    f.Tick();
    EXPECT_FALSE(f.bar.View.Image3Visible.changed);

    f.in.DialogOpen = false;
    f.Tick();
    EXPECT_FALSE(f.bar.View.Image3Visible.value);
    EXPECT_EQ(f.bar.View.Image3Left, 0);
}

TEST(StatusBar, LinkPortOnAPtyReportsNoModemLines) {
    PtyPair pty;
    FakeClock clock;
    TapPortIo io;  // the real port calls, recorded
    SerialLink link(clock, io);
    PortFd fd = kInvalidPort;
    ASSERT_EQ(io.Open(pty.slavePath, fd), 0);
    // The test fills in the link's fields itself, in place of a real connect, including the
    // heartbeat, which would otherwise not match the fake clock.
    link.PortHandle.store(fd);
    link.PortName.Store(pty.slavePath);
    link.BaudRate.store(115200);
    link.LinkState.store(kConnected);
    link.SerialHeartbeat.store(clock.NowMs());
    link.Rx().Push('x');

    TerminalFixture t;
    FakeKeys keys;
    LinkStatusPort port(link);
    StatusBar bar(clock, t.term.screen, t.term.pump, keys, port);
    StatusInputs in;
    // Copies the link's state into the plain inputs that Tick() reads. The one byte pushed above
    // appears as a distance of 1 between the ring indexes, too little for a whole percent.
    ReadLinkInputs(link, in);
    EXPECT_EQ(in.RxWriteIndex - in.RxReadIndex, 1);
    bar.Tick(in);
    // A pseudo-terminal has no modem lines, so the query on the real descriptor fails and the
    // label shows dashes, though the link counts as connected.
    EXPECT_EQ(bar.View.Label[8].Caption.value, "--- --- --- ---");
    EXPECT_EQ(bar.View.Title.value, pty.slavePath + ":115200");
    EXPECT_EQ(bar.View.Label[4].Caption.value, "00%");
}

}  // namespace
}  // namespace pelmora::test
