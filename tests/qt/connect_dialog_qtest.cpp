// The connect dialog driven offscreen: its create rules, keys, frame menu, the Ctrl-held
// reset wait, and a full connect to a pty through the connect command.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "serial/connect_command.h"
#include "serial/qt/form3.h"
#include "support/fake_clock.h"
#include "support/pty_fixture.h"

using namespace pelmora;
namespace fs = std::filesystem;

namespace {

// A fake sysfs with the given ttys, each with a device behind it.
struct FakeSys {
    test::TempDir dir;
    // The class entry is a directory whose "device" link leads to a separate directory. A name can
    // be added again after Remove, but adding it twice in a row throws, because the link already
    // exists.
    void Add(const std::string& name) {
        fs::create_directories(fs::path(dir.path) / "devices" / name);
        fs::create_directories(fs::path(dir.path) / "class/tty" / name);
        fs::create_directory_symlink(fs::path(dir.path) / "devices" / name,
                                     fs::path(dir.path) / "class/tty" / name / "device");
    }
    void Remove(const std::string& name) {
        // remove_all deletes the link without following it, so the directory under devices stays
        // and a later Add simply reuses it.
        fs::remove_all(fs::path(dir.path) / "class/tty" / name);
    }
};

// A fake clock whose sleeps can change the world (a board dropping off the bus).
class ScriptClock final : public Clock {
  public:
    uint64_t NowMs() const override { return now; }
    // Time moves before the hook runs, so the hook sees the moment at which the sleep ends. No
    // real time passes.
    void SleepMs(uint32_t ms) override {
        now += ms;
        if (onSleep) onSleep();
    }
    uint64_t now = 100000;
    std::function<void()> onSleep;
};

// Searches depth first, testing an item's own text before its submenu, and returns the first exact
// match. Callers use the result unchecked, so a text that is not in the menu ends in a null
// pointer.
QAction* FindAction(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* s = FindAction(a->menu(), text)) return s;
    }
    return nullptr;
}

}  // namespace

// Qt Test runs each private slot as a test of its own. The dialog writes its choices back into the
// values it was given, so these are declared before the form and outlive it.
class ConnectDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // Ports are listed in plain text order, not by number: ttyS10 comes before ttyS2 because '1'
    // sorts before '2'. The remembered ttyS2 is therefore selected at index 2 although it was
    // added second.
    void opensWithTheRememberedChoice() {
        FakeSys sys;
        for (const char* p : {"ttyUSB0", "ttyS2", "ttyS10", "ttyACM0"}) sys.Add(p);
        PortDiscovery disc(sys.dir.path);
        ScriptClock clock;
        ConnectDialogValues v{"ttyS2", 115200, "7-E-1"};
        TForm3 f(v, disc, clock);
        QCOMPARE(f.windowTitle(), QString("Connect . . ."));
        QCOMPARE(f.ComboBox1->count(), 4);
        QCOMPARE(f.ComboBox1->itemText(0), QString("ttyACM0"));
        QCOMPARE(f.ComboBox1->itemText(1), QString("ttyS10"));
        QCOMPARE(f.ComboBox1->currentText(), QString("ttyS2"));
        QCOMPARE(f.ComboBox2->count(), 16);
        QCOMPARE(f.ComboBox2->itemText(13), QString("576000"));
        QCOMPARE(f.ComboBox2->currentText(), QString("115200"));
        QCOMPARE(f.Label3->text(), QString("7-E-1"));
        QCOMPARE(f.Label1->text(), QString("Serial port:"));
        QCOMPARE(f.Label2->text(), QString("Baud rate:"));
        QCOMPARE(f.CheckBox1->text(), QString("edit"));
        QCOMPARE(f.Button1->text(), QString("Cancel"));
        QCOMPARE(f.Button2->text(), QString("OK"));
        QCOMPARE(f.PopupMenu2->actions().size(), 0);

        // The remembered port is gone: first port, default frame; unknown baud: 38400.
        ConnectDialogValues gone{"ttyUSB7", 12345, "7-E-1"};
        TForm3 g(gone, disc, clock);
        QCOMPARE(g.ComboBox1->currentIndex(), 0);
        QCOMPARE(g.Label3->text(), QString("8-N-1"));
        QCOMPARE(g.ComboBox2->currentText(), QString("38400"));
    }

    // The placeholder is a real row, so the count is 1 and not 0. OK has to recognise that no port
    // stands behind it and end as a cancel.
    void noPortsMeansOkCancels() {
        FakeSys sys;
        fs::create_directories(fs::path(sys.dir.path) / "class/tty");
        PortDiscovery disc(sys.dir.path);
        ScriptClock clock;
        ConnectDialogValues v;
        TForm3 f(v, disc, clock);
        QCOMPARE(f.ComboBox1->count(), 1);
        QCOMPARE(f.ComboBox1->currentText(), QString("  - no ports found -  "));
        f.Button2->click();
        QCOMPARE(f.result(), int(QDialog::Rejected));
    }

    void keysFollowTheComboBoxRules() {
        FakeSys sys;
        sys.Add("ttyUSB0");
        PortDiscovery disc(sys.dir.path);
        ScriptClock clock;
        ConnectDialogValues v;
        TForm3 f(v, disc, clock);
        f.show();

        // Digits are refused just as letters are: the baud field changes by stepping through its
        // list, here from 38400 to 57600.
        QTest::keyClicks(f.ComboBox2->lineEdit(), "12ab");
        QCOMPARE(f.ComboBox2->currentText(), QString("38400"));
        QTest::keyClick(f.ComboBox2->lineEdit(), Qt::Key_Down);
        QCOMPARE(f.ComboBox2->currentText(), QString("57600"));
        QTest::keyClicks(f.ComboBox1->lineEdit(), "x");
        QCOMPARE(f.ComboBox1->currentText(), QString("ttyUSB0"));

        // With "edit" ticked a path can be typed, and Enter no longer confirms.
        f.CheckBox1->setChecked(true);
        f.ComboBox1->lineEdit()->clear();
        // The blanks around the path are typed on purpose. DialogPort is checked without them
        // further down, so they have to be trimmed on the way out.
        QTest::keyClicks(f.ComboBox1->lineEdit(), " /dev/ttyPelmora99 ");
        QTest::keyClick(f.ComboBox1->lineEdit(), Qt::Key_Return);
        QVERIFY(f.isVisible());
        // Zero is also the value of QDialog::Rejected, so this check alone could not tell an open
        // dialog from a cancelled one. The visibility check before it makes the difference.
        QCOMPARE(f.result(), 0);

        // Enter in the baud box presses OK.
        QTest::keyClick(f.ComboBox2->lineEdit(), Qt::Key_Return);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(v.DialogPort, std::string("/dev/ttyPelmora99"));
        QCOMPARE(v.DialogBaud, 57600);
    }

    // Text that does not come as key strokes: an input method committing a word.
    void inputMethodTextNeedsEditTicked() {
        FakeSys sys;
        sys.Add("ttyUSB0");
        PortDiscovery disc(sys.dir.path);
        ScriptClock clock;
        ConnectDialogValues v;
        TForm3 f(v, disc, clock);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The event goes straight to the line edit and is handled before sendEvent returns, so the
        // text can be compared at once. It passes by any filter that looks at key presses alone.
        auto commit = [](QComboBox* box, const QString& text) {
            box->lineEdit()->setFocus();
            QInputMethodEvent e;
            e.setCommitString(text);
            QApplication::sendEvent(box->lineEdit(), &e);
        };

        commit(f.ComboBox1, "ttyPelmora9");
        QCOMPARE(f.ComboBox1->currentText(), QString("ttyUSB0"));
        commit(f.ComboBox2, "12");
        QCOMPARE(f.ComboBox2->currentText(), QString("38400"));

        f.CheckBox1->setChecked(true);
        // Ticking "edit" frees the port field only; the baud field goes on refusing text.
        commit(f.ComboBox2, "12");
        QCOMPARE(f.ComboBox2->currentText(), QString("38400"));
        // A commit replaces the selection. Without this the new name would be inserted into
        // "ttyUSB0" instead of taking its place.
        f.ComboBox1->lineEdit()->selectAll();
        commit(f.ComboBox1, "ttyPelmora9");
        QCOMPARE(f.ComboBox1->currentText(), QString("ttyPelmora9"));

        // Unticked again, the port field refuses once more.
        f.CheckBox1->setChecked(false);
        commit(f.ComboBox1, "X");
        QCOMPARE(f.ComboBox1->currentText(), QString("ttyPelmora9"));
    }

    // The X11 selection pasted with the middle button, where the platform has a selection.
    void middleClickPasteNeedsEditTicked() {
        QClipboard* clip = QGuiApplication::clipboard();
        if (!clip->supportsSelection()) QSKIP("this platform has no selection clipboard");
        FakeSys sys;
        sys.Add("ttyUSB0");
        PortDiscovery disc(sys.dir.path);
        ScriptClock clock;
        ConnectDialogValues v;
        TForm3 f(v, disc, clock);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        clip->setText("ttyPelmora9", QClipboard::Selection);
        // The selection may become readable only after events have been processed, so this retries
        // until the text is there before anything is pasted.
        QTRY_COMPARE(clip->text(QClipboard::Selection), QString("ttyPelmora9"));
        auto paste = [](QComboBox* box) {
            QTest::mouseClick(box->lineEdit(), Qt::MiddleButton, {},
                              box->lineEdit()->rect().center());
        };

        paste(f.ComboBox1);
        paste(f.ComboBox2);
        QCOMPARE(f.ComboBox1->currentText(), QString("ttyUSB0"));
        QCOMPARE(f.ComboBox2->currentText(), QString("38400"));

        f.CheckBox1->setChecked(true);
        paste(f.ComboBox2);
        QCOMPARE(f.ComboBox2->currentText(), QString("38400"));
        // A middle click inserts at the clicked position, so the field is emptied first and the
        // pasted name is all it holds.
        f.ComboBox1->lineEdit()->clear();
        paste(f.ComboBox1);
        QCOMPARE(f.ComboBox1->currentText(), QString("ttyPelmora9"));
    }

    // setEditText puts the word in from code, which typing could not do. The fallback is thus
    // tested at the point where OK turns the text into a number, and the untouched port still
    // comes through.
    void badBaudTextBecomes38400() {
        FakeSys sys;
        sys.Add("ttyUSB0");
        PortDiscovery disc(sys.dir.path);
        ScriptClock clock;
        ConnectDialogValues v;
        TForm3 f(v, disc, clock);
        f.ComboBox2->setEditText("fast");
        f.Button2->click();
        QCOMPARE(v.DialogBaud, 38400);
        QCOMPARE(v.DialogPort, std::string("ttyUSB0"));
    }

    void frameMenuSetsTheFrame() {
        FakeSys sys;
        sys.Add("ttyUSB0");
        PortDiscovery disc(sys.dir.path);
        ScriptClock clock;
        ConnectDialogValues v{"ttyUSB0", 9600, "8-N-1"};
        TForm3 f(v, disc, clock);
        // Both items exist but are hidden. If they were removed from the menu, FindAction would
        // return null and this line would crash instead of failing.
        QVERIFY(!FindAction(f.PopupMenu1, "5")->isVisible());
        QVERIFY(!FindAction(f.PopupMenu1, "6")->isVisible());
        // Each pick replaces one part of the frame: 8-N-1 becomes 7-N-1, then 7-O-1, then 7-O-2.
        // DialogFrame already holds the result although OK has not been pressed.
        for (const char* t : {"7", "odd", "2"}) FindAction(f.PopupMenu1, t)->trigger();
        QCOMPARE(f.Label3->text(), QString("7-O-2"));
        QCOMPARE(v.DialogFrame, std::string("7-O-2"));
        FindAction(f.PopupMenu1, "even")->trigger();
        QCOMPARE(f.Label3->text(), QString("7-E-2"));
        FindAction(f.PopupMenu1, "Reset")->trigger();
        QCOMPARE(f.Label3->text(), QString("8-N-1"));
    }

    // The new ttyACM0 sorts ahead of ttyUSB1, which moves from index 0 to 1. The selection must
    // therefore be restored by name; keeping the index would silently switch ports.
    void dropDownRefreshesThePortList() {
        FakeSys sys;
        sys.Add("ttyUSB1");
        PortDiscovery disc(sys.dir.path);
        ScriptClock clock;
        ConnectDialogValues v;
        TForm3 f(v, disc, clock);
        sys.Add("ttyACM0");
        f.ComboBox1DropDown();
        QCOMPARE(f.ComboBox1->count(), 2);
        QCOMPARE(f.ComboBox1->currentText(), QString("ttyUSB1"));  // kept
    }

    // Ctrl held on OK: wait for the port to vanish (maroon count-down), then to come back
    // (green), then 100 ms, then confirm.
    void ctrlHeldWaitsForTheBoardToComeBack() {
        FakeSys sys;
        sys.Add("ttyACM0");
        PortDiscovery disc(sys.dir.path);
        ScriptClock clock;
        ConnectDialogValues v{"ttyACM0", 115200, "8-N-1"};
        TForm3 f(v, disc, clock);
        // Replaces the keyboard query, so the result does not depend on which keys are really
        // down.
        f.CtrlHeld = [] { return true; };
        const uint64_t t0 = clock.now;
        QStringList shown;
        QColor vanishColour, returnColour;
        // Starts true and is cleared for good by a single sleep in which either button is enabled.
        // The elapsed time checked later shows that sleeps did happen.
        bool buttonsOff = true;
        // The hook plays the board during the waits. Each colour is read before the port changes
        // at the same instant, so it belongs to the phase just ending. The exact comparisons with
        // 1000 and 3000 need sleeps that land on those times.
        clock.onSleep = [&] {
            shown << f.Label3->text();
            buttonsOff = buttonsOff && !f.Button1->isEnabled() && !f.Button2->isEnabled();
            const uint64_t t = clock.now - t0;
            if (t == 1000) vanishColour = f.Label3->palette().color(QPalette::WindowText);
            if (t == 1000) sys.Remove("ttyACM0");
            if (t == 3000) returnColour = f.Label3->palette().color(QPalette::WindowText);
            if (t == 3000) sys.Add("ttyACM0");
        };
        f.Button2->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(clock.now - t0, uint64_t(3000 + 100));
        QVERIFY(buttonsOff);
        QCOMPARE(vanishColour, QColor(0x80, 0, 0));
        QCOMPARE(returnColour, QColor(0, 0x80, 0));
        QCOMPARE(shown.first(), QString("9999ms"));
        QVERIFY(shown.contains("8999ms"));
        // 7004 is 9999 less 2995. The port is back at 3000, so this value can appear only if one
        // count-down runs through both phases; one restarted at 1000 would have reached only about
        // 8000.
        QVERIFY(shown.contains("7004ms"));
    }

    // The port stays present throughout, so the wait for it to vanish runs out. The dialog still
    // accepts. The end must fall between 10099 and 10104 ms, which allows one late step of up to 5
    // ms.
    void ctrlWaitGivesUpAfter9999Ms() {
        FakeSys sys;
        sys.Add("ttyACM0");
        PortDiscovery disc(sys.dir.path);
        ScriptClock clock;
        ConnectDialogValues v{"ttyACM0", 115200, "8-N-1"};
        TForm3 f(v, disc, clock);
        f.CtrlHeld = [] { return true; };
        const uint64_t t0 = clock.now;
        f.Button2->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QVERIFY(clock.now - t0 >= 9999 + 100);
        QVERIFY(clock.now - t0 <= 9999 + 100 + 5);
    }

    // The whole road: connect command, a modal TForm3, a typed pty path, OpenPort, DTR.
    void connectCommandOpensATypedPtyPath() {
        test::PtyPair pty;
        FakeSys sys;
        sys.Add("ttyUSB0");
        FakeClock clock;
        SerialLink link(clock);
        test::ScriptedDialogs dialogs;
        QtConnectDialogRunner runner(clock, sys.dir.path);
        bool paused = true, dialogOpen = false, sawDialogOpen = false;
        ConnectCommands cmd(link, dialogs, clock, runner, paused, dialogOpen);
        // Connect blocks in the modal dialog, so the script has to be queued first; it then runs
        // inside the dialog's own event loop. A failing QVERIFY in here returns from the lambda
        // only, not from the test.
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TForm3*>(QApplication::activeModalWidget());
            QVERIFY(f);
            // The flag has to be copied while the dialog is up, because it is false again by the
            // time Connect returns.
            sawDialogOpen = dialogOpen;
            f->CheckBox1->setChecked(true);
            f->ComboBox1->setEditText(QString::fromStdString(pty.slavePath));
            f->ComboBox2->setCurrentIndex(f->ComboBox2->findText("1152000"));
            f->Button2->click();
        });
        cmd.Connect(true);
        QVERIFY(sawDialogOpen);
        QVERIFY(!dialogOpen);
        QCOMPARE(link.Link(), kConnected);
        QCOMPARE(link.BaudRate.load(), 1152000);
        QCOMPARE(link.SavedPort, pty.slavePath);
        QVERIFY(!paused);
        QVERIFY(dialogs.texts.empty());
    }

    // A typed port is offered by the next dialog, listed after the system's ports, with its
    // frame; Enter from outside the fields connects to it, not to the first listed port.
    void aTypedPortIsOfferedAgainAndEnterConnectsIt() {
        test::PtyPair pty;
        FakeSys sys;
        sys.Add("ttyUSB0");
        FakeClock clock;
        SerialLink link(clock);
        test::ScriptedDialogs dialogs;
        QtConnectDialogRunner runner(clock, sys.dir.path);
        bool paused = true, dialogOpen = false;
        ConnectCommands cmd(link, dialogs, clock, runner, paused, dialogOpen);
        const QString path = QString::fromStdString(pty.slavePath);
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TForm3*>(QApplication::activeModalWidget());
            QVERIFY(f);
            f->CheckBox1->setChecked(true);
            f->ComboBox1->setEditText(path);
            // Picks two stop bits without opening the menu. This makes the frame 8-N-2, which
            // differs from the default, so the second dialog can show that the frame was
            // remembered with the port.
            f->MenuItemClick(FindAction(f->PopupMenu1, "2"));
            f->Button2->click();
        });
        cmd.Connect(true);
        QCOMPARE(link.Link(), kConnected);
        cmd.Disconnect();
        link.SerialHeartbeat.store(clock.NowMs());  // no thread here: keep it looking alive

        // The second dialog is gone once Connect returns, so what it showed is copied out here and
        // compared afterwards.
        QStringList items;
        QString frame, shown;
        QTimer::singleShot(0, [&] {
            auto* f = qobject_cast<TForm3*>(QApplication::activeModalWidget());
            QVERIFY(f);
            for (int i = 0; i < f->ComboBox1->count(); ++i) items << f->ComboBox1->itemText(i);
            shown = f->ComboBox1->currentText();
            frame = f->Label3->text();
            f->ComboBox1DropDown();  // a fresh list keeps it too
            QCOMPARE(f->ComboBox1->currentText(), path);
            // Focus moves to the form itself, so Return reaches neither field's own handling of
            // Enter.
            f->setFocus();
            QTest::keyClick(f, Qt::Key_Return);
        });
        cmd.Connect(true);
        // The typed path comes last although '/' sorts before 't', so it is appended to the found
        // ports, not sorted in among them.
        QCOMPARE(items, QStringList({"ttyUSB0", path}));
        QCOMPARE(shown, path);
        QCOMPARE(frame, QString("8-N-2"));
        QCOMPARE(link.Link(), kConnected);
        QCOMPARE(link.PortName.Load(), pty.slavePath);
        QVERIFY(dialogs.texts.empty());
    }
};

// Supplies main with a QApplication and runs the slots. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ConnectDialogTest)
#include "connect_dialog_qtest.moc"
