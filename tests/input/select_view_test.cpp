// The select/copy text view: the snapshot of the screen's characters, and how the keyboard
// enters and leaves it.
#include "input/select_view.h"

#include <gtest/gtest.h>

#include "support/terminal_fixture.h"

namespace pelmora::test {
namespace {

struct Memo final : SelectViewControl {
    void ShowMemo(const std::string& t, int w, int h) override {
        shown = true;
        text = t;
        width = w;
        height = h;
        ++shows;
    }
    void HideMemo() override {
        shown = false;
        ++hides;
    }
    bool shown = false;
    std::string text;
    int width = 0, height = 0, shows = 0, hides = 0;
};

struct SelectFixture : TerminalFixture {
    SelectFixture() { send.link = kConnected; }
    std::atomic<uint64_t> lastRx{0}, lastTx{0};
    Keyboard keyboard{clock, term.screen, term.pump, send, lastRx, lastTx};
    Memo memo;
    SelectView view{term.screen, keyboard, memo};
};

TEST(SelectView, SnapshotDropsTrailingBlanksPerRowAndTheLastLineBreak) {
    SelectFixture f;
    f.Feed("  indented, trailing   \r\n\r\n");  // row 2 stays blank
    f.Feed("\x1b[3;75Hedge!!");                 // the row's last six cells
    f.Feed("\x1b[24;1Hlast row");
    // Control bytes never reach the grid; the spaces a tab leaves are trimmed at the end.
    f.Feed("\x1b[4;1Hx\x01 y\t");

    std::string want = "  indented, trailing\n\n" + std::string(74, ' ') + "edge!!\nx y";
    want += std::string(20, '\n') + "last row";
    EXPECT_EQ(SelectViewText(f.term.screen), want);

    f.Feed("\x1b[2J");  // a blank screen: 24 empty lines, 23 breaks
    EXPECT_EQ(SelectViewText(f.term.screen), std::string(23, '\n'));
}

TEST(SelectView, ShownOverTheCharacterAreaAsASnapshotUntilEnterOrEscapeIsReleased) {
    for (uint16_t leaveKey : {uint16_t(kVkReturn), uint16_t(kVkEscape)}) {
        SelectFixture f;
        f.Feed("before");
        f.view.Open();
        EXPECT_TRUE(f.memo.shown);
        EXPECT_TRUE(f.view.Visible());
        EXPECT_EQ(f.memo.width, 80 * TerminalFixture::kCellW);
        EXPECT_EQ(f.memo.height, 24 * TerminalFixture::kCellH);
        EXPECT_EQ(f.memo.text.substr(0, 7), "before\n");
        f.Feed(" after");  // the screen goes on; the view's text does not follow
        EXPECT_EQ(f.memo.text.substr(0, 7), "before\n");

        // Keys belong to the view: nothing is sent, and only Enter or Escape released leaves.
        for (uint16_t vk : {uint16_t(kVkA), uint16_t(kVkUp), uint16_t(kVkF1), leaveKey}) {
            f.keyboard.KeyDown(vk, 0);
            char c = 'c';
            f.keyboard.KeyPress(c);
            EXPECT_TRUE(f.memo.shown) << vk;
        }
        uint16_t c = kVkA;
        f.keyboard.KeyUp(c, kCtrl);
        EXPECT_TRUE(f.memo.shown);
        EXPECT_EQ(f.send.sent, "");

        uint16_t leave = leaveKey;
        f.keyboard.KeyUp(leave, 0);
        EXPECT_FALSE(f.memo.shown);
        EXPECT_FALSE(f.view.Visible());
        EXPECT_EQ(f.memo.hides, 1);
        EXPECT_EQ(f.send.sent, "");  // leaving sends no CR

        // Keys reach the line again.
        char a = 'a';
        f.keyboard.KeyPress(a);
        EXPECT_EQ(f.send.sent, "a");
        // A second Enter release is an ordinary key: the view is not left twice.
        f.keyboard.KeyUp(leave, 0);
        EXPECT_EQ(f.memo.hides, 1);
    }
}

TEST(SelectView, TheEnterThatChoseTheViewInTheMenuDoesNotLeaveIt) {
    SelectFixture f;
    uint16_t enter = kVkReturn;
    f.keyboard.KeyDown(enter, 0);  // seen before the view shows: the menu's Enter
    f.view.Open();
    enter = kVkReturn;
    f.keyboard.KeyUp(enter, 0);
    EXPECT_TRUE(f.memo.shown);
    uint16_t escape = kVkEscape;
    f.keyboard.KeyDown(escape, 0);
    enter = kVkReturn;
    f.keyboard.KeyUp(enter, 0);  // another key's press does not count
    EXPECT_TRUE(f.memo.shown);
    escape = kVkEscape;
    f.keyboard.KeyUp(escape, 0);
    EXPECT_FALSE(f.memo.shown);
    EXPECT_EQ(f.send.sent, "");
}

}  // namespace
}  // namespace pelmora::test
