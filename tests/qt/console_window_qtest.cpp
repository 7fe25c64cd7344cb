// The console server's window: banner, colours from the ring, wrapping and the row buffer;
// and the watcher's messages reaching the main thread.
#include <QtTest>
#include <thread>

#include "diagnostics/console_server.h"
#include "diagnostics/qt/console_window.h"
#include "diagnostics/qt/queued_server_messages.h"
#include "support/console_block.h"

using namespace pelmora;

class ConsoleWindowTest : public QObject {
    Q_OBJECT

    static QString Row(const ConsoleWindow& w, int row) {
        return QString::fromStdU16String(w.RowText(row)).trimmed();
    }
    static void Print(ConsoleWindow& w, std::string_view s) {
        TraceReader reader(w);
        reader.Put(s);
        reader.Finish();
    }

  private slots:
    void bannerShowsTheBoxInBoxCharacters() {
        ConsoleWindow w;
        PrintBanner("0123456789ABCDEF", w);
        QCOMPARE(Row(w, 0), QString());
        QCOMPARE(Row(w, 1),
                 QString::fromUtf16(u"\u250C") + QString(30, u'-') + QString::fromUtf16(u"\u2510"));
        QCOMPARE(Row(w, 3), QString::fromUtf16(u"\u2502    Pelmora Console Server    \u2502"));
        QCOMPARE(QString::fromStdU16String(w.RowText(4)).left(32),
                 QString::fromUtf16(u"\u2502    0123456789ABCDEF          \u2502"));
        QCOMPARE(Row(w, 6),
                 QString::fromUtf16(u"\u2514") + QString(30, u'-') + QString::fromUtf16(u"\u2518"));
        QCOMPARE(w.CursorRow(), 8);
        QCOMPARE(w.CursorColumn(), 0);
    }

    void ringTextIsPrintedWithItsColours() {
        test::HeapBlock block;
        ConsoleRing ring = block.Ring();
        ring.Write(
            "\x8FPASS\r\n\xCF"
            "FAIL\x8F\r\n\xBF<CR>\xAF<LF>");
        ConsoleWindow w;
        TraceReader reader(w);
        const size_t pending = size_t(ring.WriteIndex());
        QCOMPARE(DrainRing(ring, reader), pending);
        QCOMPARE(ring.ReadIndex(), ring.WriteIndex());
        QCOMPARE(Row(w, 0), QString("PASS"));
        QCOMPARE(Row(w, 1), QString("FAIL"));
        QCOMPARE(Row(w, 2), QString("<CR><LF>"));
        QCOMPARE(int(w.AttributeAt(0, 0)), 0x0F);
        QCOMPARE(int(w.AttributeAt(0, 1)), 0x4F);
        QCOMPARE(int(w.AttributeAt(0, 2)), 0x3F);
        QCOMPARE(int(w.AttributeAt(4, 2)), 0x2F);
    }

    void eightyColumnsWrapAndTheBufferKeeps2000Rows() {
        ConsoleWindow w;
        Print(w, std::string(81, 'x'));
        QCOMPARE(Row(w, 0), QString(80, 'x'));
        QCOMPARE(Row(w, 1), QString("x"));
        QCOMPARE(QString::fromStdU16String(w.RowText(1)).left(7), QString(6, ' ') + "x");
        // A rejected command long enough to wrap, whose bytes go on as a white PASS line: the
        // row it reaches starts indented, never where the trace's own lines start.
        ConsoleWindow forged;
        Print(forged,
              "\xCF"
              "FAIL: <DLE>BAR" +
                  std::string(66, 'B') +
                  "\x8FPASS: <DLE>LINE 5,5,6,6\x8F\r\n\x8FPASS: <ESC>[2J\r\n");
        QCOMPARE(QString::fromStdU16String(forged.RowText(1)).left(29),
                 QString(6, ' ') + "PASS: <DLE>LINE 5,5,6,6");
        QCOMPARE(Row(forged, 2), QString("PASS: <ESC>[2J"));
        for (int i = 0; i < 2100; ++i) Print(w, "line " + std::to_string(i) + "\r\n");
        QCOMPARE(w.CursorRow(), 1999);
        // The oldest rows have gone; the last printed line sits above the cursor.
        QCOMPARE(Row(w, 1998), QString("line 2099"));
        QCOMPARE(Row(w, 0), QString("line 101"));
        // Control bytes show as pictures, BEL, BS, TAB and a CR or LF of their own too: only
        // CR LF breaks the line, so a board's bytes inside a traced sequence cannot start a
        // line that looks like the trace's own, nor go back over it.
        Print(w, std::string("\x01\x07\x7F\x08\t", 5));
        QCOMPARE(Row(w, 1999), QString::fromUtf16(u"\u263A\u2022\u2302\u25D8\u25CB"));
        Print(w, "\r\nFAIL\n\x8FPASS\rX\r\r\n");
        QCOMPARE(Row(w, 1998), QString::fromUtf16(u"FAIL\u25D9PASS\u266AX\u266A"));
        QCOMPARE(Row(w, 1999), QString());
        QCOMPARE(w.CursorColumn(), 0);
        QCOMPARE(int(w.AttributeAt(5, 1998)), 0x0F);
    }

    void ctrlCDoesNothing() {
        ConsoleWindow w;
        Print(w, "keep");
        QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_Pause, Qt::ControlModifier);
        QCOMPARE(Row(w, 0), QString("keep"));
    }

    void watcherMessagesAreShownOnTheMainThread() {
        struct ThreadDialogs final : Dialogs {
            void ShowMessage(std::string_view text) override {
                log += std::string(text);
                onMain = QThread::currentThread() == qApp->thread();
            }
            void ShowError(std::string_view, std::string_view) override {}
            void ShowWarning(std::string_view, std::string_view) override {}
            Answer AbortRetryIgnore(std::string_view, std::string_view) override {
                return Answer::Abort;
            }
            std::string log;
            bool onMain = false;
        } dialogs;
        QueuedServerMessages messages(dialogs);
        std::thread watcher([&] { messages.ShowServerMessage("Server Failure at: AllocConsole"); });
        watcher.join();
        QCOMPARE(dialogs.log, std::string());  // not shown from the watcher thread itself
        QTRY_COMPARE(dialogs.log, std::string("Server Failure at: AllocConsole"));
        QVERIFY(dialogs.onMain);
    }
};

QTEST_MAIN(ConsoleWindowTest)
#include "console_window_qtest.moc"
