/*
 * Turns on detectable auto-repeat on Qt's own X connection, since the setting belongs to a
 * client's connection and must hold for the events Qt reads. Without a QGuiApplication or an X11
 * display it returns false and changes nothing.
 */
#include "input/qt/x11_key_repeat.h"

#include <QGuiApplication>

#if defined(PELMORA_HAVE_X11) && QT_CONFIG(xcb)
#define PELMORA_X11_KEY_REPEAT 1
#include <QtGui/qguiapplication_platform.h>
// After every Qt header: X11's macros would break them.
#include <X11/XKBlib.h>
#endif

namespace pelmora {

bool UseDetectableKeyRepeat() {
#ifdef PELMORA_X11_KEY_REPEAT
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* d = app ? app->display() : nullptr;
    if (!d) return false;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);
    XFlush(d);
    return supported != False;
#else
    return false;
#endif
}

}  // namespace pelmora
