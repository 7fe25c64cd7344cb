#include "transfers/paste_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/fake_clock.h"

namespace pelmora {
namespace {

// The engine on a fake clock, ticked every 15 ms, with a link whose stamps the test moves.
struct PasteFixture : testing::Test {
    FakeClock clock;
    std::atomic<LinkStateValue> linkState{kConnected};
    std::atomic<int32_t> baud{9600};
    std::atomic<uint64_t> lastRx{0};
    std::atomic<uint64_t> lastEsc{0};
    std::atomic<int32_t> echo{0};
    std::vector<std::string> sent;
    int refuse = 0;  // the next so many sends are refused
    PasteEngine paste{clock, {linkState, baud, lastRx, lastEsc, echo}, [this](std::string_view s) {
                          if (refuse > 0) {
                              --refuse;
                              return false;
                          }
                          sent.emplace_back(s);
                          return true;
                      }};

    void SetUp() override { lastRx = lastEsc = clock.NowMs() - 5000; }
    void Tick() {
        paste.Step();
        clock.Advance(15);
    }
    std::string All() const {
        std::string s;
        for (const auto& x : sent) s += x;
        return s;
    }
};

TEST_F(PasteFixture, StartsOnlyWithTextAndOnlyWhenIdle) {
    EXPECT_FALSE(paste.Start("\r\n \r\n\x07"));
    EXPECT_FALSE(paste.Running());
    EXPECT_TRUE(paste.Start("ab\n"));
    EXPECT_EQ(paste.PasteBuffer, "ab\r");
    EXPECT_EQ(paste.PastePos, 1);
    EXPECT_FALSE(paste.Start("other"));
    EXPECT_EQ(paste.PasteBuffer, "ab\r");
}

TEST_F(PasteFixture, FirstSecondIsPacedOneCharacterPerTickWithAPauseAfterEachLine) {
    paste.Start("ab\rcd\r");
    const uint64_t start = clock.NowMs();
    Tick();
    EXPECT_EQ(paste.PasteStartTime, start);
    EXPECT_EQ(lastEsc.load(), start);  // a paste counts as an escape: the first second is paced
    EXPECT_EQ(paste.Timer3Interval, PasteEngine::kPasteInterval);
    Tick();
    Tick();
    EXPECT_EQ(sent, (std::vector<std::string>{"a", "b", "\r"}));
    const uint64_t crTime = start + 30;

    // The remote echoes 100 ms after the CR: the next line waits for 300 ms after the CR and
    // for 300 ms of silence after the echo.
    lastRx = crTime + 100;
    while (clock.NowMs() < crTime + 400) {
        Tick();
        ASSERT_EQ(sent.size(), 3u) << "sent early at " << clock.NowMs() - crTime;
    }
    Tick();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3], "c");
}

TEST_F(PasteFixture, BlockPhaseSendsOneLineAtMost80BytesAndWaitsForItsEcho) {
    const std::string line1(200, 'x');
    paste.Start(line1 + "\rsecond\rthird\r");
    Tick();  // paced: the first byte
    clock.Advance(1001);
    lastRx = clock.NowMs();  // the remote is busy echoing
    Tick();
    Tick();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], std::string(80, 'x'));
    EXPECT_EQ(sent[2], std::string(80, 'x'));
    Tick();
    EXPECT_EQ(sent[3], std::string(39, 'x') + "\r") << "a block ends with its CR";
    EXPECT_EQ(echo.load(), 1);

    // While the echo is awaited and the remote keeps talking, nothing goes out.
    for (int i = 0; i < 10; ++i) {
        lastRx = clock.NowMs();
        Tick();
    }
    EXPECT_EQ(sent.size(), 4u);
    echo = 0;  // the serial thread saw the LF
    Tick();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[4], "second\r");

    // This board has echoed an LF: silence while it digests the line before does not end
    // the wait for the next echo; 3000 ms from the line's send do.
    const uint64_t secondSent = clock.NowMs() - 15;
    lastRx = clock.NowMs();
    while (clock.NowMs() <= secondSent + PasteEngine::kEchoWaitMs) Tick();
    EXPECT_EQ(sent.size(), 5u);
    Tick();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[5], "third\r");
}

TEST_F(PasteFixture, ABoardThatNeverEchoedAnLfIsWaitedForOnly180msOfSilence) {
    paste.Start("one\rtwo\rthree\r");
    Tick();  // paced: the first byte
    clock.Advance(1001);
    Tick();
    EXPECT_EQ(sent.back(), "ne\r");
    // The characters come back, but no LF.
    for (int i = 0; i < 5; ++i) {
        lastRx = clock.NowMs();
        Tick();
    }
    EXPECT_EQ(sent.size(), 2u);
    const uint64_t quiet = clock.NowMs();
    lastRx = quiet;
    while (clock.NowMs() <= quiet + PasteEngine::kEchoGiveUpMs) Tick();
    EXPECT_EQ(sent.size(), 2u);
    Tick();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], "two\r");
    Tick();  // still silent, still no LF
    EXPECT_EQ(sent.size(), 4u);
}

// The serial thread may stamp a byte between the tick's reading of the clock and its reading
// of the stamp: a stamp 1 ms ahead of now is a byte just received, not a long silence.
TEST_F(PasteFixture, AStampNewerThanTheClockCountsAsJustReceived) {
    paste.Start("a\rb\r" + std::string(10, 'x') + "\rlast\r");
    Tick();  // "a"
    Tick();  // CR
    clock.Advance(400);
    lastRx = clock.NowMs() + 1;
    Tick();
    EXPECT_EQ(All(), "a\r") << "the pause after a line holds";

    clock.Advance(1001);
    lastRx = clock.NowMs() - 1000;
    while (All().find('x') == std::string::npos) Tick();
    ASSERT_EQ(echo.load(), 1);
    const size_t before = sent.size();
    for (int i = 0; i < 5; ++i) {
        lastRx = clock.NowMs() + 1;
        Tick();
    }
    EXPECT_EQ(sent.size(), before) << "the echo is still awaited";
    EXPECT_EQ(echo.load(), 1);
}

TEST_F(PasteFixture, Above120000BaudBlocksAre40Bytes) {
    baud = 230400;
    paste.Start(std::string(100, 'y') + "\tz");
    Tick();
    clock.Advance(1001);
    Tick();
    Tick();
    Tick();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[1], std::string(40, 'y'));
    EXPECT_EQ(sent[2], std::string(40, 'y'));
    EXPECT_EQ(sent[3], std::string(19, 'y') + "\t") << "a TAB ends a block too";
}

TEST_F(PasteFixture, RefusedSendsAreRetriedWithoutLossInBothPhases) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "10 PRINT \"LINE " + std::to_string(i) + "\"\r";
    paste.Start(text);
    int ticks = 0;
    while (paste.Running() && ticks++ < 100000) {
        if (ticks % 7 == 0) refuse = 1;
        if (ticks % 50 == 0) lastRx = clock.NowMs() - 1000;  // quiet: echoes are given up
        Tick();
    }
    EXPECT_FALSE(paste.Running());
    EXPECT_EQ(All(), text);
}

TEST_F(PasteFixture, EndsTheTickAfterItsLastByteAndTheIntervalReturnsTo300) {
    paste.Start("a");
    Tick();  // "a"
    Tick();  // CR
    EXPECT_TRUE(paste.Running());
    EXPECT_EQ(paste.Remaining(), 0);
    Tick();
    EXPECT_FALSE(paste.Running());
    EXPECT_EQ(paste.PasteBuffer, "");
    EXPECT_EQ(paste.Timer3Interval, PasteEngine::kPasteInterval);
    Tick();
    EXPECT_EQ(paste.Timer3Interval, PasteEngine::kIdleInterval);
    EXPECT_EQ(All(), "a\r");
}

TEST_F(PasteFixture, LosingTheLinkEndsThePasteAndReconnectingDoesNotResumeIt) {
    paste.Start("abcdef");
    Tick();
    Tick();
    linkState = kOffline;
    Tick();
    EXPECT_FALSE(paste.Running());
    linkState = kConnected;
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_EQ(All(), "ab");
}

TEST_F(PasteFixture, CancelEmptiesThePaste) {
    paste.Start("abc");
    Tick();
    paste.Cancel();
    EXPECT_FALSE(paste.Running());
    EXPECT_EQ(paste.PasteLen, 0);
    Tick();
    EXPECT_EQ(All(), "a");
}

}  // namespace
}  // namespace pelmora
