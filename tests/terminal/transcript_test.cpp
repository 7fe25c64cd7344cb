// Transcripts: bytes in; screen text, cursor and sent bytes out. Every case is received twice,
// whole in one tick and one byte per tick, with the same expected result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/terminal_fixture.h"

namespace pelmora::test {
namespace {

// One stretch of text that must be on the screen. Both numbers count from 1, and the row comes
// first here while Transcript gives the cursor's column first: {23, 80, "A"} means the last cell
// of row 23.
struct TextAt {
    int row;
    int col;
    // Blanks count. Only as many cells as the text is long are compared, so "B " also checks that
    // the cell after B is blank, while cells beyond the text go unchecked.
    std::string text;
};

// The table fills these fields by position, so their order is part of each entry. col and row are
// both ints: swapping them would still compile and turn the expected cursor round.
struct Transcript {
    const char* name;
    // Goes in with a single Receive in both runs, so the splitting falls on input alone. Bytes it
    // makes the terminal send still count towards sent.
    std::string setup;  // received first, not checked
    std::string input;
    // May be empty, for cases that are only about the cursor or the answer sent back.
    std::vector<TextAt> expect;
    // Runs to 81: after a character in column 80 the wrap is still pending and the cursor reads
    // 81. Eighty x's from the home position therefore end at 81,1, not at 1,2.
    int col;
    int row;
    // Last and with a default, so that cases without an answer can leave it out; Check compares it
    // for those too.
    std::string sent = "";
};

// Padding for the length-limit cases. ESC, [ and 249 sevens are 251 bytes, one too many, so the
// text after ESC is printed: [ and 79 sevens fill row 1, the next 160 fill rows 2 and 3, and the
// last 10 with 99 leave the cursor at column 13 of row 4.
std::string Digits(int n) {
    // Round brackets choose the count-and-character constructor; braces would ask for a list of
    // characters.
    return std::string(size_t(n), '7');
}

// clang-format off
const std::vector<Transcript> kTranscripts = {
    // Character output
    {"WrapAtLastCellScrollsWholeScreen", "top\x1b[24;80H", "AB",
     {{23, 80, "A"}, {24, 1, "B "}, {1, 1, "   "}}, 2, 24},
    {"CrLfAfterWrapScrollsOnce", "row1\x1b[24;80H", "AB\r\n",
     {{22, 80, "A"}, {23, 1, "B"}, {24, 1, "  "}}, 1, 24},
    {"EightyCharsLeavePendingWrap", "", std::string(80, 'x'), {{1, 1, std::string(80, 'x')}}, 81, 1},
    {"CrLfAfterFullLineIsOneLineFeed", "", std::string(80, 'x') + "\r\ny",
     {{1, 80, "x"}, {2, 1, "y "}}, 2, 2},
    {"TabFromColumnOne", "abcdefgh\r", "\t", {{1, 1, "        "}}, 9, 1},
    {"TabAtColumn80", "\x1b[1;80Hz", "\x1b[1;80H\t", {{1, 80, " "}}, 81, 1},
    {"TabAtPendingWrapOnRegionBottomScrolls", "\x1b[2;5r\x1b[2;1Htwo\x1b[5;80H", "x\t",
     {{1, 1, "   "}, {4, 80, "x"}, {5, 1, "         "}, {2, 1, "   "}}, 9, 5},
    {"LineFeedScrollsOnlyTheRegion",
     "\x1b[5;10r\x1b[4;1Hfour\x1b[5;1Hfive\x1b[6;1Hsix\x1b[11;1Heleven\x1b[10;1H", "\n",
     {{4, 1, "four"}, {5, 1, "six"}, {10, 1, "    "}, {11, 1, "eleven"}}, 1, 10},
    {"LineFeedBelowRegionStopsAtRow24", "\x1b[5;10r\x1b[5;1Hfive\x1b[24;3H", "\n",
     {{5, 1, "five"}}, 3, 24},
    {"BackspaceAtColumnOne", "", "\b", {}, 1, 1},
    {"BackspaceFromPendingWrap", "\x1b[1;80H", "q\b", {{1, 80, "q"}}, 80, 1},
    {"InsertModeShiftsRightAndLosesLastCell", "\x1b[1;78Habc", "\x1b[4h\x1b[1;78HX",
     {{1, 78, "Xab"}}, 79, 1},
    {"HighBytesStoreQuestionMark", "", "\xc9\xb2\x7f", {{1, 1, "???"}}, 4, 1},
    {"ControlBytesAreIgnored", "", "a\x01\x1a" "b", {{1, 1, "ab "}}, 3, 1},
    {"VerticalTabAndFormFeedAreLineFeeds", "", "a\x0b" "b\x0c" "c", {{2, 2, "b"}, {3, 3, "c"}}, 4, 3},

    // Cursor and erase
    {"EraseDisplayKeepsCursor", "hello\x1b[3;4H", "\x1b[2J", {{1, 1, "     "}}, 4, 3},
    {"HomeAfterErase", "hello\x1b[3;4H", "\x1b[2J\x1b[H", {}, 1, 1},
    {"PositionRowAndColumn", "", "\x1b[10;20H", {}, 20, 10},
    {"PositionRowOnly", "", "\x1b[10H", {}, 1, 10},
    {"PositionColumnOnly", "", "\x1b[;20H", {}, 20, 1},
    {"PositionZeroesAreOne", "\x1b[5;5H", "\x1b[0;0H", {}, 1, 1},
    {"PositionWithThreeFieldsIsText", "", "\x1b[1;2;3H", {{1, 1, "[1;2;3H"}}, 8, 1},
    {"PositionClampsHugeValues", "", "\x1b[2147483647;2147483647H", {}, 80, 24},
    {"PositionOverflowIsMalformedAsCount", "", "\x1b[99999999999;5H", {}, 5, 1},
    {"UpStopsAtRegionTop", "\x1b[5;20r\x1b[8;1H", "\x1b[5A", {}, 1, 5},
    {"UpAboveRegionMovesFreely", "\x1b[5;20r\x1b[3;1H", "\x1b[5A", {}, 1, 1},
    {"DownStopsAtRegionBottom", "\x1b[5;10r\x1b[8;1H", "\x1b[9B", {}, 1, 10},
    {"DownBelowRegionMovesFreely", "\x1b[5;10r\x1b[12;1H", "\x1b[9B", {}, 1, 21},
    {"RightClampsAt80", "", "\x1b[200C", {}, 80, 1},
    {"LeftHugeCountFromPendingWrap", "\x1b[1;80Hz", "\x1b[82D", {}, 1, 1},
    {"EraseLineFromCursor", "abcdef\x1b[1;3H", "\x1b[K", {{1, 1, "ab    "}}, 3, 1},
    {"EraseLineToCursor", "abcdef\x1b[1;3H", "\x1b[1K", {{1, 1, "   def"}}, 3, 1},
    {"EraseDisplayAbove", "one\r\ntwo\r\nthree\x1b[2;2H", "\x1b[1J",
     {{1, 1, "   "}, {2, 1, "  o"}, {3, 1, "three"}}, 2, 2},
    {"EraseDisplayBadValueIsText", "", "\x1b[3J", {{1, 1, "[3J"}}, 4, 1},
    {"EraseCharacters", "abcdef\x1b[1;2H", "\x1b[3X", {{1, 1, "a   ef"}}, 2, 1},
    {"InsertCharacters", "abcdef\x1b[1;2H", "\x1b[2@", {{1, 1, "a  bcdef"}}, 2, 1},
    {"DeleteCharacters", "abcdef\x1b[1;2H", "\x1b[2P", {{1, 1, "adef  "}}, 2, 1},
    {"InsertLinesInRegion", "\x1b[2;4r\x1b[2;1Htwo\x1b[3;1Hthree\x1b[4;1Hfour\x1b[2;1H", "\x1b[L",
     {{2, 1, "   "}, {3, 1, "two"}, {4, 1, "three"}}, 1, 2},
    {"DeleteLinesOutsideRegionDoNothing", "\x1b[5;10r\x1b[20;1Hkeep", "\x1b[20;1H\x1b[2Mz",
     {{20, 1, "zeep"}}, 2, 20},

    // Modes, attributes, region, reports
    {"CursorOffAndOnAreAccepted", "", "\x1b[?25l\x1b[?25h", {{1, 1, " "}}, 1, 1},
    {"UnknownPrivateModeIsText", "", "\x1b[?7h", {{1, 1, "[?7h"}}, 5, 1},
    {"TwoModesInOneSequenceIsText", "", "\x1b[?1000;1006h", {{1, 1, "[?1000;1006h"}}, 13, 1},
    {"CursorReportWhileConnected", "\x1b[3;7H", "\x1b[6n", {}, 7, 3, "\x1b[3;7R"},
    {"CursorReportAtPendingWrap", "\x1b[2;80Hz", "\x1b[6n", {}, 81, 2, "\x1b[2;81R"},
    {"StatusReportOtherThan6IsText", "", "\x1b[5n", {{1, 1, "[5n"}}, 4, 1},
    {"RegionSetHomesCursor", "\x1b[9;9H", "\x1b[5;10r", {}, 1, 1},
    {"RegionReversedOnlyHomes", "\x1b[9;9H", "\x1b[10;5r", {}, 1, 1},
    {"RegionWithOneFieldIsText", "", "\x1b[5r", {{1, 1, "[5r"}}, 4, 1},
    {"RenditionWithQuestionMarkIsText", "", "\x1b[?1m", {{1, 1, "[?1m"}}, 5, 1},
    {"EnqAnsweredWithAck", "", "a\x05" "b", {{1, 1, "ab"}}, 3, 1, "\x06"},
    {"UnknownEscapeIsText", "", "\x1b(B", {{1, 1, "(B"}}, 3, 1},
    {"EscInsideSequenceEndsIt", "", "\x1b[1\x1b[2J", {{1, 1, "[1[2J"}}, 6, 1},
    {"ControlByteInsideSequenceEndsIt", "", "\x1b[1\r", {{1, 1, "[1 "}}, 1, 1},
    {"SequenceOf251BytesFails", "", "\x1b[" + Digits(249) + "99",
     {{1, 1, "[" + Digits(79)}, {4, 1, Digits(10) + "99 "}}, 13, 4},
    {"SequenceOf250BytesIsAccepted", "", "\x1b[" + std::string(246, '0') + "1C", {}, 2, 1},

    // Through the graphics stage
    {"GraphicsCommandVanishesWithItsLineFeed", "", "ab\x10PLOT 1,1\r\nc", {{1, 1, "abc "}}, 4, 1},
    {"FailedGraphicsCommandPrintsAndEatsItsLineFeed", "", "\x10LINE 1,2\r\nx",
     {{1, 1, "xINE 1,2"}, {2, 1, " "}}, 2, 1},
    {"EscapeInsideGraphicsCommandIsCarriedOutFirst", "", "\x10LINE \x1b[31m1,2,3,4\r" "ok",
     {{1, 1, "ok "}}, 3, 1},
    {"GraphicsSizeQueryAnswered", "", "\x10?\r", {}, 1, 1, "640, 384\r"},

    // Saved cursor and index
    {"SaveAndRestoreCursorOnce", "\x1b[12;30H\x1b[31m\x1b" "7\x1b[H\x1b[0m",
     "\x1b" "8x\x1b[H\x1b" "8y", {{12, 30, "x"}, {1, 1, "y"}}, 2, 1},
    {"IndexAtRegionBottomScrolls", "\x1b[1;3r\x1b[1;1Hone\x1b[3;1H", "\x1b" "D",
     {{1, 1, "   "}, {3, 1, "   "}}, 1, 3},
    {"NextLineGoesToColumnOne", "\x1b[4;9H", "\x1b" "E", {}, 1, 5},
    {"ReverseIndexAtTopScrollsDown", "one\x1b[1;2H", "\x1b" "M", {{1, 1, "   "}, {2, 1, "one"}}, 2, 1},
};
// clang-format on

void Check(TerminalFixture& f, const Transcript& t, const char* how) {
    // The checks below are the same source lines for every transcript, so a failure needs the
    // case's name and the way it was fed to be traced back.
    SCOPED_TRACE(std::string(t.name) + " (" + how + ")");
    // Turns the 1-based column into an index: {4, 80, "x"} reads one character from index 79.
    for (const TextAt& e : t.expect)
        EXPECT_EQ(f.Row(e.row).substr(size_t(e.col - 1), e.text.size()), e.text) << "row " << e.row;
    EXPECT_EQ(f.term.screen.CursorCol, t.col);
    EXPECT_EQ(f.term.screen.CursorRow, t.row);
    // Compares everything sent since the fixture was made, setup included, so an answer the case
    // does not list fails it.
    EXPECT_EQ(f.send.sent, t.sent);
}

// Each transcript gets two fixtures of its own, so margins, modes or a saved cursor from one run
// can't reach the next. Holding both to one result shows that a sequence may be cut anywhere
// between ticks.
TEST(Transcript, WholeAndByteByByteAgree) {
    for (const Transcript& t : kTranscripts) {
        TerminalFixture whole;
        whole.Receive(t.setup);
        whole.Receive(t.input);
        Check(whole, t, "whole");

        TerminalFixture single;
        single.Receive(t.setup);
        // One Receive per byte: ESC [ 6 n comes in four pieces and must still give a single cursor
        // report.
        for (char c : t.input) single.Receive(std::string(1, c));
        Check(single, t, "byte by byte");
    }
}

}  // namespace
}  // namespace pelmora::test
