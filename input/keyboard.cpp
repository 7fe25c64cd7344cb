#include "input/keyboard.h"

#include <cstdio>

namespace pelmora {

namespace {

// Keys that send on key down unless Alt is held; code 0 leaves LastKeyCode alone.
struct DownKey {
    uint16_t vk;
    std::string_view bytes;
    uint8_t code;
};
constexpr DownKey kDownKeys[] = {
    {kVkTab, "\t", 9},         {kVkPrior, "\x1b[5~", 0}, {kVkNext, "\x1b[6~", 0},
    {kVkEnd, "\x1b[4~", 0},    {kVkHome, "\x1b[1~", 0},  {kVkLeft, "\x1b[D", 0},
    {kVkUp, "\x1b[A", 0},      {kVkRight, "\x1b[C", 0},  {kVkDown, "\x1b[B", 0},
    {kVkInsert, "\x1b[2~", 0}, {kVkDelete, "\x7f", 127},
};

// F1..F12 on release, without and with Shift (empty: nothing).
struct FunctionKey {
    std::string_view plain;
    std::string_view shifted;
};
constexpr FunctionKey kFunctionKeys[12] = {
    {"\x1b[11~", ""},          // F1
    {"\x1b[12~", ""},          // F2
    {"\x1b[13~", "\x1b[25~"},  // F3
    {"\x1b[14~", "\x1b[26~"},  // F4
    {"\x1b[15~", "\x1b[28~"},  // F5
    {"\x1b[17~", "\x1b[29~"},  // F6
    {"\x1b[18~", "\x1b[31~"},  // F7
    {"\x1b[19~", "\x1b[32~"},  // F8
    {"\x1b[20~", "\x1b[33~"},  // F9
    {"\x1b[21~", "\x1b[34~"},  // F10
    {"\x1b[23~", ""},          // F11
    {"\x1b[24~", ""},          // F12
};

// Alt with these keys are hot keys; their characters must not be sent.
bool AltHotKey(uint16_t vk) {
    return vk == kVkSpace || (vk >= kVk0 && vk <= kVk9) || (vk >= kVkA && vk <= kVkZ) ||
           vk == kVkComma || vk == kVkPeriod;
}

}  // namespace

Keyboard::Keyboard(Clock& clock, Screen& screen, ReceivePump& pump, SendPath& send,
                   std::atomic<uint64_t>& lastRxTime, std::atomic<uint64_t>& lastTxTime)
    : clock_(clock),
      screen_(screen),
      pump_(pump),
      send_(send),
      lastRxTime_(lastRxTime),
      lastTxTime_(lastTxTime) {}

void Keyboard::KeyDown(uint16_t& key, ShiftState shift) {
    pump_.LastKeyTime = clock_.NowMs();
    if (key < downShift_.size()) downShift_[key] = uint8_t(kDown | shift);
    if (Memo1Visible) {
        if (key == kVkReturn || key == kVkEscape) leaveKey_ = key;
        return;
    }
    leaveKey_ = 0;
    const bool alt = shift & kAlt, ctrl = shift & kCtrl;

    std::string_view s;
    if (!alt) {
        for (const DownKey& d : kDownKeys) {
            if (d.vk != key) continue;
            s = d.bytes;
            if (d.code) LastKeyCode = d.code;
        }
        // F10 is sent on release; Scroll Lock is a hot key.
        if (key == kVkF10 || key == kVkScroll) key = 0;
    }

    // Tested in this order: with Ctrl+Alt+Enter the Alt rule wins.
    if (ctrl && key == kVkReturn) s = "\n", LastKeyCode = 10;
    if (alt && key == kVkReturn) s = "\r\n", LastKeyCode = 255;
    if ((ctrl || alt) && key == kVk0) s = std::string_view("\0", 1), LastKeyCode = 0;

    if (!s.empty()) key = 0;
    if (ctrl && key == kVkSpace) key = 0;
    if (alt && AltHotKey(key)) key = 0;

    if (send_.PastePos() != 0 || s.empty()) return;
    Deliver(s, true);
}

void Keyboard::KeyPress(char& key) {
    if (Memo1Visible) return;
    const uint8_t ch = uint8_t(key);
    LastKeyCode = ch;
    if (ch == 0x03) XmodemCancel = true;
    if (send_.PastePos() != 0) return;

    switch (send_.LinkState()) {
        case kOffline: {
            // Control characters PutChar would swallow are shown as their decimal value.
            if (ch <= 0x06 || (ch >= 0x0E && ch <= 0x1F)) {
                char shown[8];
                std::snprintf(shown, sizeof shown, "<%.2d>", int(ch));
                screen_.WriteText(shown);
            } else {
                screen_.PutChar(ch);
            }
            uint64_t now = clock_.NowMs();
            lastRxTime_.store(now, std::memory_order_release);
            lastTxTime_.store(now, std::memory_order_release);
            break;
        }
        case kConnected:
            if (!TransferRunning()) send_.SendString(std::string_view(&key, 1));
            break;
    }
}

void Keyboard::KeyUp(uint16_t& key, ShiftState shift) {
    pump_.LastKeyTime = clock_.NowMs();
    if (key < downShift_.size() && (downShift_[key] & kDown)) {
        shift = ShiftState(downShift_[key] & ~kDown);
        downShift_[key] = 0;
    }
    if (Memo1Visible) {
        // Only a key pressed in the view leaves it: the release of the Enter that chose the
        // view in the menu must not close it again.
        if (key != 0 && key == leaveKey_ && textView_) {
            leaveKey_ = 0;
            textView_->LeaveTextView();
        }
        return;
    }

    std::string s;
    if (!(shift & (kAlt | kCtrl)) && key >= kVkF1 && key <= kVkF12) {
        const FunctionKey& f = kFunctionKeys[key - kVkF1];
        s = (shift & kShift) ? f.shifted : f.plain;
        // The remote answers F11 or F12 with an XMODEM announcement; the pump watches for it.
        if ((key == kVkF11 || key == kVkF12) && !s.empty()) pump_.XmodemWatch = kXmodemWatchMs;
    }

    if (hot_) hot_->OnKeyRelease(key, shift, s);
    if (!s.empty()) Deliver(s, false);
}

void Keyboard::Deliver(std::string_view s, bool zeroAsText) {
    if (send_.PastePos() != 0 || s.empty()) return;
    switch (send_.LinkState()) {
        case kOffline: Echo(s, zeroAsText); break;
        case kConnected:
            if (!TransferRunning()) send_.SendString(s);
            break;
    }
}

void Keyboard::Echo(std::string_view s, bool zeroAsText) {
    // PutChar ignores ESC, so a sequence is shown framed: ` esc"` ... `" `.
    if (s.front() == 0x1B) {
        screen_.WriteText(" esc\"");
        screen_.WriteText(s);
        screen_.WriteText("\" ");
        return;
    }
    if (zeroAsText && s.front() == 0x00) {
        screen_.WriteText("<00>");
        return;
    }
    screen_.WriteText(s);
}

}  // namespace pelmora
