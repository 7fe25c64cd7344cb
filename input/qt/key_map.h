// Qt key and wheel events onto the keyboard's virtual-key codes, modifier set, character byte
// and wheel delta.
#pragma once

#include <QKeyEvent>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "input/key_states.h"
#include "input/keyboard.h"

namespace pelmora {

class X11CapsLock;

struct KeyMapping {
    uint16_t vk = kVkNone;  // never 0: 0 means consumed
    ShiftState shift = 0;
    bool hasChar = false;  // a key press follows the key down (unless consumed)
    char ch = 0;
};

// The key code of the digit row, the letters, comma and full stop follows the key, not the
// character it types, as the virtual-key codes do on every layout: the digit row gives 0..9
// wherever the layout puts symbols on it (AZERTY), a letter key gives the layout's Latin
// letter (QWERTZ's Z, AZERTY's A), the keys where US has comma and full stop give those, and
// a key whose character is not Latin (Cyrillic, Greek, a dead accent, an umlaut) gives the
// code of the US key at its place. The place is the xkb
// keycode (0: not known, then the character alone decides). The character follows the
// Windows rules: Ctrl gives only the control characters (Ctrl+letter by the key's code, so
// Ctrl+С on a Cyrillic layout is Ctrl+C; Ctrl+[ \ ] ^ _), Ctrl+Alt none, Alt alone the key's
// own character (the key down consumes the hot-key keys), Tab and Delete none (their key
// down sends them), and only a single Latin-1 character becomes a byte.
KeyMapping MapKey(int qtKey, Qt::KeyboardModifiers mods, const QString& text, quint32 keycode = 0);
// The event's xkb keycode is used where the platform gives one (X11, Wayland), and its keysym
// keeps a Ctrl+key of a non-Latin group at its own place.
KeyMapping MapKeyEvent(const QKeyEvent& e);

// The code each physical key went down with, for its release: the character of a key may
// change between press and release (Shift let go first), its code must not.
class KeyCodesDown {
  public:
    KeyMapping Press(const QKeyEvent& e);
    KeyMapping Release(const QKeyEvent& e);

  private:
    std::array<uint16_t, 256> vk_{};  // by keycode; 0 while the key is up
};

// Key press event: key down, then the character unless the key down consumed it.
void KeyPressToKeyboard(Keyboard& keyboard, const QKeyEvent& e, KeyCodesDown* down = nullptr);
// Key release event: key up, auto-repeats ignored.
void KeyReleaseToKeyboard(Keyboard& keyboard, const QKeyEvent& e, KeyCodesDown* down = nullptr);
// Text an input method composed (a dead key and a letter, a compose sequence) as the key
// presses' character bytes: Latin-1, those above dropped as typed ones are.
std::string CommittedBytes(const QString& text);

// The wheel's delta for the handler. Platforms turn the wheel with Shift or Alt into a
// horizontal one (X11 does for Alt); the turn counts whichever axis carries it.
int WheelDelta(QPoint angleDelta, ShiftState shift);

// Shift from the window system's input events. Caps Lock from the keyboard's indicator where
// the platform tells it (X11: read at start, then kept from its change events), so it is
// right from start-up and after a toggle in another window; else from the lock bit that the
// window's own key events carried. Neither asks the window system anything.
class QtKeyStates final : public KeyStates {
  public:
    QtKeyStates();
    ~QtKeyStates() override;
    void Observe(const QKeyEvent& e);
    // Told when the indicator's events report Caps Lock (a toggle in any window).
    void OnCapsLockChange(std::function<void()> f);
    bool CapsLockOn() const override;
    bool ShiftDown() const override;

  private:
    bool capsLock_ = false;
    std::unique_ptr<X11CapsLock> x11_;
};

}  // namespace pelmora
