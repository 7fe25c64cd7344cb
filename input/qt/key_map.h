// Qt key events onto the keyboard's virtual-key codes, modifier set and character byte.
#pragma once

#include <QKeyEvent>
#include <QString>
#include <cstdint>
#include <memory>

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

// Letters and digits keep their ASCII codes; the shifted symbols of a US layout's digit row
// and punctuation keys map back to their key, as the virtual-key codes do. The character
// follows the Windows rules: Ctrl gives only the control characters (Ctrl+letter,
// Ctrl+[ \ ] ^ _), Ctrl+Alt none, Alt alone the key's own character (the key down consumes
// the hot-key keys), and only a single Latin-1 character becomes a byte.
KeyMapping MapKey(int qtKey, Qt::KeyboardModifiers mods, const QString& text);
KeyMapping MapKeyEvent(const QKeyEvent& e);

// Key press event: key down, then the character unless the key down consumed it.
void KeyPressToKeyboard(Keyboard& keyboard, const QKeyEvent& e);
// Key release event: key up, auto-repeats ignored.
void KeyReleaseToKeyboard(Keyboard& keyboard, const QKeyEvent& e);

// Shift from the window system's input events. Caps Lock from the keyboard's indicator where
// the platform tells it (X11: read at start, then kept from its change events), so it is
// right from start-up and after a toggle in another window; else from the lock bit that the
// window's own key events carried. Neither asks the window system anything.
class QtKeyStates final : public KeyStates {
  public:
    QtKeyStates();
    ~QtKeyStates() override;
    void Observe(const QKeyEvent& e);
    bool CapsLockOn() const override;
    bool ShiftDown() const override;

  private:
    bool capsLock_ = false;
    std::unique_ptr<X11CapsLock> x11_;
};

}  // namespace pelmora
