// The diagnostics submenu of the main window: its three radio items, the block and server made
// on the first trace pick, the trace of what the program receives, and the menu showing "off"
// again once the server has ended.
#include <QActionGroup>
#include <QtTest>
#include <memory>

#include "app/qt/form1.h"
#include "support/console_fakes.h"
#include "support/program_fakes.h"
#include "support/recording_dialogs.h"

using namespace pelmora;

class DiagnosticsMenuTest : public QObject {
    Q_OBJECT

    // A real clock: the watcher thread sleeps on it.
    struct Window {
        Window() {
            TForm1Setup setup;
            setup.dialogs = &dialogs;
            setup.parts = &parts;
            setup.config = &config;
            setup.console = &platform;
            form = std::make_unique<TForm1>(setup);
        }
        std::string Pending() { return console.memory.block.Drain(); }
        RecordingDialogs dialogs;
        test::TestParts parts;
        test::NoConfigFiles config;
        test::FakeConsole console;
        ConsolePlatform platform = console.Platform();
        std::unique_ptr<TForm1> form;
    };

  private slots:
    void theSubmenuOffersThreeRadioItemsWithOffChecked() {
        Window w;
        TForm1& f = *w.form;
        QCOMPARE(f.MenuItem10->title(), QString("diagnostics"));
        QCOMPARE(f.MenuItem10A->text(), QString("off"));
        QCOMPARE(f.MenuItem10B->text(), QString("Rx Data -> console"));
        QCOMPARE(f.MenuItem10C->text(), QString("VT and GFX codes"));
        QVERIFY(f.MenuItem10A->isChecked());
        QVERIFY(f.MenuItem10A->actionGroup() && f.MenuItem10A->actionGroup()->isExclusive());
        // Between clear/reset and exit.
        const QList<QAction*> items = f.PopupMenu1->actions();
        const qsizetype at = items.indexOf(f.MenuItem10->menuAction());
        QCOMPARE(items.at(at - 1), f.MenuItem9->menuAction());
        QCOMPARE(items.at(at + 1), f.MenuItem11);
        QCOMPARE(QString::fromStdString(f.Prog().ConsoleServerInfo()),
                 QString("\r      No Console Server Found      \r"));
    }

    void tracePicksStartTheServerAndTraceWhatArrives() {
        Window w;
        TForm1& f = *w.form;
        f.MenuItem10MultiClick(f.MenuItem10C);
        QCOMPARE(f.Prog().DiagMode(), 2);
        QVERIFY(f.MenuItem10C->isChecked());
        QTRY_COMPARE(w.console.process.Runs(), 1);
        QCOMPARE(w.console.memory.names.size(), size_t(1));
        QTRY_VERIFY(f.Prog().Console->ServerRunning());
        QCOMPARE(QString::fromStdString(f.Prog().ConsoleServerInfo()),
                 QString::fromStdString("\r      Console Server is Running      \r      id = " +
                                        f.Prog().Console->ConsoleRingName + "      \r"));

        // Mode 2: the interpreters' sequences, as the receive pump runs them.
        const std::string bytes = "\x1b[2J\x10WHAT\r";
        f.Term().Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        QCOMPARE(w.Pending(), std::string("\x8FPASS: <ESC>[2J\r\n\xCF"
                                          "FAIL: <DLE>WHAT\x8F\r\n"));

        // Mode 1: the blocks the serial thread hands over, and no sequences.
        f.MenuItem10MultiClick(f.MenuItem10B);
        QCOMPARE(f.Prog().DiagMode(), 1);
        RxBlockSink* sink = f.Link().RxDumpSink.load();
        QVERIFY(sink);
        const uint8_t block[] = {'O', 'K'};
        sink->RxDump(block, sizeof block);
        f.Term().Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        const std::string dump = w.Pending();
        QVERIFY2(dump.find("ms   2 bytes\r\n\x8FO\x8FK\x8F\r\n\r\n") != std::string::npos,
                 dump.c_str());
        QVERIFY(dump.find("PASS") == std::string::npos);
        QCOMPARE(w.console.process.Runs(), 1);  // still the one server

        // "off" stops the trace and leaves the server running.
        f.MenuItem10MultiClick(f.MenuItem10A);
        QCOMPARE(f.Prog().DiagMode(), 0);
        sink->RxDump(block, sizeof block);
        QCOMPARE(w.Pending(), std::string());
        QVERIFY(f.Prog().Console->ServerRunning());

        // The console is closed: diagnostics go off, and the menu says so when it next opens.
        f.MenuItem10MultiClick(f.MenuItem10C);
        w.console.process.End(0);
        QTRY_COMPARE(f.Prog().DiagMode(), 0);
        QVERIFY(f.MenuItem10C->isChecked());
        f.PopupMenu1Popup();
        QVERIFY(f.MenuItem10A->isChecked());
        QCOMPARE(w.dialogs.log, std::string());
    }

    void aFailedServerStartIsReported() {
        Window w;
        TForm1& f = *w.form;
        f.MenuItem10MultiClick(f.MenuItem10B);
        QTRY_COMPARE(w.console.process.Runs(), 1);
        w.console.process.End(3);
        QTRY_COMPARE(w.console.messages.Log(), std::string("Server Failure at: AllocConsole\n"));
        // The watcher switches the trace off just after it has shown the message.
        QTRY_COMPARE(f.Prog().DiagMode(), 0);
    }

    void shutDownSwitchesTheTraceOff() {
        Window w;
        TForm1& f = *w.form;
        f.MenuItem10MultiClick(f.MenuItem10C);
        f.FormDestroy();
        QCOMPARE(f.Prog().DiagMode(), 0);
    }
};

QTEST_MAIN(DiagnosticsMenuTest)
#include "diagnostics_menu_qtest.moc"
