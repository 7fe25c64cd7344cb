// The main window's three key handlers: key strokes become the bytes sent to the remote
// computer, or, while offline, what would have been sent is shown on the local screen.
// Key codes are the Windows virtual-key numbers; the window maps its own events onto them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/host.h"
#include "core/send_path.h"
#include "pipeline/receive_pump.h"
#include "terminal/screen.h"

namespace pelmora {

// Modifier set of a key event.
enum ShiftBits : uint8_t { kShift = 1, kAlt = 2, kCtrl = 4 };
using ShiftState = uint8_t;

// Virtual-key codes the handlers act on.
enum VirtualKey : uint16_t {
    kVkBack = 8,
    kVkTab = 9,
    kVkReturn = 13,
    kVkShift = 16,
    kVkControl = 17,
    kVkMenu = 18,  // Alt
    kVkPause = 19,
    kVkCapital = 20,
    kVkEscape = 27,
    kVkSpace = 32,
    kVkPrior = 33,  // Page Up
    kVkNext = 34,   // Page Down
    kVkEnd = 35,
    kVkHome = 36,
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkInsert = 45,
    kVkDelete = 46,
    kVk0 = 48,
    kVk9 = 57,
    kVkA = 65,
    kVkZ = 90,
    kVkNumpad0 = 96,
    kVkF1 = 112,
    kVkF10 = 121,
    kVkF11 = 122,
    kVkF12 = 123,
    kVkScroll = 145,
    kVkComma = 188,
    kVkPeriod = 190,
    kVkNone = 255,  // a key with no code of its own; its character still arrives
};

// The hot-key commands, which act on release between the function keys and the delivery;
// they may replace the string that is delivered.
class HotKeyCommands {
  public:
    virtual ~HotKeyCommands() = default;
    virtual void OnKeyRelease(uint16_t key, ShiftState shift, std::string& s) = 0;
};

// Leaves the select/copy text view; the keyboard calls it when Enter or Escape is released
// while the view is shown.
class TextViewExit {
  public:
    virtual ~TextViewExit() = default;
    virtual void LeaveTextView() = 0;
};

class Keyboard {
  public:
    static constexpr int kXmodemWatchMs = 250;

    // LastKeyTime and XmodemWatch live in the pump; the offline echo stamps the link's
    // LastRxTime and LastTxTime.
    Keyboard(Clock& clock, Screen& screen, ReceivePump& pump, SendPath& send,
             std::atomic<uint64_t>& lastRxTime, std::atomic<uint64_t>& lastTxTime);

    void SetHotKeys(HotKeyCommands* hot) { hot_ = hot; }
    void SetTextView(TextViewExit* view) { textView_ = view; }

    // Key down: cursor and editing keys, Tab, Delete, Ctrl/Alt with Enter and 0. Clears key
    // to 0 when it consumed the key: no key press may follow then.
    void KeyDown(uint16_t& key, ShiftState shift);
    // One character byte: ordinary characters, CR, BS, ESC and control characters.
    void KeyPress(char& key);
    // Key released (not an auto-repeat): the function keys, then the hot-key commands. They
    // act with the modifiers held when the key went down, so a chord does the same whichever
    // of its keys is let go first; shift counts only for a key that did not go down here.
    void KeyUp(uint16_t& key, ShiftState shift);

    // Sends s, or echoes it offline; nothing during a paste or an XMODEM transfer.
    void Deliver(std::string_view s, bool zeroAsText);

    uint8_t LastKeyCode = 0;
    bool XmodemCancel = false;  // Ctrl+C asks a running transfer to stop
    bool Memo1Visible = false;  // the select/copy text view takes every key while shown

  private:
    bool TransferRunning() const { return pump_.XmodemRecvRequest || pump_.XmodemSendRequest; }
    void Echo(std::string_view s, bool zeroAsText);

    Clock& clock_;
    Screen& screen_;
    ReceivePump& pump_;
    SendPath& send_;
    std::atomic<uint64_t>& lastRxTime_;
    std::atomic<uint64_t>& lastTxTime_;
    HotKeyCommands* hot_ = nullptr;
    TextViewExit* textView_ = nullptr;
    uint16_t leaveKey_ = 0;  // Enter or Escape pressed while the text view was shown
    static constexpr uint8_t kDown = 0x80;
    std::array<uint8_t, 256> downShift_{};  // by key code: kDown | the modifiers, while down
};

}  // namespace pelmora
