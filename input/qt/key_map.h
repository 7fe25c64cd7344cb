// Qt key events onto the keyboard's virtual-key codes, modifier set and character byte.
#pragma once

#include <QKeyEvent>
#include <QString>
#include <cstdint>

#include "input/key_states.h"
#include "input/keyboard.h"

namespace pelmora {

struct KeyMapping {
    uint16_t vk = kVkNone;  // never 0: 0 means consumed
    ShiftState shift = 0;
    bool hasChar = false;  // a key press follows the key down (unless consumed)
    char ch = 0;
};

// Letters and digits keep their ASCII codes; the shifted symbols of a US layout's digit row
// and punctuation keys map back to their key, as the virtual-key codes do. The character
// follows the Windows rules: Alt gives none, Ctrl gives only the control characters
// (Ctrl+letter, Ctrl+[ \ ] ^ _), and only a single Latin-1 character becomes a byte.
KeyMapping MapKey(int qtKey, Qt::KeyboardModifiers mods, const QString& text);
KeyMapping MapKeyEvent(const QKeyEvent& e);

// Key press event: key down, then the character unless the key down consumed it.
void KeyPressToKeyboard(Keyboard& keyboard, const QKeyEvent& e);
// Key release event: key up, auto-repeats ignored.
void KeyReleaseToKeyboard(Keyboard& keyboard, const QKeyEvent& e);

// Shift from the window system; Caps Lock from the lock bit that X11 key events carry
// (other platforms report it off).
class QtKeyStates final : public KeyStates {
  public:
    void Observe(const QKeyEvent& e);
    bool CapsLockOn() const override { return capsLock_; }
    bool ShiftDown() const override;

  private:
    bool capsLock_ = false;
};

}  // namespace pelmora
