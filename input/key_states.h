// The keyboard's lock and shift states, as the window system reports them.
#pragma once

namespace pelmora {

class KeyStates {
  public:
    virtual ~KeyStates() = default;
    virtual bool CapsLockOn() const = 0;
    virtual bool ShiftDown() const = 0;
};

}  // namespace pelmora
