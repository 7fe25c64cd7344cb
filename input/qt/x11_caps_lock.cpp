#include "input/qt/x11_caps_lock.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <cstring>

#if defined(PELMORA_HAVE_X11) && QT_CONFIG(xcb)
#define PELMORA_X11_INDICATORS 1
#include <QtGui/qguiapplication_platform.h>
// After every Qt header: X11's macros would break them.
#include <X11/XKBlib.h>
#endif

namespace pelmora {

namespace {
constexpr uint8_t kIndicatorStateNotify = 4;  // the extension's xkbType of the event
constexpr size_t kStateOffset = 12;           // CARD32 state, in the client's byte order
}  // namespace

bool ReadIndicatorEvent(const uint8_t* event, int xkbEventBase, uint32_t mask, bool& on) {
    if ((event[0] & 0x7F) != xkbEventBase || event[1] != kIndicatorStateNotify) return false;
    uint32_t state = 0;
    std::memcpy(&state, event + kStateOffset, sizeof state);
    on = (state & mask) != 0;
    return true;
}

// Sees every event Qt reads from the X connection before Qt handles it, and lets all pass.
class X11CapsLock::EventFilter final : public QAbstractNativeEventFilter {
  public:
    EventFilter(X11CapsLock& owner, bool& on, int eventBase, uint32_t mask)
        : owner_(owner), on_(on), base_(eventBase), mask_(mask) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" && message &&
            ReadIndicatorEvent(static_cast<const uint8_t*>(message), base_, mask_, on_) &&
            owner_.Changed)
            owner_.Changed();
        return false;
    }

  private:
    X11CapsLock& owner_;
    bool& on_;
    int base_;
    uint32_t mask_;
};

#ifdef PELMORA_X11_INDICATORS

X11CapsLock::X11CapsLock() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* d = app ? app->display() : nullptr;
    if (!d) return;
    int opcode = 0, eventBase = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(d, &opcode, &eventBase, &errorBase, &major, &minor)) return;
    const Atom caps = XInternAtom(d, "Caps Lock", False);
    int index = -1;
    Bool state = False;
    if (caps == 0 || !XkbGetNamedIndicator(d, caps, &index, &state, nullptr, nullptr) ||
        index < 0 || index >= 32)
        return;
    const uint32_t mask = 1u << index;
    on_ = state != False;
    filter_ = std::make_unique<EventFilter>(*this, on_, eventBase, mask);
    QCoreApplication::instance()->installNativeEventFilter(filter_.get());
    // Only the indicator events are touched: the selections Qt made for itself stay.
    XkbSelectEvents(d, XkbUseCoreKbd, XkbIndicatorStateNotifyMask, XkbIndicatorStateNotifyMask);
    XFlush(d);
    available_ = true;
}

#else

X11CapsLock::X11CapsLock() = default;

#endif

X11CapsLock::~X11CapsLock() {
    if (filter_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(filter_.get());
}

}  // namespace pelmora
