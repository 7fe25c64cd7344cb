// Qt key events onto virtual-key codes and characters, and through the keyboard to the line.
#include <QKeyEvent>
#include <QtTest>
#include <array>
#include <cstring>

#include "input/qt/key_map.h"
#include "input/qt/x11_caps_lock.h"
#include "support/terminal_fixture.h"

namespace pelmora {

using test::TerminalFixture;

class KeyMapTest : public QObject {
    Q_OBJECT

  private slots:
    void MapsKeysModifiersAndCharacters();
    void EventsReachTheLineAsTheWindowDeliversThem();
    void IndicatorEventsTellCapsLock();
};

void KeyMapTest::MapsKeysModifiersAndCharacters() {
    constexpr int kNone = -1;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        uint16_t vk;
        ShiftState shift;
        int ch;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                                ctrl = Qt::ControlModifier, alt = Qt::AltModifier,
                                pad = Qt::KeypadModifier;
    const Case cases[] = {
        {Qt::Key_A, none, "a", kVkA, 0, 'a'},
        {Qt::Key_A, shift, "A", kVkA, kShift, 'A'},
        {Qt::Key_A, ctrl, "", kVkA, kCtrl, 0x01},
        {Qt::Key_Z, ctrl, "\x1a", kVkZ, kCtrl, 0x1A},
        // Alt alone keeps the character (the key down consumes the hot-key keys); Ctrl+Alt
        // has none.
        {Qt::Key_A, alt, "a", kVkA, kAlt, 'a'},
        {Qt::Key_Semicolon, alt, ";", 186, kAlt, ';'},
        {Qt::Key_Colon, alt | shift, ":", 186, kAlt | kShift, ':'},
        {Qt::Key_Minus, alt, "-", 189, kAlt, '-'},
        {Qt::Key_Slash, alt, "/", 191, kAlt, '/'},
        {Qt::Key_BracketLeft, alt, "[", 219, kAlt, '['},
        {Qt::Key_Semicolon, ctrl | alt, ";", 186, kCtrl | kAlt, kNone},
        {Qt::Key_A, ctrl | alt | shift, "", kVkA, kCtrl | kAlt | kShift, kNone},
        {Qt::Key_Up, none, "", kVkUp, 0, kNone},
        {Qt::Key_Up, pad, "", kVkUp, 0, kNone},
        {Qt::Key_PageUp, none, "", kVkPrior, 0, kNone},
        {Qt::Key_Insert, none, "", kVkInsert, 0, kNone},
        {Qt::Key_Delete, none, "\x7f", kVkDelete, 0, 0x7F},
        {Qt::Key_Return, none, "\r", kVkReturn, 0, 0x0D},
        {Qt::Key_Return, shift, "\r", kVkReturn, kShift, 0x0D},
        {Qt::Key_Enter, pad, "\r", kVkReturn, 0, 0x0D},
        {Qt::Key_Backspace, none, "\b", kVkBack, 0, 0x08},
        {Qt::Key_Backspace, ctrl, "", kVkBack, kCtrl, 0x7F},
        {Qt::Key_Escape, none, "\x1b", kVkEscape, 0, 0x1B},
        {Qt::Key_Tab, none, "\t", kVkTab, 0, 0x09},
        {Qt::Key_Backtab, shift, "", kVkTab, kShift, 0x09},
        {Qt::Key_F1, none, "", kVkF1, 0, kNone},
        {Qt::Key_F5, shift, "", kVkF1 + 4, kShift, kNone},
        {Qt::Key_F12, none, "", kVkF12, 0, kNone},
        {Qt::Key_ScrollLock, none, "", kVkScroll, 0, kNone},
        {Qt::Key_Space, none, " ", kVkSpace, 0, ' '},
        {Qt::Key_0, ctrl, "0", kVk0, kCtrl, kNone},
        {Qt::Key_0, pad, "0", kVkNumpad0, 0, '0'},
        {Qt::Key_7, pad, "7", kVkNumpad0 + 7, 0, '7'},
        {Qt::Key_Exclam, shift, "!", kVk0 + 1, kShift, '!'},
        {Qt::Key_ParenRight, shift, ")", kVk0, kShift, ')'},
        {Qt::Key_Comma, none, ",", kVkComma, 0, ','},
        {Qt::Key_Less, shift, "<", kVkComma, kShift, '<'},
        {Qt::Key_Period, alt, ".", kVkPeriod, kAlt, '.'},
        {Qt::Key_BracketLeft, ctrl, "", 219, kCtrl, 0x1B},
        {Qt::Key_Underscore, ctrl | shift, "", 189, kCtrl | kShift, 0x1F},
        {Qt::Key_Shift, shift, "", kVkShift, kShift, kNone},
        {Qt::Key_Eacute, none, QString(QChar(0xE9)), kVkNone, 0, 0xE9},
        {Qt::Key_unknown, none, QString(QChar(0x20AC)), kVkNone, 0, kNone},  // the euro sign
        {Qt::Key_A, none, "ab", kVkA, 0, kNone},  // composed text is no single byte
    };
    for (const Case& c : cases) {
        const KeyMapping m = MapKey(c.key, c.mods, c.text);
        const QByteArray what = QByteArray::number(c.key, 16) + " " + c.text.toUtf8();
        QVERIFY2(m.vk == c.vk, what);
        QVERIFY2(m.shift == c.shift, what);
        QVERIFY2(m.hasChar == (c.ch != kNone), what);
        if (m.hasChar) QVERIFY2(uint8_t(m.ch) == c.ch, what);
    }
}

void KeyMapTest::EventsReachTheLineAsTheWindowDeliversThem() {
    TerminalFixture f;
    std::atomic<uint64_t> rx{0}, tx{0};
    Keyboard keyboard(f.clock, f.term.screen, f.term.pump, f.send, rx, tx);
    auto press = [&](int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        KeyPressToKeyboard(keyboard, e);
    };
    auto release = [&](int key, Qt::KeyboardModifiers mods, bool autoRepeat = false) {
        QKeyEvent e(QEvent::KeyRelease, key, mods, QString(), autoRepeat);
        KeyReleaseToKeyboard(keyboard, e);
    };
    auto sent = [&] {
        std::string s = f.send.sent;
        f.send.sent.clear();
        return s;
    };

    press(Qt::Key_Up, Qt::NoModifier);
    QCOMPARE(sent(), std::string("\x1b[A"));
    press(Qt::Key_Tab, Qt::NoModifier, "\t");  // consumed on key down: sent once
    QCOMPARE(sent(), std::string("\t"));
    press(Qt::Key_A, Qt::NoModifier, "a");
    press(Qt::Key_Return, Qt::NoModifier, "\r");
    press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(sent(), std::string("a\r\x01"));
    press(Qt::Key_Return, Qt::ControlModifier, "\r");
    QCOMPARE(sent(), std::string("\n"));
    press(Qt::Key_0, Qt::ControlModifier, "0");
    QCOMPARE(sent(), std::string(1, '\0'));
    press(Qt::Key_A, Qt::AltModifier, "a");
    press(Qt::Key_7, Qt::AltModifier, "7");
    press(Qt::Key_Period, Qt::AltModifier, ".");
    press(Qt::Key_Space, Qt::AltModifier, " ");
    press(Qt::Key_Space, Qt::ControlModifier, " ");
    QCOMPARE(sent(), std::string());
    // Alt with a key no hot key takes types its character.
    press(Qt::Key_Semicolon, Qt::AltModifier, ";");
    press(Qt::Key_Minus, Qt::AltModifier, "-");
    press(Qt::Key_Slash, Qt::AltModifier, "/");
    press(Qt::Key_BracketLeft, Qt::AltModifier, "[");
    press(Qt::Key_Question, Qt::AltModifier | Qt::ShiftModifier, "?");
    QCOMPARE(sent(), std::string(";-/[?"));

    press(Qt::Key_F5, Qt::NoModifier);
    QCOMPARE(sent(), std::string());
    release(Qt::Key_F5, Qt::NoModifier, true);  // auto-repeat: not a release
    QCOMPARE(sent(), std::string());
    release(Qt::Key_F5, Qt::NoModifier);
    QCOMPARE(sent(), std::string("\x1b[15~"));
    release(Qt::Key_F5, Qt::ShiftModifier);
    QCOMPARE(sent(), std::string("\x1b[28~"));
    release(Qt::Key_F11, Qt::NoModifier);
    QCOMPARE(sent(), std::string("\x1b[23~"));
    QCOMPARE(f.term.pump.XmodemWatch, 250);
}

// Only the keyboard extension's indicator-state event of the server's numbering says anything,
// sent or not (the top bit of the type), and only the indicator asked for counts.
void KeyMapTest::IndicatorEventsTellCapsLock() {
    constexpr int kBase = 85;
    constexpr uint32_t kCaps = 1u << 0;
    auto event = [](uint8_t type, uint8_t xkbType, uint32_t state) {
        std::array<uint8_t, 32> e{};
        e[0] = type;
        e[1] = xkbType;
        std::memcpy(e.data() + 12, &state, 4);
        return e;
    };
    struct Case {
        std::array<uint8_t, 32> event;
        bool read;
        bool on;
    };
    const Case cases[] = {
        {event(kBase, 4, kCaps), true, true},        {event(kBase, 4, 0x6), true, false},
        {event(kBase | 0x80, 4, kCaps), true, true}, {event(kBase, 2, kCaps), false, false},
        {event(kBase + 1, 4, kCaps), false, false},  {event(2, 4, kCaps), false, false},
    };
    for (const Case& c : cases) {
        bool on = false;
        QCOMPARE(ReadIndicatorEvent(c.event.data(), kBase, kCaps, on), c.read);
        QCOMPARE(on, c.on);
    }
}

}  // namespace pelmora

QTEST_MAIN(pelmora::KeyMapTest)
#include "key_map_qtest.moc"
