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
    void LayoutsGiveKeyCodesByPlaceAndCharactersOfTheirOwn();
    void ComposedTextAndTheWheel();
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
        // Delete is sent by its key down, never as a character: Alt+Delete sends nothing.
        {Qt::Key_Delete, none, "\x7f", kVkDelete, 0, kNone},
        {Qt::Key_Delete, alt, "\x7f", kVkDelete, kAlt, kNone},
        {Qt::Key_Backspace, alt, "\b", kVkBack, kAlt, 0x08},  // BS is a typed character
        {Qt::Key_Return, none, "\r", kVkReturn, 0, 0x0D},
        {Qt::Key_Return, shift, "\r", kVkReturn, kShift, 0x0D},
        {Qt::Key_Enter, pad, "\r", kVkReturn, 0, 0x0D},
        {Qt::Key_Backspace, none, "\b", kVkBack, 0, 0x08},
        {Qt::Key_Backspace, ctrl, "", kVkBack, kCtrl, 0x7F},
        {Qt::Key_Escape, none, "\x1b", kVkEscape, 0, 0x1B},
        // Tab too is sent by its key down: with Alt, which its key down leaves alone, nothing.
        {Qt::Key_Tab, none, "\t", kVkTab, 0, kNone},
        {Qt::Key_Tab, alt, "\t", kVkTab, kAlt, kNone},
        {Qt::Key_Backtab, shift, "", kVkTab, kShift, kNone},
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
    // Alt with the keys that send on key down sends nothing; Backspace and Escape are typed
    // characters and keep them.
    press(Qt::Key_Tab, Qt::AltModifier, "\t");
    press(Qt::Key_Backtab, Qt::AltModifier | Qt::ShiftModifier);
    press(Qt::Key_Delete, Qt::AltModifier, "\x7f");
    press(Qt::Key_Home, Qt::AltModifier);
    press(Qt::Key_Insert, Qt::AltModifier);
    QCOMPARE(sent(), std::string());
    press(Qt::Key_Backspace, Qt::AltModifier, "\b");
    press(Qt::Key_Escape, Qt::AltModifier, "\x1b");
    QCOMPARE(sent(), std::string("\b\x1b"));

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

// Key events as Qt delivers them under X11 with setxkbmap us, fr, de, ru, gr and fr,ru (keycode, Qt
// key, modifiers, text), pressed and released through the keyboard while connected: the key code,
// the bytes sent and the hot key that the release reaches.
void KeyMapTest::LayoutsGiveKeyCodesByPlaceAndCharactersOfTheirOwn() {
    struct Hot final : HotKeyCommands {
        void OnKeyRelease(uint16_t key, ShiftState shift, std::string&) override {
            if (shift & (kAlt | kCtrl)) seen.push_back({key, shift});
        }
        std::vector<std::pair<uint16_t, ShiftState>> seen;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                                ctrl = Qt::ControlModifier, alt = Qt::AltModifier,
                                pad = Qt::KeypadModifier;
    // Qt gives a Cyrillic key the upper-case letter's code point.
    constexpr int kCyrillicEs = 0x421, kCyrillicVe = 0x412, kCyrillicBe = 0x411,
                  kCyrillicYu = 0x42E, kCyrillicShortI = 0x419, kGreekPsi = 0x3A8;
    struct Case {
        const char* layout;
        quint32 keycode;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        uint16_t vk;
        std::string sent;
        quint32 keysym = 0;  // the event's native virtual key, where the row gives it
    };
    const Case cases[] = {
        {"us", 38, Qt::Key_A, none, "a", 'A', "a"},
        {"us", 10, Qt::Key_Exclam, shift, "!", '1', "!"},
        {"us", 10, Qt::Key_1, alt, "1", '1', ""},
        {"us", 54, Qt::Key_C, ctrl, "\x03", 'C', "\x03"},
        {"us", 59, Qt::Key_Comma, alt, ",", kVkComma, ""},
        {"us", 60, Qt::Key_Period, alt, ".", kVkPeriod, ""},
        // AZERTY: the digit row types symbols and accents but its keys are the digits.
        {"fr", 10, Qt::Key_Ampersand, none, "&", '1', "&"},
        {"fr", 10, Qt::Key_Ampersand, alt, "&", '1', ""},
        {"fr", 11, Qt::Key_Eacute, none, QString(QChar(0xE9)), '2', "\xe9"},
        {"fr", 11, Qt::Key_Eacute, alt, QString(QChar(0xE9)), '2', ""},
        {"fr", 16, Qt::Key_Egrave, alt, QString(QChar(0xE8)), '7', ""},
        {"fr", 19, Qt::Key_Agrave, ctrl, QString(QChar(0xE0)), '0', std::string(1, '\0')},
        {"fr", 19, Qt::Key_Agrave, alt, QString(QChar(0xE0)), '0', std::string(1, '\0')},
        {"fr", 10, Qt::Key_1, shift, "1", '1', "1"},
        {"fr", 24, Qt::Key_A, ctrl, "\x01", 'A', "\x01"},
        {"fr", 24, Qt::Key_A, alt, "a", 'A', ""},
        {"fr", 47, Qt::Key_M, alt, "m", 'M', ""},
        {"fr", 58, Qt::Key_Comma, alt, ",", kVkComma, ""},
        {"fr", 59, Qt::Key_Semicolon, alt, ";", kVkComma, ""},  // where US has comma
        {"fr", 60, Qt::Key_Colon, alt, ":", kVkPeriod, ""},     // and full stop
        {"fr", 59, Qt::Key_Period, shift, ".", kVkComma, "."},
        {"fr", 34, Qt::Key_Dead_Circumflex, none, "", 219, ""},
        // QWERTZ: Z and Y by the letter, the umlauts and sharp s typed as Latin-1.
        {"de", 29, Qt::Key_Z, ctrl, "\x1a", 'Z', "\x1a"},
        {"de", 52, Qt::Key_Y, none, "y", 'Y', "y"},
        {"de", 20, Qt::Key_ssharp, none, QString(QChar(0xDF)), 189, "\xdf"},
        {"de", 47, Qt::Key_Odiaeresis, none, QString(QChar(0xF6)), 186, "\xf6"},
        {"de", 12, Qt::Key_section, shift, QString(QChar(0xA7)), '3', "\xa7"},
        {"de", 59, Qt::Key_Comma, alt, ",", kVkComma, ""},
        // Cyrillic: letters are the US keys at their place, and type nothing (not Latin-1).
        {"ru", 54, kCyrillicEs, ctrl, QString(QChar(0x441)), 'C', "\x03"},
        {"ru", 54, kCyrillicEs, none, QString(QChar(0x441)), 'C', ""},
        {"ru", 40, kCyrillicVe, alt, QString(QChar(0x432)), 'D', ""},
        {"ru", 59, kCyrillicBe, alt, QString(QChar(0x431)), kVkComma, ""},
        {"ru", 60, kCyrillicYu, alt, QString(QChar(0x44E)), kVkPeriod, ""},
        {"ru", 19, Qt::Key_0, ctrl, "0", '0', std::string(1, '\0')},
        {"ru", 10, Qt::Key_1, none, "1", '1', "1"},
        {"gr", 54, kGreekPsi, ctrl, QString(QChar(0x3C8)), 'C', "\x03"},  // any such script
        // fr,ru on Russian: with Ctrl, Qt gives a Cyrillic key the AZERTY letter at its place
        // (Ctrl+Й as Key_A); the keysym tells, and Ctrl finds the key Alt finds.
        {"fr,ru", 24, Qt::Key_A, ctrl, QString(QChar(0x439)), 'Q', "\x11", 0x6CA},
        {"fr,ru", 24, kCyrillicShortI, alt, QString(QChar(0x439)), 'Q', "", 0x6CA},
        {"fr,ru", 47, Qt::Key_M, ctrl, QString(QChar(0x436)), 186, "", 0x6D6},
        {"fr,ru", 54, Qt::Key_C, ctrl, QString(QChar(0x441)), 'C', "\x03", 0x6D3},
        {"fr,ru", 24, Qt::Key_A, ctrl, "\x01", 'A', "\x01", 'a'},      // on French
        {"us", 87, Qt::Key_1, pad, "1", kVkNumpad0 + 1, "1", 0xFFB1},  // the pad's own key
    };
    for (const Case& c : cases) {
        TerminalFixture f;
        f.send.link = kConnected;
        std::atomic<uint64_t> rx{0}, tx{0};
        Keyboard keyboard(f.clock, f.term.screen, f.term.pump, f.send, rx, tx);
        Hot hot;
        keyboard.SetHotKeys(&hot);
        KeyCodesDown down;
        const QByteArray what = QByteArray(c.layout) + " keycode " + QByteArray::number(c.keycode);
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.keycode, c.keysym, 0, c.text);
        QVERIFY2(MapKeyEvent(press).vk == c.vk, what);
        KeyPressToKeyboard(keyboard, press, &down);
        // Released after the modifiers: the text and modifiers may differ, the key may not.
        QKeyEvent release(QEvent::KeyRelease, c.key, none, c.keycode, c.keysym, 0, c.text);
        KeyReleaseToKeyboard(keyboard, release, &down);
        QVERIFY2(f.send.sent == c.sent, what + " sent " + QByteArray::fromStdString(f.send.sent));
        const ShiftState held = MapKeyEvent(press).shift & (kAlt | kCtrl);
        if (held) {
            QVERIFY2(hot.seen.size() == 1, what);
            QVERIFY2(hot.seen[0].first == c.vk, what);
        }
    }
    // The same key gives the same code at release even when the release's character changed.
    KeyCodesDown down;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Question, shift, 20, 0, 0, "?");  // QWERTZ's ß?
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_ssharp, none, 20, 0, 0, QString(QChar(0xDF)));
    QCOMPARE(down.Press(press).vk, uint16_t(191));
    QCOMPARE(down.Release(release).vk, uint16_t(191));
    QCOMPARE(down.Release(release).vk, uint16_t(189));  // up now: its own code again
}

void KeyMapTest::ComposedTextAndTheWheel() {
    // A dead circumflex and e, a compose sequence, a character beyond Latin-1.
    QCOMPARE(CommittedBytes(QString(QChar(0xEA))), std::string("\xea"));
    QCOMPARE(CommittedBytes(QString::fromUtf8("\xc3\xa9"
                                              "a"
                                              "\xe2\x82\xac"
                                              "\xc3\xb1")),
             std::string("\xe9"
                         "a"
                         "\xf1"));
    QCOMPARE(CommittedBytes(QString()), std::string());

    struct Case {
        QPoint angle;
        ShiftState shift;
        int delta;
    } cases[] = {
        {{0, 120}, 0, 120},    {{0, -120}, kShift, -120}, {{120, 0}, kShift, 120},
        {{120, 0}, kAlt, 120}, {{-120, 0}, kAlt, -120},   {{0, -120}, kAlt, -120},
        {{120, 0}, 0, 0},      {{120, 0}, kCtrl, 0},
    };
    for (const Case& c : cases) QCOMPARE(WheelDelta(c.angle, c.shift), c.delta);
}

}  // namespace pelmora

QTEST_MAIN(pelmora::KeyMapTest)
#include "key_map_qtest.moc"
