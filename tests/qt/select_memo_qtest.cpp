// Memo1 on a window that hands its keys to the keyboard, as the main window does: shown over
// the character area on silver in the screen font, copying with Ctrl+C without sending, and
// left by Enter or Escape with the popup menu attached again.
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>
#include <cstdlib>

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
    void EachLineLiesOnItsScreenRow();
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
        view.Open();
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

// A font taller and wider than the cell (line spacing above the cell's height) still gives
// 24 lines of the cell's height and columns of its width: the whole screen, nothing to scroll.
void SelectMemoTest::EachLineLiesOnItsScreenRow() {
    TerminalFixture f;
    std::atomic<uint64_t> rx{0}, tx{0};
    Keyboard keyboard(f.clock, f.term.screen, f.term.pump, f.send, rx, tx);
    QWidget panel1;
    const int w = 80 * TerminalFixture::kCellW, h = 24 * TerminalFixture::kCellH;
    panel1.resize(w, h);
    QFont screenFont("DejaVu Sans Mono");
    screenFont.setPixelSize(TerminalFixture::kCellH + 4);
    QVERIFY(QFontMetrics(screenFont).lineSpacing() > TerminalFixture::kCellH);
    QtSelectMemo memo(
        &panel1, [&] { return screenFont; }, [](bool) {});
    SelectView view(f.term.screen, keyboard, memo);
    panel1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel1));
    for (int r = 1; r <= 24; ++r)
        f.Feed("\x1b[" + std::to_string(r) + ";1Hrow " + std::to_string(r));
    f.Feed("\x1b[24;75Hend");
    view.Open();

    QTextDocument* doc = memo.document();
    QCOMPARE(doc->blockCount(), 24);
    for (int r = 0; r < 24; ++r) {
        const QRectF box = doc->documentLayout()->blockBoundingRect(doc->findBlockByNumber(r));
        QCOMPARE(box.top(), qreal(r * TerminalFixture::kCellH));
    }
    QCOMPARE(memo.verticalScrollBar()->maximum(), 0);
    // The last row's "end" in column 75 stands where the screen has it, in the view's last row.
    QTextCursor c(doc->findBlockByNumber(23));
    c.setPosition(c.block().position() + 74);
    const QRect at = memo.cursorRect(c);
    QVERIFY2(std::abs(at.left() - 74 * TerminalFixture::kCellW) <= 1,
             QByteArray::number(at.left()));
    const int middle = at.center().y();
    QVERIFY2(middle >= 23 * TerminalFixture::kCellH && middle < h, QByteArray::number(middle));
}

}  // namespace pelmora

QTEST_MAIN(pelmora::SelectMemoTest)
#include "select_memo_qtest.moc"
