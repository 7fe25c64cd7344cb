#include "input/qt/x11_caps_lock.h"

#include <QGuiApplication>

#if defined(PELMORA_HAVE_X11) && QT_CONFIG(xcb)
#define PELMORA_X11_INDICATORS 1
#include <QtGui/qguiapplication_platform.h>
// After every Qt header: X11's macros would break them.
#include <X11/XKBlib.h>
#endif

namespace pelmora {

#ifdef PELMORA_X11_INDICATORS

X11CapsLock::X11CapsLock() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* d = app ? app->display() : nullptr;
    if (!d) return;
    const Atom caps = XInternAtom(d, "Caps Lock", False);
    int index = -1;
    Bool state = False;
    if (caps == 0 || !XkbGetNamedIndicator(d, caps, &index, &state, nullptr, nullptr) ||
        index < 0 || index >= 32)
        return;
    mask_ = 1u << index;
    display_ = d;
}

bool X11CapsLock::Read(bool& on) const {
    if (!display_) return false;
    unsigned state = 0;
    if (XkbGetIndicatorState(static_cast<Display*>(display_), XkbUseCoreKbd, &state) != Success)
        return false;
    on = (state & mask_) != 0;
    return true;
}

#else

X11CapsLock::X11CapsLock() = default;

bool X11CapsLock::Read(bool&) const {
    return false;
}

#endif

}  // namespace pelmora
