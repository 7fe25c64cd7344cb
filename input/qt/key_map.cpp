#include "input/qt/key_map.h"

#include <QGuiApplication>

#include "input/qt/x11_caps_lock.h"

namespace pelmora {

namespace {

struct QtToVk {
    int qt;
    uint16_t vk;
};
// Keys whose code is not their ASCII value.
constexpr QtToVk kKeys[] = {
    {Qt::Key_Backspace, kVkBack},
    {Qt::Key_Tab, kVkTab},
    {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Return, kVkReturn},
    {Qt::Key_Enter, kVkReturn},
    {Qt::Key_Shift, kVkShift},
    {Qt::Key_Control, kVkControl},
    {Qt::Key_Alt, kVkMenu},
    {Qt::Key_Pause, kVkPause},
    {Qt::Key_CapsLock, kVkCapital},
    {Qt::Key_Escape, kVkEscape},
    {Qt::Key_Space, kVkSpace},
    {Qt::Key_PageUp, kVkPrior},
    {Qt::Key_PageDown, kVkNext},
    {Qt::Key_End, kVkEnd},
    {Qt::Key_Home, kVkHome},
    {Qt::Key_Left, kVkLeft},
    {Qt::Key_Up, kVkUp},
    {Qt::Key_Right, kVkRight},
    {Qt::Key_Down, kVkDown},
    {Qt::Key_Insert, kVkInsert},
    {Qt::Key_Delete, kVkDelete},
    {Qt::Key_ScrollLock, kVkScroll},
    // The digit row with Shift on a US layout.
    {Qt::Key_ParenRight, kVk0},
    {Qt::Key_Exclam, kVk0 + 1},
    {Qt::Key_At, kVk0 + 2},
    {Qt::Key_NumberSign, kVk0 + 3},
    {Qt::Key_Dollar, kVk0 + 4},
    {Qt::Key_Percent, kVk0 + 5},
    {Qt::Key_AsciiCircum, kVk0 + 6},
    {Qt::Key_Ampersand, kVk0 + 7},
    {Qt::Key_Asterisk, kVk0 + 8},
    {Qt::Key_ParenLeft, kVk0 + 9},
    // Punctuation keys (VK_OEM_*), unshifted and shifted.
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, kVkComma},
    {Qt::Key_Less, kVkComma},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, kVkPeriod},
    {Qt::Key_Greater, kVkPeriod},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
};

// The number pad's own codes (VK_MULTIPLY ... VK_DIVIDE).
constexpr QtToVk kPadKeys[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},   {Qt::Key_Comma, 110}, {Qt::Key_Slash, 111},
};

// The US layout's code of each key of the typing area, by xkb keycode (the evdev code + 8);
// 0 where the key is not one of them.
constexpr quint32 kFirstUsKey = 10;
constexpr uint16_t kUsKeys[] = {
    '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 189, 187, 0, 0,    // 10..23
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 219, 221, 0, 0,    // 24..37
    'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 186, 222, 192, 0, 220,  // 38..51
    'Z', 'X', 'C', 'V', 'B', 'N', 'M', 188, 190, 191,                    // 52..61
};
constexpr quint32 kIsoKey = 94;  // the key beside the left Shift of ISO boards
constexpr uint16_t kVkOem102 = 226;

uint16_t UsKeyAt(quint32 keycode) {
    if (keycode == kIsoKey) return kVkOem102;
    if (keycode < kFirstUsKey || keycode >= kFirstUsKey + std::size(kUsKeys)) return 0;
    return kUsKeys[keycode - kFirstUsKey];
}

bool AsciiKey(int qtKey) {
    return qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde;
}

uint16_t KeyCode(int qtKey, bool keypad, quint32 keycode) {
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return uint16_t(kVkNumpad0 + qtKey - Qt::Key_0);
        for (const QtToVk& k : kPadKeys)
            if (k.qt == qtKey) return k.vk;
    }
    const uint16_t us = UsKeyAt(keycode);
    if (us >= kVk0 && us <= kVk9) return us;  // the digit row, whatever it types
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return uint16_t(qtKey);
    // The comma and full-stop keys by their place too: AZERTY's ;. and :/ keys, where the US
    // comma and full stop are, give the bell-volume keys, with or without Shift.
    if (us == kVkComma || us == kVkPeriod) return us;
    if (us != 0 && !AsciiKey(qtKey)) return us;  // Cyrillic, a dead key, an umlaut ...
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return uint16_t(kVkF1 + qtKey - Qt::Key_F1);
    for (const QtToVk& k : kKeys)
        if (k.qt == qtKey) return k.vk;
    return kVkNone;
}

// The character a Windows key press would deliver, or -1 for none.
int KeyChar(int qtKey, uint16_t vk, ShiftState shift, const QString& text) {
    const bool ctrl = shift & kCtrl;
    // Alt alone keeps the key's character: the key down consumes the hot-key keys, and the
    // rest (Alt+; Alt+- Alt+[ Alt+Backspace ...) are typed as without Alt. Ctrl+Alt types
    // nothing.
    if ((shift & kAlt) && ctrl) return -1;
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return 0x0D;
        case Qt::Key_Backspace: return ctrl ? 0x7F : 0x08;
        case Qt::Key_Escape: return 0x1B;
        // Sent by their key down, or not at all with Alt.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete: return -1;
    }
    if (ctrl) {
        if (vk >= kVkA && vk <= kVkZ) return vk - kVkA + 1;
        switch (qtKey) {
            case Qt::Key_BracketLeft: return 0x1B;
            case Qt::Key_Backslash: return 0x1C;
            case Qt::Key_BracketRight: return 0x1D;
            case Qt::Key_AsciiCircum: return 0x1E;
            case Qt::Key_Underscore: return 0x1F;
            case Qt::Key_Space: return 0x20;
        }
        return -1;
    }
    if (text.size() != 1) return -1;
    const char16_t c = text.at(0).unicode();
    return c >= 0x01 && c <= 0xFF ? int(c) : -1;
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
#define PELMORA_XKB_EVENTS 1  // the native scan code is the xkb keycode, the virtual key its keysym
#endif

// X11, Wayland and the Linux console platforms.
quint32 EventKeycode(const QKeyEvent& e) {
#ifdef PELMORA_XKB_EVENTS
    return e.nativeScanCode();
#else
    Q_UNUSED(e);
    return 0;
#endif
}

// The key as the active group has it. With Ctrl, Qt gives a key whose symbol is not Latin-1
// (Cyrillic, Greek, a dead accent) the Latin key of another group at that place, for its own
// shortcuts: with fr,ru on Russian, Ctrl+Й would be the AZERTY A while Alt+Й is the US Q.
// Undone, so Ctrl and Alt find the same code (the US key at that place).
int EventKey(const QKeyEvent& e) {
#ifdef PELMORA_XKB_EVENTS
    const quint32 sym = e.nativeVirtualKey();
    const bool latin1 = sym >= 0x20 && sym <= 0xFF;
    if (AsciiKey(e.key()) && sym != 0 && !latin1 && !(e.modifiers() & Qt::KeypadModifier))
        return Qt::Key_unknown;
#endif
    return e.key();
}

}  // namespace

KeyMapping MapKey(int qtKey, Qt::KeyboardModifiers mods, const QString& text, quint32 keycode) {
    KeyMapping m;
    if (mods & Qt::ShiftModifier) m.shift |= kShift;
    if (mods & Qt::AltModifier) m.shift |= kAlt;
    if (mods & Qt::ControlModifier) m.shift |= kCtrl;
    m.vk = KeyCode(qtKey, mods & Qt::KeypadModifier, keycode);
    int ch = KeyChar(qtKey, m.vk, m.shift, text);
    m.hasChar = ch >= 0;
    m.ch = m.hasChar ? char(ch) : 0;
    return m;
}

KeyMapping MapKeyEvent(const QKeyEvent& e) {
    return MapKey(EventKey(e), e.modifiers(), e.text(), EventKeycode(e));
}

KeyMapping KeyCodesDown::Press(const QKeyEvent& e) {
    const KeyMapping m = MapKeyEvent(e);
    const quint32 keycode = EventKeycode(e);
    if (keycode != 0 && keycode < vk_.size()) vk_[keycode] = m.vk;
    return m;
}

KeyMapping KeyCodesDown::Release(const QKeyEvent& e) {
    KeyMapping m = MapKeyEvent(e);
    const quint32 keycode = EventKeycode(e);
    if (keycode == 0 || keycode >= vk_.size() || vk_[keycode] == 0) return m;
    m.vk = vk_[keycode];
    if (!e.isAutoRepeat()) vk_[keycode] = 0;
    return m;
}

void KeyPressToKeyboard(Keyboard& keyboard, const QKeyEvent& e, KeyCodesDown* down) {
    KeyMapping m = down ? down->Press(e) : MapKeyEvent(e);
    uint16_t vk = m.vk;
    keyboard.KeyDown(vk, m.shift);
    if (vk != 0 && m.hasChar) keyboard.KeyPress(m.ch);
}

void KeyReleaseToKeyboard(Keyboard& keyboard, const QKeyEvent& e, KeyCodesDown* down) {
    if (e.isAutoRepeat()) return;
    KeyMapping m = down ? down->Release(e) : MapKeyEvent(e);
    keyboard.KeyUp(m.vk, m.shift);
}

std::string CommittedBytes(const QString& text) {
    std::string bytes;
    for (QChar c : text)
        if (c.unicode() != 0 && c.unicode() <= 0xFF) bytes += char(c.unicode());
    return bytes;
}

int WheelDelta(QPoint angleDelta, ShiftState shift) {
    if (angleDelta.y() != 0) return angleDelta.y();
    return shift & (kShift | kAlt) ? angleDelta.x() : 0;
}

QtKeyStates::QtKeyStates() {
    auto x11 = std::make_unique<X11CapsLock>();
    if (x11->Available()) x11_ = std::move(x11);
}

QtKeyStates::~QtKeyStates() = default;

void QtKeyStates::OnCapsLockChange(std::function<void()> f) {
    if (x11_) x11_->Changed = std::move(f);
}

bool QtKeyStates::CapsLockOn() const {
    if (x11_) return x11_->On();
    return capsLock_;
}

void QtKeyStates::Observe(const QKeyEvent& e) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    constexpr quint32 kLockMask = 0x02;  // X11 state bit of Caps Lock
    const bool lock = e.nativeModifiers() & kLockMask;
    // The event of the Caps Lock press itself carries the state from before the press.
    if (e.key() == Qt::Key_CapsLock) {
        if (e.type() == QEvent::KeyPress) capsLock_ = !lock;
        return;
    }
    capsLock_ = lock;
}

// The state the window's own input events left, not a question to the window system: the
// status bar asks on every tick.
bool QtKeyStates::ShiftDown() const {
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

}  // namespace pelmora
