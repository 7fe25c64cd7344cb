// The Timer1 tick: answers, the XMODEM announcement window, pausing, budget and idle skipping.
#include <gtest/gtest.h>

#include <vector>

#include "support/terminal_fixture.h"

namespace pelmora::test {
namespace {

TEST(ReceivePump, EnqIsAnsweredOnlyWhileConnectedAndNotPasting) {
    struct Case {
        LinkStateValue link;
        uint32_t paste;
        std::string sent;
    };
    for (const Case& c :
         {Case{kConnected, 0, "\x06"}, Case{kOffline, 0, ""}, Case{kConnected, 5, ""}}) {
        TerminalFixture f;
        f.send.link = c.link;
        f.send.paste = c.paste;
        f.Receive("\x05\x1b[6n");
        EXPECT_EQ(f.send.sent, c.paste || c.link != kConnected ? "" : "\x06\x1b[1;1R");
        EXPECT_EQ(f.RowTrimmed(1), "");
    }
}

TEST(ReceivePump, ANearlyFullRingStopsThePaintingWithHysteresis) {
    TerminalFixture f;
    f.term.pump.OutputPaused = true;  // the ring keeps what the test puts in
    f.rx->PublishRead(200000);        // the indexes wrap
    struct Step {
        int pct;
        bool overload;
    };
    for (const Step& s : {Step{98, false}, Step{99, true}, Step{96, true}, Step{95, true},
                          Step{94, false}, Step{97, false}}) {
        // The smallest count that gives the percentage.
        const int32_t used = int32_t((int64_t(s.pct) * RxRing::kSize + 99) / 100);
        f.rx->PublishWrite(f.rx->ReadIndex() + used);
        f.Receive("");
        EXPECT_EQ(f.term.screen.RxOverload, s.overload) << s.pct;
    }
}

TEST(ReceivePump, AnnouncementInWindowStopsThePump) {
    TerminalFixture f;
    f.term.pump.XmodemWatch = 250;
    f.Receive("xmodem rec");
    EXPECT_FALSE(f.term.pump.XmodemRequest);
    f.Receive("eive\r\nrest");  // split over ticks, still found
    EXPECT_TRUE(f.term.pump.XmodemRecvRequest);
    EXPECT_TRUE(f.term.pump.XmodemRequest);
    EXPECT_EQ(f.RowTrimmed(1), "xmodem receive");
    EXPECT_EQ(f.rx->Count(), 4);  // left for the transfer
    f.Receive("");
    EXPECT_EQ(f.rx->Count(), 4);
}

TEST(ReceivePump, AnnouncementMatchingRules) {
    struct Case {
        const char* text;
        bool recv;
        bool send;
    };
    const Case cases[] = {
        {"XMODEM SEND\r\n", false, true},
        {"XMODEM\t SEND\r\n", false, true},       // TAB is not stored
        {"XMODEM  SEND\r\n", false, false},       // a second space is
        {"XMODEM \x1b[mSEND\r\n", false, false},  // '[' and 'm' are stored
        {"XMODEM RECEIVE\n", false, false},
    };
    for (const Case& c : cases) {
        TerminalFixture f;
        f.term.pump.XmodemWatch = 250;
        f.Receive(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.term.pump.XmodemRecvRequest, c.recv);
        EXPECT_EQ(f.term.pump.XmodemSendRequest, c.send);
    }
}

TEST(ReceivePump, AnnouncementOutsideWindowOrAfterItClosesIsIgnored) {
    TerminalFixture f;
    f.Receive("XMODEM SEND\r\n");
    EXPECT_FALSE(f.term.pump.XmodemRequest);
    f.term.pump.XmodemWatch = 30;
    f.Receive("XMODEM ");  // window 30 -> 15
    f.Receive("");         // 15 -> 0: tail emptied
    f.term.pump.XmodemWatch = 250;
    f.Receive("SEND\r\n");
    EXPECT_FALSE(f.term.pump.XmodemRequest);
}

TEST(ReceivePump, PausedOutputWaitsInTheRing) {
    TerminalFixture f;
    f.term.pump.OutputPaused = true;
    f.Receive("abc");
    EXPECT_EQ(f.rx->Count(), 3);
    EXPECT_EQ(f.RowTrimmed(1), "");
    f.term.pump.OutputPaused = false;
    f.Receive("");
    EXPECT_EQ(f.RowTrimmed(1), "abc");
    EXPECT_EQ(f.term.pump.CursorBlockLeft, 3 * TerminalFixture::kCellW);
}

// A log that takes a millisecond of the fake clock for every byte written to it: bytes that
// cost time on their way to the screen.
class SlowLog final : public LogSink {
  public:
    explicit SlowLog(FakeClock& clock) : clock_(clock) {}
    bool Append(uint8_t, bool) override {
        clock_.Advance(1);
        return true;
    }
    void Close() override {}

  private:
    FakeClock& clock_;
};

TEST(ReceivePump, ATickTakesThe30MsBudgetsWorthOfBytesAndLeavesTheRestForTheNext) {
    TerminalFixture f;
    SlowLog log(f.clock);
    f.term.screen.Log = &log;
    f.term.screen.Logging = true;
    for (int i = 0; i < 100; ++i) f.rx->Push('x');
    // At a millisecond a byte, each tick takes 30 bytes: 30, 30, 30, then the last 10.
    std::vector<int> left;
    for (int i = 0; i < 4; ++i) {
        f.Receive("");
        left.push_back(f.rx->Count());
    }
    EXPECT_EQ(left, (std::vector<int>{70, 40, 10, 0}));
    EXPECT_EQ(f.RowTrimmed(2), std::string(20, 'x'));  // all 100 shown, 80 to a row
}

TEST(ReceivePump, EveryOtherTickSkippedWithoutIdleTime) {
    TerminalFixture f;
    f.term.pump.LastIdleTime = f.clock.NowMs() - 500;
    int ran = 0;
    for (int i = 0; i < 4; ++i) ran += f.term.pump.Tick();
    EXPECT_EQ(ran, 2);
}

// Between ticks, bytes are taken as they arrive; a stream is left to the ticks within 5 ms of
// the last run that took bytes, and so is everything while the ticks are being halved.
TEST(ReceivePump, ArrivalsAreShownAtOnceButNotOnTheHeelsOfTheLastRun) {
    TerminalFixture f;
    f.clock.Advance(100);
    auto arrive = [&](const char* s) {
        for (const char* p = s; *p; ++p) f.rx->Push(uint8_t(*p));
        return f.term.pump.Arrived();
    };
    f.term.pump.LastIdleTime = f.clock.NowMs();
    EXPECT_TRUE(arrive("ab"));
    EXPECT_EQ(f.RowTrimmed(1), "ab");
    EXPECT_EQ(f.term.pump.CursorBlockLeft, 2 * TerminalFixture::kCellW);
    f.clock.Advance(4);
    EXPECT_FALSE(arrive("c"));
    EXPECT_EQ(f.rx->Count(), 1);
    f.clock.Advance(1);
    EXPECT_TRUE(arrive(""));
    EXPECT_EQ(f.RowTrimmed(1), "abc");

    f.clock.Advance(200);  // no idle moment since: the ticks take the bytes
    EXPECT_FALSE(arrive("d"));
    EXPECT_EQ(f.RowTrimmed(1), "abc");
    f.Receive("");
    EXPECT_EQ(f.RowTrimmed(1), "abcd");
}

TEST(ReceivePump, ScrollUpRequestCreepsWhileKeyHeld) {
    TerminalFixture f;
    f.Receive("top\x1b[3;1Hthird");
    f.term.pump.LastKeyTime = f.clock.NowMs();
    f.term.pump.ScrollUpRequest = true;
    f.Receive("");
    EXPECT_EQ(f.RowTrimmed(2), "third");
    EXPECT_EQ(f.term.screen.CursorRow, 2);
    EXPECT_TRUE(f.term.pump.ScrollUpRequest);
    f.clock.Advance(1500);
    f.Receive("");
    EXPECT_EQ(f.term.screen.CursorRow, 1);
    EXPECT_FALSE(f.term.pump.ScrollUpRequest);
}

TEST(ReceivePump, CursorBlockShowsPendingWrapOnColumn80) {
    TerminalFixture f;
    f.Receive("\x1b[5;80Hx");
    EXPECT_EQ(f.term.screen.CursorCol, 81);
    EXPECT_EQ(f.term.pump.CursorBlockLeft, 79 * TerminalFixture::kCellW);
    EXPECT_EQ(f.term.pump.CursorBlockTop, 4 * TerminalFixture::kCellH);
}

TEST(RxRing, RefusesTheByteThatWouldMakeIndexesEqual) {
    auto ring = std::make_unique<RxRing>();
    int stored = 0;
    while (ring->Push(uint8_t(stored))) ++stored;
    EXPECT_EQ(stored, RxRing::kSize - 1);
    EXPECT_EQ(ring->Count(), RxRing::kSize - 1);
    uint8_t b;
    ASSERT_TRUE(ring->Pop(b));
    EXPECT_TRUE(ring->Push(1));
    EXPECT_FALSE(ring->Push(2));
}

}  // namespace
}  // namespace pelmora::test
