// Memo1 on a window that hands its keys to the keyboard, as the main window does: shown over
// the character area on silver in the screen font, copying with Ctrl+C without sending, and
// left by Enter or Escape with the popup menu attached again.
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

#include "input/qt/key_map.h"
#include "input/qt/select_memo.h"
#include "support/terminal_fixture.h"

namespace pelmora {

using test::TerminalFixture;

namespace {

class KeyWindow final : public QWidget {
  public:
    explicit KeyWindow(Keyboard& k) : keyboard_(k) { setFocusPolicy(Qt::StrongFocus); }

  protected:
    void keyPressEvent(QKeyEvent* e) override { KeyPressToKeyboard(keyboard_, *e); }
    void keyReleaseEvent(QKeyEvent* e) override { KeyReleaseToKeyboard(keyboard_, *e); }

  private:
    Keyboard& keyboard_;
};

}  // namespace

class SelectMemoTest : public QObject {
    Q_OBJECT

  private slots:
    void ShowsTheSnapshotCopiesAndLeaves();
};

void SelectMemoTest::ShowsTheSnapshotCopiesAndLeaves() {
    for (int leaveKey : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        TerminalFixture f;
        f.send.link = kConnected;
        std::atomic<uint64_t> rx{0}, tx{0};
        Keyboard keyboard(f.clock, f.term.screen, f.term.pump, f.send, rx, tx);
        KeyWindow window(keyboard);
        window.resize(700, 420);
        QWidget panel1(&window);
        panel1.setGeometry(4, 20, 80 * TerminalFixture::kCellW, 24 * TerminalFixture::kCellH);
        QFont screenFont("DejaVu Sans Mono");
        screenFont.setPixelSize(13);
        screenFont.setBold(true);  // the view shows it without style
        std::vector<bool> attached;
        QtSelectMemo memo(
            &panel1, [&] { return screenFont; }, [&](bool a) { attached.push_back(a); });
        SelectView view(f.term.screen, keyboard, memo);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(memo.isHidden());
        QCOMPARE(memo.size(), QSize(94, 90));

        f.Feed("first line   \r\nsecond");
        view.MenuItem3Click();
        QVERIFY(memo.isVisible());
        QVERIFY(memo.isEnabled());
        QVERIFY(memo.isReadOnly());
        QCOMPARE(memo.geometry(), QRect(0, 0, 640, 384));
        QCOMPARE(memo.font().family(), screenFont.family());
        QCOMPARE(memo.font().pixelSize(), 13);
        QVERIFY(!memo.font().bold());
        QCOMPARE(memo.palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(memo.palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(memo.toPlainText(), QString("first line\nsecond") + QString(22, '\n'));
        QCOMPARE(attached, std::vector<bool>{false});
        QVERIFY(memo.toolTip().contains("press control-C to copy it to the clipboard."));

        // Ctrl+C copies the selection and sends nothing; typing sends nothing.
        memo.selectAll();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&memo, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text().left(17), QString("first line\nsecond"));
        QTest::keyClick(&memo, Qt::Key_A);
        QTest::keyClick(&memo, Qt::Key_Up);
        QTest::keyClick(&memo, Qt::Key_F5);
        QVERIFY(memo.isVisible());
        QCOMPARE(f.send.sent, std::string());

        // Enter or Escape, released over the memo, leaves the view without sending.
        QTest::keyClick(&memo, Qt::Key(leaveKey));
        QVERIFY(memo.isHidden());
        QVERIFY(!memo.isEnabled());
        QCOMPARE(memo.size(), QSize(94, 90));
        QCOMPARE(memo.toPlainText(), QString());
        QCOMPARE(attached, (std::vector<bool>{false, true}));
        QCOMPARE(f.send.sent, std::string());
        QTest::keyClick(&window, Qt::Key_A, Qt::NoModifier);
        QCOMPARE(f.send.sent, std::string("a"));
    }
}

}  // namespace pelmora

QTEST_MAIN(pelmora::SelectMemoTest)
#include "select_memo_qtest.moc"
