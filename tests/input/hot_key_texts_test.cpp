/*
 * Holds the hot keys' texts against exact strings: durations, typed control strings, the volume
 * bar, the information panel and the build stamp. The functions work on plain values, so no
 * terminal is set up. Most hand back their text, while the control string translation returns
 * success and writes its bytes to an argument. The panel is built from a struct of facts and words
 * its times as the duration test does. Its rows are divided by carriage returns.
 */
#include "input/hot_key_texts.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

// Time is cut off, not rounded: 1999 ms is still "1 second" and 59999 ms "59 seconds". Days are
// the largest unit and simply keep counting.
TEST(FormatDuration, PicksTheLargestUnitAndPadsTheSmallerOnes) {
    const struct {
        uint64_t ms;
        const char* text;
    } cases[] = {
        {0, "0 ms"},
        {999, "999 ms"},
        {1000, "1 second"},
        {1999, "1 second"},
        {59999, "59 seconds"},
        {60000, "1m 00s"},
        {61000, "1m 01s"},
        {3600000, "1h 00m 00s"},
        {3600000 + 5 * 60000 + 9000, "1h 05m 09s"},
        {86400000, "1 day, 00h 00m 00s"},
        {2 * 86400000ull, "2 days, 00h 00m 00s"},
        {86400000ull * 400 + 23 * 3600000 + 59 * 60000 + 59999, "400 days, 23h 59m 59s"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.ms), c.text) << c.ms;
}

// A code is taken modulo 256, so "/256" gives one NUL byte; that row needs the counted
// constructor, since a plain literal would be empty.
TEST(ControlString, TranslatesDecimalCodesAndDoubledSlashes) {
    const struct {
        const char* typed;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"/27[2J", true, "\x1b[2J"},
        {"a//b", true, "a/b"},
        {"/0651", true, "A1"},  // three digits at most: the fourth is text
        {"/256", true, std::string(1, '\0')},
        {"/1/2/3", true, "\x01\x02\x03"},
        {"plain", true, "plain"},
        {"", true, ""},
        {"/x", false, ""},
        {"/", false, ""},
        {"ab/", false, ""},  // what came before is dropped too: nothing is sent
    };
    for (const auto& c : cases) {
        // The old content shows that success replaces the string instead of appending, and that
        // failure empties it.
        std::string r = "stale";
        EXPECT_EQ(TranslateControlString(c.typed, r), c.ok) << c.typed;
        EXPECT_EQ(r, c.bytes) << c.typed;
    }
}

// One bar stands for a full 5 percent: 50 gives 10 bars, and 3 gives none.
TEST(BellVolumeCaption, AlwaysShowsTwentyCharacters) {
    EXPECT_EQ(BellVolumeCaption(0), "BELL volume:\r--------------------");
    EXPECT_EQ(BellVolumeCaption(3), "BELL volume:\r--------------------");
    EXPECT_EQ(BellVolumeCaption(50), "BELL volume:\r||||||||||----------");
    EXPECT_EQ(BellVolumeCaption(100), "BELL volume:\r||||||||||||||||||||");
}

TEST(InformationText, ConnectedWithServerAndOfflineWithout) {
    InformationFacts f;
    f.fontName = "DejaVu Sans Mono";
    f.fontSize = 9;
    f.fontHeight = -12;  // chosen in points
    f.cellWidth = 8;
    f.cellHeight = 15;
    f.linkOpen = true;
    f.connectedFor = 61000;
    f.sinceRx = 999;
    f.sinceTx = 2000;
    f.lastPasteMs = 12345;
    f.serverRunning = true;
    f.consoleRingName = "0123456789ABCDEF";
    f.buildDate = "2026/12/21";
    f.buildTime = "01:02:03";
    f.pointerBits = 64;
    const std::string _ = "      ";
    EXPECT_EQ(InformationText(f),
              "\r" + _ + "DejaVu Sans Mono" + _ + "\r" + _ + "9 points   (12 px)" + _ + "\r\r" + _ +
                  "cell :  8 wide  x  15 high" + _ + "\r" + "\r" + _ + "connected for 1m 01s" + _ +
                  "\r" + _ + "last RxD was 999 ms ago" + _ + "\r" + _ +
                  "last TxD was 2 seconds ago" + _ + "\r" + "\r" + _ +
                  "last paste took 12.3 seconds" + _ + "\r" + "\r" + _ +
                  "Console Server is Running" + _ + "\r" + _ + "id = 0123456789ABCDEF" + _ + "\r" +
                  "\r" + _ + "compiled :" + _ + "\r" + _ + "2026/12/21  at  01:02:03" + _ + "\r" +
                  _ + "64-bit mode" + _ + "\r");

    f.linkOpen = false;
    f.serverRunning = false;
    // The sign tells which unit was chosen and is not printed: a positive size with a negative
    // height leads with points, the reverse with pixels.
    f.fontSize = -11;  // chosen in pixels
    f.fontHeight = 15;
    const std::string offline = InformationText(f);
    EXPECT_NE(offline.find(_ + "15 pixels   (11 pt)" + _), std::string::npos);
    EXPECT_EQ(offline.find("connected for"), std::string::npos);
    EXPECT_NE(offline.find("\r" + _ + "No Console Server Found" + _ + "\r"), std::string::npos);
}

TEST(InformationText, APasteThatEndedBeforeItStartedTookNoTime) {
    InformationFacts f;
    f.linkOpen = true;
    f.lastPasteMs = -500;
    EXPECT_NE(InformationText(f).find("last paste took 0.0 seconds"), std::string::npos);
}

// The date comes in the form of __DATE__, which pads a one-digit day with a space; the result pads
// with a zero.
TEST(BuildStamp, DateAndTimeInTheBoxsForms) {
    EXPECT_EQ(BuildDate("Dec 21 2026"), "2026/12/21");
    EXPECT_EQ(BuildDate("Jan  5 2027"), "2027/01/05");
    EXPECT_EQ(BuildTime("09:08:07"), "09:08:07");
}

}  // namespace
}  // namespace pelmora
