// The main window in process (offscreen): start-up geometry and order, the fade-in, what the
// status bar shows through the real labels, the offline echo of typed keys, the popup menu
// subset, deferred messages, and a real connection to a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QActionGroup>
#include <QInputMethodEvent>
#include <QtTest>
#include <memory>
#include <string>

#include "app/qt/form1.h"
#include "app/qt/keyboard_off.h"
#include "core/qt/qt_host.h"
#include "serial/port_io.h"
#include "support/fake_clock.h"
#include "support/program_fakes.h"
#include "support/recording_dialogs.h"
#include "support/scripted_file_dialogs.h"

namespace pelmora {

namespace {

using test::SilentPlayer;
using test::TestParts;

// Counts the saves, noting whether the timers had stopped by then.
class CountingConfig final : public ConfigStore {
  public:
    bool Load(const StartupPaths&, Settings& s) override {
        UseDefaultPalette(s);
        return false;
    }
    void SaveConfig(const std::string& path, const Program&) override {
        ++saves;
        savedTo = path;
        timersStoppedAtSave = form && !form->Timer1.isActive() && !form->Timer4.isActive();
    }
    const TForm1* form = nullptr;
    int saves = 0;
    std::string savedTo;
    bool timersStoppedAtSave = false;
};

class TextClipboard final : public Clipboard {
  public:
    bool Text(std::string& latin1) override {
        latin1 = text;
        return true;
    }
    std::string text;
};

// A window on a fake clock with no worker threads: every tick is driven by the test. Its
// file dialogs and clipboard answer from the test.
struct FakeWindow {
    FakeClock clock;
    RecordingDialogs dialogs;
    TestParts parts;
    CountingConfig config;
    ScriptedFileDialogs files;
    TextClipboard clipboard;
    std::unique_ptr<TForm1> form;

    FakeWindow() {
        TForm1Setup setup;
        setup.clock = &clock;
        setup.dialogs = &dialogs;
        setup.parts = &parts;
        setup.config = &config;
        setup.files = &files;
        setup.clipboard = &clipboard;
        form = std::make_unique<TForm1>(setup);
        config.form = form.get();
    }
    // One Timer1 tick after an idle moment of the message loop, 15 ms later.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(15);
            form->ApplicationPropertiesIdle();
            form->Link().SerialHeartbeat.store(clock.NowMs());
            form->Timer1Timer();
        }
    }
    Screen& S() { return form->Term().screen; }
    std::string Row(int r) {
        std::string row(S().TextRow(r));
        return row.substr(0, row.find_last_not_of(' ') + 1);
    }
};

QRgb LabelColour(QLabel* l) {
    return l->palette().color(QPalette::Window).rgb();
}

// Reads what arrives at the far end of the pty until `want` bytes came or the time is up.
std::string ReadFor(int fd, size_t want, int ms) {
    std::string got;
    QElapsedTimer t;
    t.start();
    while (got.size() < want && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, size_t(n));
        }
    }
    return got;
}

// Stands in for the connect dialog: confirms the given port, noting that the window knew a
// dialog was open.
class PtyDialog final : public ConnectDialogRunner {
  public:
    bool ShowConnectDialog(ConnectDialogValues& v) override {
        ++shown;
        sawDialogOpen = form && form->Prog().DialogOpen;
        v.DialogPort = port;
        v.DialogBaud = 115200;
        v.DialogFrame = "8-N-1";
        return true;
    }
    TForm1* form = nullptr;
    std::string port;
    int shown = 0;
    bool sawDialogOpen = false;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void startUpGeometryIsFixedAroundTheMeasuredCell();
    void timersStartAtTheFirstActivationAndTheWindowFadesIn();
    void windowShownIntoAnAlreadyActiveApplicationIsActivated();
    void captionAndTitleFollowTheLinkState();
    void statusLabelsShowTimesAndRingUsage();
    void inactiveWindowShowsTheKeyboardOffPicture();
    void offlineEchoShowsTypedKeysOnTheLocalScreen();
    void aOneCellChangeRepaintsThatCellsRowsNotTheFrame();
    void popupMenuOffersConnectOrDisconnectAndClearsAndResets();
    void popupMenuOffersPasteAndLogAsTheyStand();
    void popupMenuLayoutAndTheSelectView();
    void hotKeysReachTheWindowsControls();
    void timer4ShowsAWaitingDeferredMessage();
    void aShowingWarningIsClosedByItsCaptionAndText();
    void exitSavesClosesAndFadesOut();
    void connectsToAPtySendsKeysAndShowsTextAndGraphics();
};

void MainWindowTest::startUpGeometryIsFixedAroundTheMeasuredCell() {
    FakeWindow w;
    TForm1& f = *w.form;
    const Screen& s = w.S();
    // A first run: DejaVu Sans Mono in the 8 x 16 cell of the 640 x 384 layer.
    QCOMPARE(f.Prog().Font.name, std::string("DejaVu Sans Mono"));
    QCOMPARE(s.CellWidth, 8);
    QCOMPARE(s.CellHeight, 16);
    QCOMPARE(f.Term().graphics.GfxWidth(), 640);
    QCOMPARE(f.Term().graphics.GfxHeight(), 384);
    const int h = f.Label[1]->height();
    QCOMPARE(f.width(), kCols * s.CellWidth + 8);
    QCOMPARE(f.height(), h + 4 + kRows * s.CellHeight + 8);
    QCOMPARE(f.minimumSize(), f.size());
    QCOMPARE(f.maximumSize(), f.size());
    QCOMPARE(f.Shape1->geometry(), QRect(0, h + 4, f.width(), kRows * s.CellHeight + 8));
    QCOMPARE(f.Panel1->geometry(), QRect(4, h + 8, kCols * s.CellWidth, kRows * s.CellHeight));
    QCOMPARE(f.Image1->size(), QSize(kCols * s.CellWidth, kRows * s.CellHeight));
    QCOMPARE(f.VTcursor->size(), QSize(s.CellWidth, s.CellHeight));
    QCOMPARE(f.Bevel1->width(), 648);
    for (int i = 1; i <= 8; ++i) {
        QCOMPARE(f.Label[i]->height(), QFontMetrics(f.Label[i]->font()).height());
        QCOMPARE(f.Label[i]->y(), 2);
    }
    QCOMPARE(f.Label[1]->x(), 4);
    QCOMPARE(f.Image3->size(), QSize(kKeyboardOffSize, kKeyboardOffSize));
    QVERIFY(f.Image3->isHidden());
    // Cleared screen, empty hidden graphics, cursor home, nothing started yet.
    QCOMPARE(s.CursorCol, 1);
    QCOMPARE(s.CursorRow, 1);
    QVERIFY(!f.Term().graphics.Visible);
    QCOMPARE(f.windowTitle(), QString("Pelmora64"));
    QVERIFY(f.Prog().AlphaBlend);
    QCOMPARE(f.Prog().AlphaBlendValue, 0);
    QVERIFY(!f.Timer1.isActive() && !f.Timer3.isActive() && !f.Timer4.isActive());
    QVERIFY(QString::fromStdString(f.Prog().ConfigFilePath).endsWith("/Pelmora64/Pelmora64.cfg"));
    QCOMPARE(w.dialogs.count, 0);

    // The window is centred on the work area.
    const QRect area = f.screen()->availableGeometry();
    QCOMPARE(f.x(), area.x() + (area.width() - f.width()) / 2);
    QCOMPARE(f.y(), area.y() + (area.height() - f.height()) / 2);
}

void MainWindowTest::timersStartAtTheFirstActivationAndTheWindowFadesIn() {
    FakeWindow w;
    TForm1& f = *w.form;
    w.clock.Advance(5000);
    f.ApplicationPropertiesActivate();
    QVERIFY(f.Prog().AppActive && !f.Prog().FirstActivation);
    QVERIFY(f.Timer1.isActive() && f.Timer3.isActive() && f.Timer4.isActive());
    QCOMPARE(f.Timer1.interval(), 15);
    QCOMPARE(f.Timer3.interval(), 300);
    QCOMPARE(f.Timer4.interval(), 300);
    QVERIFY(f.Panel2->isHidden());
    const uint64_t now = w.clock.NowMs();
    QCOMPARE(f.Link().LastRxTime.load(), now);
    QCOMPARE(f.Link().ConnectTime.load(), now);
    QCOMPARE(f.Term().pump.LastKeyTime, now);
    f.Timer1.stop();  // the test drives the ticks

    // Invisible for six ticks, then 17 per tick: fully opaque after fifteen more.
    w.Tick(6);
    QCOMPARE(f.Prog().AlphaBlendValue, 0);
    w.Tick(1);
    QCOMPARE(f.Prog().AlphaBlendValue, 17);
    w.Tick(13);
    QVERIFY(f.Prog().FadeIn);
    w.Tick(1);
    QCOMPARE(f.Prog().AlphaBlendValue, 255);
    QVERIFY(!f.Prog().FadeIn && !f.Prog().AlphaBlend);

    f.ApplicationPropertiesDeactivate();
    QVERIFY(!f.Prog().AppActive);
    f.ApplicationPropertiesActivate();  // later activations start nothing again
    QVERIFY(f.Prog().AppActive);
}

// As after a message box during start-up: the application is active before the window shows,
// so no change of state announces the first activation.
void MainWindowTest::windowShownIntoAnAlreadyActiveApplicationIsActivated() {
    {
        QWidget box;
        box.show();
        box.activateWindow();
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    }
    FakeWindow w;
    TForm1& f = *w.form;
    QVERIFY(f.Prog().FirstActivation && !f.Timer1.isActive());  // nothing before the window shows
    f.show();
    QVERIFY(!f.Prog().FirstActivation && f.Prog().AppActive);
    QVERIFY(f.Timer1.isActive() && f.Timer3.isActive() && f.Timer4.isActive());
    f.Timer1.stop();
    w.Tick(21);
    QCOMPARE(f.Prog().AlphaBlendValue, 255);
}

void MainWindowTest::captionAndTitleFollowTheLinkState() {
    FakeWindow w;
    TForm1& f = *w.form;
    f.ApplicationPropertiesActivate();
    f.Timer1.stop();
    w.Tick();
    const QString offline = QString::fromStdString(ProgramCaption());
    QVERIFY(offline.startsWith("Graphical VT Terminal (linux)   build: "));
    QCOMPARE(f.windowTitle(), offline);
    QCOMPARE(f.ApplicationTitle, std::string("offline"));
    QCOMPARE(f.windowIconText(), QString("offline"));

    f.Link().PortName.Store("/dev/ttyUSB0");
    f.Link().BaudRate.store(115200);
    f.Link().LinkState.store(kConnected);
    w.Tick();
    QCOMPARE(f.windowTitle(), "/dev/ttyUSB0:115200   " + offline);
    QCOMPARE(f.ApplicationTitle, std::string("/dev/ttyUSB0:115200"));
    f.Link().LinkState.store(kOffline);
}

void MainWindowTest::statusLabelsShowTimesAndRingUsage() {
    FakeWindow w;
    TForm1& f = *w.form;
    f.ApplicationPropertiesActivate();
    f.Timer1.stop();
    f.Prog().LampTest = true;           // every lamp visible while offline
    f.Term().pump.OutputPaused = true;  // the ring keeps what the test puts in
    f.Link().LastRxTime.store(w.clock.NowMs());
    w.clock.Advance(75000 - 15);
    w.Tick();
    QCOMPARE(f.Label[2]->text(), QString("01:15"));
    QVERIFY(f.Label[2]->isVisibleTo(&f));
    QCOMPARE(f.Label[8]->text(), QString("## lamp test ##"));
    QCOMPARE(f.Label[1]->text(), QString("00 row=01 col=01 key=00"));

    struct Case {
        int pct;
        bool overload;
        QRgb colour;
    };
    const QRgb red = qRgb(255, 0, 0), grey = qRgb(128, 128, 128), cyan = qRgb(0, 255, 255);
    const Case cases[] = {{5, false, grey}, {30, false, cyan}, {98, false, red},
                          {99, true, red},  {96, true, red},   {94, false, red}};
    for (const Case& c : cases) {
        // The smallest count that gives the percentage.
        const int32_t used = int32_t((int64_t(c.pct) * RxRing::kSize + 99) / 100);
        f.Link().Rx().PublishWrite(f.Link().Rx().ReadIndex() + used);
        w.Tick();
        QCOMPARE(f.Label[4]->text(), QString("%1%").arg(c.pct, 2, 10, QChar('0')));
        QCOMPARE(w.S().RxOverload, c.overload);
        QCOMPARE(LabelColour(f.Label[4]), c.colour);
    }
}

void MainWindowTest::inactiveWindowShowsTheKeyboardOffPicture() {
    FakeWindow w;
    TForm1& f = *w.form;
    f.ApplicationPropertiesActivate();
    f.Timer1.stop();
    w.Tick();
    QVERIFY(f.Image3->isHidden());
    f.ApplicationPropertiesDeactivate();
    w.Tick();
    QVERIFY(!f.Image3->isHidden());
    QCOMPARE(f.Image3->pos(), QPoint(f.Image1->width() - kKeyboardOffSize, 0));
    f.ApplicationPropertiesActivate();
    w.Tick();
    QVERIFY(f.Image3->isHidden());
    QCOMPARE(f.Image3->x(), 0);

    // The picture: black (transparent) corners, a red ring and bar, a white keyboard.
    const QImage pic = KeyboardOffPicture();
    QCOMPARE(pic.size(), QSize(150, 150));
    QCOMPARE(pic.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(pic.pixel(149, 0), qRgb(0, 0, 0));
    QCOMPARE(pic.pixel(75, 75), qRgb(255, 0, 0));  // the bar crosses the centre
    QCOMPARE(pic.pixel(75, 10), qRgb(255, 0, 0));  // the ring at the top
    int white = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x) white += pic.pixel(x, y) == qRgb(255, 255, 255);
    QVERIFY(white > 200);
}

void MainWindowTest::offlineEchoShowsTypedKeysOnTheLocalScreen() {
    FakeWindow w;
    TForm1& f = *w.form;
    f.ApplicationPropertiesActivate();
    f.Timer1.stop();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* shown;
    };
    const Case cases[] = {
        {Qt::Key_Up, Qt::NoModifier, " esc\"[A\""},    // the ESC itself is not shown
        {Qt::Key_F5, Qt::NoModifier, " esc\"[15~\""},  // on release
        {Qt::Key_A, Qt::NoModifier, "a"},
        {Qt::Key_Escape, Qt::NoModifier, "<27>"},
        {Qt::Key_A, Qt::ControlModifier, "<01>"},
        {Qt::Key_0, Qt::ControlModifier, "<00>"},
        {Qt::Key_Tab, Qt::NoModifier, ""},  // a tab moves the cursor, shows nothing
    };
    for (const Case& c : cases) {
        w.S().ClearArea(1, 1, kCols, kRows);
        w.S().MoveCursor(1, 1);
        w.clock.Advance(100);
        QTest::keyClick(&f, c.key, c.mods);
        QCOMPARE(w.Row(1), std::string(c.shown));
        QCOMPARE(f.Link().LastTxTime.load() <= w.clock.NowMs(), true);
    }
    QCOMPARE(w.S().CursorCol, 9);  // the tab stop

    // A typed character stamps both times and shows in Label1; Enter returns the carriage.
    w.clock.Advance(1000);
    QTest::keyClick(&f, Qt::Key_B);
    QCOMPARE(f.Link().LastRxTime.load(), w.clock.NowMs());
    QCOMPARE(f.Link().LastTxTime.load(), w.clock.NowMs());
    QTest::keyClick(&f, Qt::Key_Return);
    QCOMPARE(w.S().CursorCol, 1);
    w.Tick();
    QCOMPARE(f.Label[1]->text(), QString("0D row=01 col=01 key=0D"));
    // The echo is painted: the picture under the cursor row is no longer blank.
    const QImage shot = f.Image1->grab().toImage();
    bool lit = false;
    for (int y = 0; y < w.S().CellHeight && !lit; ++y)
        for (int x = 8 * w.S().CellWidth; x < 9 * w.S().CellWidth; ++x)
            lit = lit || qGray(shot.pixel(x, y)) > 128;
    QVERIFY(lit);

    // What the input method composes (a dead circumflex and e) is typed as its Latin-1 byte;
    // a character beyond Latin-1 (the euro sign) types nothing.
    QVERIFY(f.testAttribute(Qt::WA_InputMethodEnabled));
    w.S().MoveCursor(1, 1);
    auto commit = [&](const char* utf8) {
        QInputMethodEvent composed;
        composed.setCommitString(QString::fromUtf8(utf8));
        QCoreApplication::sendEvent(&f, &composed);
    };
    commit("\xc3\xaa");
    QCOMPARE(f.Keys().LastKeyCode, uint8_t(0xEA));
    QCOMPARE(w.S().CursorCol, 2);
    commit("\xe2\x82\xac");
    QCOMPARE(f.Keys().LastKeyCode, uint8_t(0xEA));
    QCOMPARE(w.S().CursorCol, 2);
    commit("ab");
    QCOMPARE(w.Row(1).substr(1, 2), std::string("ab"));
}

// Records the regions Image1 is painted in.
class PaintRecorder final : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    QRegion painted;
};

void MainWindowTest::aOneCellChangeRepaintsThatCellsRowsNotTheFrame() {
    FakeWindow w;
    TForm1& f = *w.form;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.ApplicationPropertiesActivate();
    f.Timer1.stop();
    w.Tick();
    QCoreApplication::processEvents();
    PaintRecorder paints;
    f.Image1->installEventFilter(&paints);
    const Screen& s = w.S();
    const QRect row7(0, 6 * s.CellHeight, kCols * s.CellWidth, s.CellHeight);

    // A quiet tick paints nothing; one character paints its row, and the picture shows it.
    // The cursor block lies over the area: the row is painted but for the cell the block moved
    // onto, and the cell it left is painted too.
    w.Tick();
    QCoreApplication::processEvents();
    QVERIFY(paints.painted.isEmpty());
    const QRect blockLeft = f.VTcursor->geometry();
    const std::string bytes = "\x1b[7;5H\xdb";
    f.Term().Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    w.Tick();
    QCoreApplication::processEvents();
    QCOMPARE(paints.painted, QRegion(row7).subtracted(f.VTcursor->geometry()).united(blockLeft));
    const QImage shot = f.Image1->grab().toImage();
    QCOMPARE(shot.pixel(4 * s.CellWidth + s.CellWidth / 2, 6 * s.CellHeight + s.CellHeight / 2),
             qRgb(255, 255, 255));

    // A line feed on the bottom row moves every row.
    paints.painted = QRegion();
    const std::string scroll = "\x1b[24;1H\n";
    f.Term().Feed(reinterpret_cast<const uint8_t*>(scroll.data()), scroll.size());
    w.Tick();
    QCoreApplication::processEvents();
    QCOMPARE(paints.painted, QRegion(f.Image1->rect()).subtracted(f.VTcursor->geometry()));

    // A row written after the window was told, before it painted: the paint composes it with
    // the rest, so it is asked for again, or no later tick would see it changed.
    paints.painted = QRegion();
    const std::string first = "\x1b[3;1Ha";
    f.Term().Feed(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    w.Tick();
    const std::string late = "\x1b[12;1Hb\x1b[3;2H";
    f.Term().Feed(reinterpret_cast<const uint8_t*>(late.data()), late.size());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QRect row12(0, 11 * s.CellHeight, kCols * s.CellWidth, s.CellHeight);
    QVERIFY(paints.painted.contains(QRect(row12.left(), row12.top(), s.CellWidth, 1)));
    f.Image1->removeEventFilter(&paints);
}

void MainWindowTest::popupMenuOffersConnectOrDisconnectAndClearsAndResets() {
    FakeWindow w;
    TForm1& f = *w.form;
    f.PopupMenu1Popup();
    QVERIFY(f.MenuItem1A->isVisible() && !f.MenuItem1B->isVisible());
    f.Link().LinkState.store(kConnected);
    f.PopupMenu1Popup();
    QVERIFY(!f.MenuItem1A->isVisible() && f.MenuItem1B->isVisible());
    f.Link().LinkState.store(kOffline);
    QCOMPARE(f.MenuItem1A->text(), QString("CONNECT"));
    QCOMPARE(f.MenuItem1B->text(), QString("DISCONNECT"));
    QCOMPARE(f.MenuItem9->title(), QString("clear/reset"));
    QCOMPARE(f.MenuItem11->text(), QString("exit"));

    const std::string text = "XYZ\x10PLOT 5,5\r";
    f.Term().Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    QVERIFY(f.Term().graphics.Visible);
    f.MenuItem9A->trigger();
    QVERIFY(!f.Term().graphics.Visible);
    QCOMPARE(f.Term().graphics.bitmap.At(5, 5), kGfxBlack);
    QCOMPARE(w.Row(1), std::string("XYZ"));

    f.MenuItem9B->trigger();
    QCOMPARE(w.Row(1), std::string());
    QCOMPARE(w.S().CursorCol, 4);  // the cursor stays

    for (uint8_t b : {'a', 'b', 'c'}) f.Link().Rx().Push(b);
    f.MenuItem9C->trigger();
    QVERIFY(f.Link().Rx().Empty());

    w.S().Attributes.ForeColour = 2;
    f.Link().Rx().Push('d');
    f.MenuItem9D->trigger();
    QCOMPARE(w.S().CursorCol, 1);
    QCOMPARE(w.S().Attributes.ForeColour, w.S().DefaultFore);
    QVERIFY(f.Link().Rx().Empty());
}

void MainWindowTest::popupMenuOffersPasteAndLogAsTheyStand() {
    FakeWindow w;
    TForm1& f = *w.form;
    QCOMPARE(f.MenuItem2A->text(), QString("LOG to file"));
    QCOMPARE(f.MenuItem2B->text(), QString("STOP logging"));
    QCOMPARE(f.MenuItem4A->title(), QString("paste"));
    QCOMPARE(f.MenuItem4A1->text(), QString("from clipboard"));
    QCOMPARE(f.MenuItem4A2->text(), QString("from text file"));
    QCOMPARE(f.MenuItem4B->text(), QString("CANCEL paste"));

    f.PopupMenu1Popup();
    QVERIFY(f.MenuItem2A->isVisible() && !f.MenuItem2B->isVisible());
    QVERIFY(f.MenuItem4A->menuAction()->isVisible() && !f.MenuItem4B->isVisible());
    QVERIFY(!f.MenuItem4A1->isEnabled() && !f.MenuItem4A2->isEnabled());  // offline

    f.Link().LinkState.store(kConnected);
    f.PopupMenu1Popup();
    QVERIFY(f.MenuItem4A1->isEnabled() && f.MenuItem4A2->isEnabled());
    w.clipboard.text = "10 PRINT\r\n";
    f.MenuItem4A1->trigger();
    f.Timer3Timer();
    QCOMPARE(f.Timer3.interval(), 15);
    f.PopupMenu1Popup();
    QVERIFY(!f.MenuItem4A->menuAction()->isVisible() && f.MenuItem4B->isVisible());
    f.MenuItem4B->trigger();
    f.Timer3Timer();
    QCOMPARE(f.Timer3.interval(), 300);
    f.PopupMenu1Popup();
    QVERIFY(f.MenuItem4A->menuAction()->isVisible());

    const QString log = QDir::temp().filePath("pelmora_window_log.txt");
    w.files.answers = {log.toStdString()};
    f.MenuItem2A->trigger();
    f.PopupMenu1Popup();
    QVERIFY(!f.MenuItem2A->isVisible() && f.MenuItem2B->isVisible());
    QCOMPARE(w.files.titles, std::vector<std::string>({"Save File As"}));
    f.MenuItem2B->trigger();
    f.PopupMenu1Popup();
    QVERIFY(f.MenuItem2A->isVisible());
    f.Link().LinkState.store(kOffline);
    QFile::remove(log);
}

void MainWindowTest::popupMenuLayoutAndTheSelectView() {
    FakeWindow w;
    TForm1& f = *w.form;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.ApplicationPropertiesActivate();
    // The items of the subsystems present, top to bottom; "-" a separator.
    QStringList layout;
    for (QAction* a : f.PopupMenu1->actions())
        layout << (a->isSeparator() ? QString("-") : a->text());
    QCOMPARE(layout, (QStringList{"CONNECT", "DISCONNECT", "LOG to file", "STOP logging",
                                  "select/copy text", "paste", "CANCEL paste", "-", "screen font",
                                  "font colour", "dimmable text", "palette editor", "-",
                                  "clear/reset", "diagnostics", "exit", "-",
                                  "Pelmora64 - made by the Pelmora developers"}));
    // The radio submenus with what is selected at start.
    auto radio = [](QMenu* m) {
        QStringList items;
        for (QAction* a : m->actions())
            items << (a->isChecked() ? "*" : "") + a->text() +
                         (a->actionGroup() && a->actionGroup()->isExclusive() ? "" : "!");
        return items;
    };
    QCOMPARE(radio(f.MenuItem6), (QStringList{"Red", "Green", "Yellow", "Blue", "Magenta", "Cyan",
                                              "*WHITE", "swap B/W"}));
    QCOMPARE(radio(f.MenuItem7), (QStringList{"*enabled", "bright #1", "bright #2"}));
    QCOMPARE(radio(f.MenuItem10), (QStringList{"*off", "Rx Data -> console", "VT and GFX codes"}));
    QStringList clear;
    for (QAction* a : f.MenuItem9->actions()) clear << a->text();
    QCOMPARE(clear, (QStringList{"graphics layer", "text layer", "ring buffer", "RESET terminal"}));

    const std::string text = "row one   \r\nrow two";
    f.Term().Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    QVERIFY(f.Memo1->isHidden());
    f.MenuItem3->trigger();
    QVERIFY(f.Memo1->isVisible());
    QCOMPARE(f.Memo1->parentWidget(), f.Panel1);
    QCOMPARE(f.Memo1->geometry(), QRect(QPoint(0, 0), f.Panel1->size()));
    QCOMPARE(f.Memo1->toPlainText().left(16), QString("row one\nrow two\n"));
    QCOMPARE(f.Memo1->font().family(), QFontInfo(f.Memo1->font()).family());
    QVERIFY(!f.PopupAttached);
    QVERIFY(f.Keys().Memo1Visible);
    QTest::keyClick(f.Memo1, Qt::Key_Escape);
    QVERIFY(f.Memo1->isHidden());
    QVERIFY(f.PopupAttached);
    QVERIFY(!f.Keys().Memo1Visible);
}

void MainWindowTest::hotKeysReachTheWindowsControls() {
    FakeWindow w;
    TForm1& f = *w.form;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.ApplicationPropertiesActivate();
    f.Prog().Bell.BellVolume = 50;
    QTest::keyClick(&f, Qt::Key_Period, Qt::AltModifier);
    QCOMPARE(int(f.Prog().Bell.BellVolume.load()), 55);
    QVERIFY(f.Panel2->isVisible());
    QCOMPARE(f.Label[9]->text(), QString("BELL volume:\n") + QString(11, '|') + QString(9, '-'));
    QCOMPARE(f.Panel2->x(), (f.Panel1->width() - f.Panel2->width()) / 2);
    QCOMPARE(f.Panel2->y(), (f.Panel1->height() - f.Panel2->height()) / 2);
    w.Tick(200);
    QVERIFY(f.Panel2->isHidden());

    QTest::keyClick(&f, Qt::Key_2, Qt::ControlModifier);
    QVERIFY(f.Prog().LampTest);
    QCOMPARE(w.dialogs.log, std::string("\r      lamp test is ON      \r\n"));
}

void MainWindowTest::timer4ShowsAWaitingDeferredMessage() {
    FakeWindow w;
    TForm1& f = *w.form;
    f.Timer4Timer();
    QCOMPARE(w.dialogs.count, 0);
    f.Link().PostPending(kErrDeviceGone, "/dev/ttyUSB0", 2);
    f.Timer4Timer();
    QCOMPARE(w.dialogs.count, 1);
    QVERIFY(w.dialogs.log.find("Pelmora - Error") != std::string::npos);
    QVERIFY(w.dialogs.log.find("Unable to locate serial port:") != std::string::npos);
    QVERIFY(w.dialogs.log.find("/dev/ttyUSB0") != std::string::npos);
    QCOMPARE(f.Link().PendingMessage.load(), kMsgNone);
    f.Timer4Timer();
    QCOMPARE(w.dialogs.count, 1);

    // Message boxes break lines at CR.
    QCOMPARE(MessageBoxText("\r      lamp test is ON      \r"),
             QString("\n      lamp test is ON      \n"));
}

// The box whose statement no longer holds closes, even with another box open inside its own
// loop; a box with another caption or text stays.
void MainWindowTest::aShowingWarningIsClosedByItsCaptionAndText() {
    QtDialogs dialogs;
    bool innerClosedFirst = false;
    QTimer::singleShot(50, [&] {
        QTimer::singleShot(50, [&] {
            dialogs.CloseWarning("Caption", "gone");
            dialogs.CloseWarning("Another caption", "other");  // not this box: it stays
            QTimer::singleShot(100, [&] {
                innerClosedFirst = true;
                dialogs.CloseWarning("Caption", "other");
            });
        });
        dialogs.ShowWarning("Caption", "other");
    });
    QElapsedTimer t;
    t.start();
    dialogs.ShowWarning("Caption", "gone");  // returns once both boxes are closed
    QVERIFY(innerClosedFirst);
    QVERIFY(t.elapsed() < 5000);
    dialogs.CloseWarning("Caption", "gone");  // no box: nothing happens
}

void MainWindowTest::exitSavesClosesAndFadesOut() {
    FakeWindow w;
    TForm1& f = *w.form;
    f.show();
    f.ApplicationPropertiesActivate();
    f.Timer1.stop();
    w.Tick(25);
    QCOMPARE(f.Prog().AlphaBlendValue, 255);
    const uint64_t before = w.clock.NowMs();
    f.MenuItem11->trigger();
    QVERIFY(!f.isVisible());
    QVERIFY(f.Prog().AlphaBlend);
    QCOMPARE(f.Prog().AlphaBlendValue, 0);
    QVERIFY(!f.Timer1.isActive() && !f.Timer4.isActive());
    QCOMPARE(f.Link().Link(), kOffline);
    QCOMPARE(w.config.saves, 1);
    QVERIFY(QString::fromStdString(w.config.savedTo).endsWith("/Pelmora64/Pelmora64.cfg"));
    QVERIFY(w.config.timersStoppedAtSave);
    // 300 ms hand-over to the serial thread, 22 fade rounds of just over 15 ms, 100 ms sleep.
    const uint64_t took = w.clock.NowMs() - before;
    QVERIFY2(took >= 22 * 16 + 100 && took < 1000, qPrintable(QString::number(took)));
}

void MainWindowTest::connectsToAPtySendsKeysAndShowsTextAndGraphics() {
    int master = -1, slave = -1;
    char name[256] = {};
    QCOMPARE(openpty(&master, &slave, name, nullptr, nullptr), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);

    SilentPlayer player;
    RecordingDialogs dialogs;
    PtyDialog dialog;
    dialog.port = name;
    test::NoConfigFiles noConfig;  // the same start every run, whatever an earlier one saved
    TForm1Setup setup;
    setup.dialogs = &dialogs;
    setup.player = &player;
    setup.connectDialog = &dialog;
    setup.config = &noConfig;
    auto form = std::make_unique<TForm1>(setup);
    TForm1& f = *form;
    dialog.form = &f;
    f.show();
    f.ApplicationPropertiesActivate();

    // The quick reconnect with remembered settings: no dialog.
    f.Link().SavedPort = name;
    f.Link().SavedBaud = 38400;
    f.Link().SavedFrame = "8-N-1";
    f.MenuItem1AClick(false);
    QVERIFY2(f.Link().Link() == kConnected, dialogs.log.c_str());
    QCOMPARE(dialog.shown, 0);
    QTRY_COMPARE(f.windowTitle(),
                 QString("%1:38400   %2").arg(name, QString::fromStdString(ProgramCaption())));
    QTRY_COMPARE(f.Label[8]->text(), QString("--- --- --- ---"));  // a pty has no modem lines
    f.PopupMenu1Popup();
    QVERIFY(!f.MenuItem1A->isVisible() && f.MenuItem1B->isVisible());

    // Typed keys reach the other end.
    QTest::keyClicks(&f, "hi");
    QTest::keyClick(&f, Qt::Key_Up);
    QTest::keyClick(&f, Qt::Key_Return);
    QCOMPARE(ReadFor(master, 6, 3000), std::string("hi\x1b[A\r"));

    // Received text and a graphics command are shown.
    const std::string board = "Hello\r\n\x10LINE 10,10,300,200\r";
    QCOMPARE(write(master, board.data(), board.size()), ssize_t(board.size()));
    Screen& s = f.Term().screen;
    QTRY_VERIFY(std::string(s.TextRow(1)).rfind("Hello", 0) == 0);
    QTRY_VERIFY(f.Term().graphics.Visible);
    const QImage shot = f.Image1->grab().toImage();
    QCOMPARE(shot.pixel(10, 10), qRgb(255, 0, 0));  // the line's start, over the "e"
    bool middle = false;
    for (int x = 140; x <= 155; ++x) middle = middle || shot.pixel(x, 100) == qRgb(255, 0, 0);
    QVERIFY(middle);
    bool textLit = false;  // some white of the "H" in the first cell
    for (int y = 0; y < s.CellHeight; ++y)
        for (int x = 0; x < s.CellWidth; ++x)
            textLit = textLit || shot.pixel(x, y) == qRgb(255, 255, 255);
    QVERIFY(textLit);
    QTRY_COMPARE(f.Label[1]->text().left(16), QString("0A row=02 col=01"));

    // DISCONNECT, then CONNECT through the dialog.
    f.MenuItem1BClick();
    QCOMPARE(f.Link().Link(), kOffline);
    QTRY_VERIFY(f.windowTitle().startsWith("Graphical VT Terminal"));
    f.MenuItem1A->trigger();
    QCOMPARE(dialog.shown, 1);
    QVERIFY(dialog.sawDialogOpen && !f.Prog().DialogOpen);
    QCOMPARE(f.Link().Link(), kConnected);
    QTRY_VERIFY(f.windowTitle().startsWith(QString("%1:115200").arg(name)));

    // Closing while connected does not hang, and leaves the port closed.
    QElapsedTimer t;
    t.start();
    f.close();
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(f.Link().Link(), kOffline);
    QCOMPARE(f.Link().PortHandle.load(), kInvalidPort);
    form.reset();
    close(slave);
    close(master);
}

}  // namespace pelmora

QTEST_MAIN(pelmora::MainWindowTest)
#include "main_window_qtest.moc"
