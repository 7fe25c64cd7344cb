#include "input/hot_keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "support/terminal_fixture.h"

namespace pelmora {
namespace {

// Records each command by name, so a table of keys can be held against a table of names.
struct RecordingTarget final : HotKeyTarget {
    void EmptyRxRing() override { Did("ring"); }
    void StartBreak() override { Did("break"); }
    void ClearGraphicsLayer() override { Did("graphics"); }
    void ClearTextLayer() override { Did("text"); }
    void ToggleLogging() override { Did("log"); }
    void PopupAtPointer() override { Did("popup"); }
    void PasteFromClipboard() override { Did("paste"); }
    void ResetTerminal() override { Did("reset"); }
    void ToggleCursorEnabled() override { Did("cursor"); }
    void CancelPaste() override { Did("cancel paste"); }
    int BellVolume() const override { return volume; }
    void ShowBellVolume(int v) override {
        volume = v;
        Did("volume " + std::to_string(v));
    }
    void Signal(LineSignal s) override {
        static const char* names[] = {"dtr on", "dtr off", "rts on", "rts off"};
        Did(names[int(s)]);
    }
    bool AskControlString(std::string& text) override {
        Did("ask");
        text = answer;
        return !cancel;
    }
    void PostMessage(int32_t code) override { Did("message " + std::to_string(code)); }
    void ConnectOrDisconnect() override { Did("connect/disconnect"); }
    void ToggleDoubleBuffering() override { Did("double buffering"); }
    void ToggleLampTest() override { Did("lamp test"); }
    void ShowInformation() override { Did("information"); }
    void TestBell() override { Did("test bell"); }

    void Did(std::string what) {
        if (!done.empty()) done += ", ";
        done += what;
    }
    std::string done;
    int volume = 50;
    std::string answer;
    bool cancel = false;
};

struct HotKeyFixture : test::TerminalFixture {
    HotKeyFixture() {
        send.link = kConnected;
        keyboard.SetHotKeys(&hot);
    }
    // A key released as the window reports it; returns the bytes sent.
    std::string Release(uint16_t key, ShiftState shift) {
        send.sent.clear();
        keyboard.KeyUp(key, shift);
        return send.sent;
    }
    std::atomic<uint64_t> lastRx{0}, lastTx{0};
    Keyboard keyboard{clock, term.screen, term.pump, send, lastRx, lastTx};
    RecordingTarget target;
    HotKeys hot{term.pump, send, target};
};

TEST(HotKeys, EachKeyOfTheThreeTablesRunsItsCommandAndSendsNothing) {
    const struct {
        uint16_t key;
        ShiftState shift;
        const char* command;
    } cases[] = {
        {'A', kAlt, "ring"},
        {'B', kAlt, "break"},
        {'C', kAlt, "graphics"},
        {'D', kAlt, "text"},
        {'L', kAlt, "log"},
        {'M', kAlt, "popup"},
        {'P', kAlt, "paste"},
        {'R', kAlt, "reset"},
        {'U', kAlt, "cursor"},
        {'Z', kAlt, "cancel paste"},
        {kVkComma, kAlt, "volume 45"},
        {kVkPeriod, kAlt, "volume 55"},
        {'1', kAlt, "dtr on"},
        {'2', kAlt, "dtr off"},
        {'3', kAlt, "rts on"},
        {'4', kAlt, "rts off"},
        {'1', kAlt | kCtrl, "dtr on"},  // the signal keys ignore Ctrl
        {'4', kAlt | kCtrl, "rts off"},
        {kVkSpace, kCtrl, "connect/disconnect"},
        {'1', kCtrl, "double buffering"},
        {'2', kCtrl, "lamp test"},
        {'8', kCtrl, "information"},
        {'9', kCtrl, "test bell"},
        // Not hot keys: Shift spoils Alt; Alt+Ctrl is not Alt alone; an unlisted letter.
        {'1', kAlt | kShift, ""},
        {'A', kAlt | kCtrl, ""},
        {'A', kCtrl, ""},
        {'Q', kAlt, ""},
        {'8', kCtrl | kShift, ""},
    };
    for (const auto& c : cases) {
        HotKeyFixture f;
        EXPECT_EQ(f.Release(c.key, c.shift), "") << c.command;
        EXPECT_EQ(f.target.done, c.command) << "key " << c.key << " shift " << int(c.shift);
    }
}

TEST(HotKeys, BellVolumeStepsByFiveWithinZeroAndHundred) {
    HotKeyFixture f;
    f.target.volume = 3;
    f.Release(kVkComma, kAlt);
    EXPECT_EQ(f.target.volume, 0);
    f.target.volume = 98;
    f.Release(kVkPeriod, kAlt);
    EXPECT_EQ(f.target.volume, 100);
}

TEST(HotKeys, LineSignalsOnlyWhileConnected) {
    HotKeyFixture f;
    f.send.link = kOffline;
    f.Release('1', kAlt);
    f.Release('3', kAlt | kCtrl);
    EXPECT_EQ(f.target.done, "");
}

TEST(HotKeys, PauseAndScrollUp) {
    HotKeyFixture f;
    ReceivePump& pump = f.term.pump;
    f.Release(kVkScroll, 0);
    EXPECT_TRUE(pump.OutputPaused);
    f.Release(kVkScroll, kCtrl | kShift | kAlt);  // Scroll Lock whatever the modifiers
    EXPECT_FALSE(pump.OutputPaused);
    f.Release('8', kAlt);
    EXPECT_TRUE(pump.OutputPaused);
    // No scroll-up request while paused.
    f.Release(kVkUp, kAlt);
    EXPECT_FALSE(pump.ScrollUpRequest);
    f.Release('8', kAlt | kCtrl);
    EXPECT_FALSE(pump.OutputPaused);
    f.Release('6', kAlt);
    EXPECT_TRUE(pump.ScrollUpRequest);
    pump.ScrollUpRequest = false;
    f.Release(kVkUp, kAlt | kCtrl);
    EXPECT_TRUE(pump.ScrollUpRequest);
}

TEST(HotKeys, ControlStringIsTranslatedAndDelivered) {
    HotKeyFixture f;
    f.target.answer = "/27[2J";
    EXPECT_EQ(f.Release('7', kAlt), "\x1b[2J");
    f.target.answer = "/x";
    EXPECT_EQ(f.Release('7', kAlt), "");
    EXPECT_EQ(f.target.done, "ask, ask, message 16");
    f.target.answer = "abc";
    f.target.cancel = true;
    EXPECT_EQ(f.Release('7', kAlt | kCtrl), "");
    // Offline the string is echoed with the ESC framing, and no "<00>" stands for a NUL.
    f.target.cancel = false;
    f.send.link = kOffline;
    f.target.answer = "/27[A";
    f.Release('7', kAlt);
    EXPECT_EQ(f.RowTrimmed(1), " esc\"[A\"");
}

TEST(HotKeys, ALongControlStringIsCutToWhatSendStringTakes) {
    HotKeyFixture f;
    f.target.answer = std::string(300, 'x');
    EXPECT_EQ(f.Release('7', kAlt).size(), 255u);
}

TEST(HotKeys, AChordActsWithTheModifiersHeldAtKeyDownWhicheverKeyIsLetGoFirst) {
    const struct {
        uint16_t key;
        ShiftState down, up;  // the modifiers at key down and at its release
        const char* command;
        std::string sent;
    } cases[] = {
        {'D', kAlt, 0, "text", ""},                         // Alt let go before D
        {'D', 0, kAlt, "", ""},                             // Alt pressed after D
        {'1', kAlt | kCtrl, kCtrl, "dtr on", ""},           // Alt let go, Ctrl still held
        {'2', kCtrl | kShift, kShift, "", ""},              // no lamp test: Shift spoils it
        {'2', kCtrl | kShift, kCtrl, "", ""},               // nor with Shift let go first
        {'2', kCtrl, 0, "lamp test", ""},                   // Ctrl let go before the 2
        {kVkF1 + 4, kShift, 0, "", "\x1b[28~"},             // Shift+F5, Shift let go first
        {kVkF1 + 4, 0, kShift, "", "\x1b[15~"},             // Shift pressed after F5
        {kVkF1 + 4, kCtrl, 0, "", ""},                      // Ctrl+F5 sends nothing
        {kVkF1 + 4, kShift | kAlt, kShift | kAlt, "", ""},  // held to the end: unchanged
    };
    for (const auto& c : cases) {
        HotKeyFixture f;
        uint16_t key = c.key;
        f.keyboard.KeyDown(key, c.down);
        EXPECT_EQ(f.Release(c.key, c.up), c.sent) << "key " << c.key << " down " << int(c.down);
        EXPECT_EQ(f.target.done, c.command) << "key " << c.key << " down " << int(c.down);
    }
    // The release forgets the key down: a later release alone acts with its own modifiers,
    // as for a key that went down in another window.
    HotKeyFixture f;
    uint16_t d = 'D';
    f.keyboard.KeyDown(d, kAlt);
    f.Release('D', 0);
    f.Release('D', 0);
    f.Release('R', kAlt);
    EXPECT_EQ(f.target.done, "text, reset");
}

TEST(HotKeys, NothingActsWhileTheTextViewIsShown) {
    HotKeyFixture f;
    f.keyboard.Memo1Visible = true;
    f.Release('R', kAlt);
    f.Release(kVkScroll, 0);
    f.Release(kVkSpace, kCtrl);
    EXPECT_EQ(f.target.done, "");
    EXPECT_FALSE(f.term.pump.OutputPaused);
}

}  // namespace
}  // namespace pelmora
