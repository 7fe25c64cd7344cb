// A BASIC program pasted through the real link and serial thread into a slow board on a pty.
#include <gtest/gtest.h>

#include <thread>

#include "support/basic_board.h"
#include "support/pty_fixture.h"
#include "transfers/paste_engine.h"

namespace pelmora {
namespace {

void PasteIntoBoard(int lines, int digestMs) {
    test::LiveLink live;
    ASSERT_TRUE(live.Connect(115200));
    test::BasicBoard board(live.pty.master, digestMs);
    SerialLink& l = live.link;
    PasteEngine paste(live.clock,
                      {l.LinkState, l.BaudRate, l.LastRxTime, l.LastEscTime, l.EchoLinesPending},
                      [&l](std::string_view s) { return l.SendString(s); });

    const std::vector<std::string> program = test::BasicProgram(lines);
    std::string text;
    for (const auto& line : program) text += line + "\r\n";
    ASSERT_TRUE(paste.Start(text));
    // Timer3 at the interval the engine asks for; the echoes are taken off the ring as the
    // receive pump would.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(250);
    while (paste.Running() && std::chrono::steady_clock::now() < deadline) {
        paste.Step();
        l.Rx().DiscardUnread();
        std::this_thread::sleep_for(std::chrono::milliseconds(paste.Timer3Interval));
    }
    ASSERT_FALSE(paste.Running()) << "the paste did not end";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (board.LineCount() < program.size() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(board.Dropped(), 0u) << "the board's input buffer overflowed";
    EXPECT_EQ(board.Lines(), program);
}

TEST(PasteIntoSlowBoard, FiveHundredLinesArriveCompleteAndInOrderAt30msPerLine) {
    PasteIntoBoard(500, 30);
}

TEST(PasteIntoSlowBoard, FiveHundredLinesArriveCompleteAndInOrderAt150msPerLine) {
    PasteIntoBoard(500, 150);
}

// Slower than the 180 ms of silence after which an echo is no longer awaited: the board has
// echoed LF, so each line waits for its echo.
TEST(PasteIntoSlowBoard, AHundredLinesArriveCompleteAndInOrderAt250msPerLine) {
    PasteIntoBoard(100, 250);
}

TEST(PasteIntoSlowBoard, ThirtyLinesArriveCompleteAndInOrderAt500msPerLine) {
    PasteIntoBoard(30, 500);
}

}  // namespace
}  // namespace pelmora
