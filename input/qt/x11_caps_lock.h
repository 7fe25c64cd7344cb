// The Caps Lock indicator of the X server's core keyboard. Kept apart from the Qt code: the
// X11 headers define macros (KeyPress, None, Bool) that clash with Qt's names.
#pragma once

namespace pelmora {

class X11CapsLock {
  public:
    // Finds the application's X11 display and the indicator named "Caps Lock"; neither exists
    // on other platforms or where the build has no X11.
    X11CapsLock();
    bool Available() const { return display_ != nullptr; }
    // The indicator's state now; false when the server could not be asked.
    bool Read(bool& on) const;

  private:
    void* display_ = nullptr;  // Display*, owned by Qt
    unsigned mask_ = 0;
};

}  // namespace pelmora
