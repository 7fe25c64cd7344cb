/*
 * Turns a released key and its shift state into one action on the target, the output pump or the
 * text to send. Plain commands sit in tables of member pointers that Run searches; keys that need
 * a value, a condition or a dialog are handled in code beside them. Only the control-string dialog
 * writes the caller's string.
 */
#include "input/hot_keys.h"

#include <algorithm>

#include "input/hot_key_texts.h"

namespace pelmora {

namespace {

using Command = void (HotKeyTarget::*)();

struct KeyCommand {
    uint16_t vk;
    Command command;
};

// Alt alone. The comma and full stop (bell volume) are handled beside the table.
constexpr KeyCommand kAltAlone[] = {
    {'A', &HotKeyTarget::EmptyRxRing},         {'B', &HotKeyTarget::StartBreak},
    {'C', &HotKeyTarget::ClearGraphicsLayer},  {'D', &HotKeyTarget::ClearTextLayer},
    {'L', &HotKeyTarget::ToggleLogging},       {'M', &HotKeyTarget::PopupAtPointer},
    {'P', &HotKeyTarget::PasteFromClipboard},  {'R', &HotKeyTarget::ResetTerminal},
    {'U', &HotKeyTarget::ToggleCursorEnabled}, {'Z', &HotKeyTarget::CancelPaste},
};

// Ctrl alone.
constexpr KeyCommand kCtrlAlone[] = {
    {kVkSpace, &HotKeyTarget::ConnectOrDisconnect},
    {'1', &HotKeyTarget::ToggleDoubleBuffering},
    {'2', &HotKeyTarget::ToggleLampTest},
    {'8', &HotKeyTarget::ShowInformation},
    {'9', &HotKeyTarget::TestBell},
};

// Alt with or without Ctrl: the line signals, only while connected.
struct SignalKey {
    uint16_t vk;
    LineSignal signal;
};
constexpr SignalKey kSignalKeys[] = {
    {'1', LineSignal::SetDtr},
    {'2', LineSignal::ClearDtr},
    {'3', LineSignal::SetRts},
    {'4', LineSignal::ClearRts},
};

// The result tells AltAlone whether the key is used up or may still be a volume key.
bool Run(const KeyCommand* begin, const KeyCommand* end, uint16_t key, HotKeyTarget& target) {
    const auto* it = std::find_if(begin, end, [key](const KeyCommand& k) { return k.vk == key; });
    if (it == end) return false;
    (target.*(it->command))();
    return true;
}

}  // namespace

// Alt without Ctrl or Shift goes through both AltAlone and AltAnyCtrl, so a key must be bound in
// only one of them or it acts twice. Scroll Lock toggles the pause whatever the shift state.
void HotKeys::OnKeyRelease(uint16_t key, ShiftState shift, std::string& s) {
    const bool alt = shift & kAlt, ctrl = shift & kCtrl, sh = shift & kShift;
    if (key == kVkScroll) pump_.OutputPaused = !pump_.OutputPaused;
    if (alt && !ctrl && !sh) AltAlone(key);
    if (alt && !sh) AltAnyCtrl(key, s);
    if (ctrl && !alt && !sh) CtrlAlone(key);
}

void HotKeys::AltAlone(uint16_t key) {
    if (Run(std::begin(kAltAlone), std::end(kAltAlone), key, target_)) return;
    if (key == kVkComma)
        target_.ShowBellVolume(std::max(target_.BellVolume() - kVolumeStep, 0));
    else if (key == kVkPeriod)
        target_.ShowBellVolume(std::min(target_.BellVolume() + kVolumeStep, 100));
}

void HotKeys::AltAnyCtrl(uint16_t key, std::string& s) {
    if (key == kVkUp || key == '6') {
        // While output is paused the request is dropped, not saved for later.
        if (!pump_.OutputPaused) pump_.ScrollUpRequest = true;
    } else if (key == '7') {
        ControlStringDialog(s);
    } else if (key == '8') {
        pump_.OutputPaused = !pump_.OutputPaused;
    } else {
        // The link state is checked at the moment of the key press; without a connection the key
        // does nothing.
        for (const SignalKey& k : kSignalKeys)
            if (k.vk == key && send_.LinkState() == kConnected) target_.Signal(k.signal);
    }
}

void HotKeys::CtrlAlone(uint16_t key) {
    Run(std::begin(kCtrlAlone), std::end(kCtrlAlone), key, target_);
}

// A cancelled dialog or a failed translation leaves s as it was; success replaces it, even with an
// empty string.
void HotKeys::ControlStringDialog(std::string& s) {
    std::string typed;
    if (!target_.AskControlString(typed)) return;
    std::string bytes;
    if (!TranslateControlString(typed, bytes)) {
        target_.PostMessage(kMissingDigitMessage);
        return;
    }
    // The limit counts translated bytes, not typed characters: "/065" uses up one.
    s = bytes.substr(0, 255);  // SendString takes no more
}

}  // namespace pelmora
