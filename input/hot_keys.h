// The local commands on Alt, Ctrl and Scroll Lock, acted on at key release. Which key does
// what sits in three tables in hot_keys.cpp; the commands themselves reach the rest of the
// program through HotKeyTarget, which the program core provides.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/send_path.h"
#include "input/keyboard.h"
#include "pipeline/receive_pump.h"

namespace pelmora {

// Line signals the Alt+1..4 keys switch.
enum class LineSignal : uint8_t { SetDtr, ClearDtr, SetRts, ClearRts };

class HotKeyTarget {
  public:
    virtual ~HotKeyTarget() = default;
    virtual void EmptyRxRing() = 0;          // the "ring buffer" menu item
    virtual void StartBreak() = 0;           // about 210 ms of break, timed by the serial link
    virtual void ClearGraphicsLayer() = 0;   // the "graphics layer" menu item
    virtual void ClearTextLayer() = 0;       // the "text layer" menu item
    virtual void ToggleLogging() = 0;        // append to the chosen log file, or stop
    virtual void PopupAtPointer() = 0;       // the popup menu where the mouse is
    virtual void PasteFromClipboard() = 0;   // "paste" > "from clipboard"
    virtual void ResetTerminal() = 0;        // "RESET terminal"
    virtual void ToggleCursorEnabled() = 0;  // as CSI ?25 h / l
    virtual void CancelPaste() = 0;          // "CANCEL paste"
    virtual int BellVolume() const = 0;
    // The new volume is shown on the bell-volume panel and sounded once.
    virtual void ShowBellVolume(int volume) = 0;
    virtual void Signal(LineSignal s) = 0;  // called only while connected; errors ignored
    // The control-string input box: false when cancelled. DialogOpen is the target's.
    virtual bool AskControlString(std::string& text) = 0;
    virtual void PostMessage(int32_t code) = 0;
    virtual void ConnectOrDisconnect() = 0;  // DISCONNECT while connected, else CONNECT
    virtual void ToggleDoubleBuffering() = 0;
    virtual void ToggleLampTest() = 0;
    virtual void ShowInformation() = 0;
    virtual void TestBell() = 0;
};

class HotKeys final : public HotKeyCommands {
  public:
    static constexpr int kVolumeStep = 5;
    static constexpr int32_t kMissingDigitMessage = 16;

    HotKeys(ReceivePump& pump, SendPath& send, HotKeyTarget& target)
        : pump_(pump), send_(send), target_(target) {}

    // Called by the keyboard on every release after the function keys; s is what will be
    // delivered, and the control-string dialog may fill it.
    void OnKeyRelease(uint16_t key, ShiftState shift, std::string& s) override;

  private:
    void AltAlone(uint16_t key);
    void AltAnyCtrl(uint16_t key, std::string& s);
    void CtrlAlone(uint16_t key);
    void ControlStringDialog(std::string& s);

    ReceivePump& pump_;
    SendPath& send_;
    HotKeyTarget& target_;
};

}  // namespace pelmora
