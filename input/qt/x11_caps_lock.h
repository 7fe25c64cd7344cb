// The Caps Lock indicator of the X server's core keyboard, kept from the keyboard extension's
// indicator events, so reading it costs the server nothing. Kept apart from the Qt code: the
// X11 headers define macros (KeyPress, None, Bool) that clash with Qt's names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace pelmora {

// An X event as it arrives on the wire (32 bytes): when it is the keyboard extension's
// indicator-state event, on := whether the indicators of mask are lit, and true.
bool ReadIndicatorEvent(const uint8_t* event, int xkbEventBase, uint32_t mask, bool& on);

class X11CapsLock {
  public:
    // Finds the application's X11 display and the indicator named "Caps Lock", reads it once
    // and asks for its changes; neither exists on other platforms or where the build has no
    // X11.
    X11CapsLock();
    ~X11CapsLock();
    bool Available() const { return available_; }
    // The indicator as the last event left it.
    bool On() const { return on_; }
    // Called after each indicator event, on the main thread, where Qt handles X events.
    std::function<void()> Changed;

  private:
    class EventFilter;
    bool available_ = false;
    bool on_ = false;
    std::unique_ptr<EventFilter> filter_;
};

}  // namespace pelmora
