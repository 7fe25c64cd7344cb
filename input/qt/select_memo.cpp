/*
 * Lays a snapshot of text over the character area as a selectable text widget and takes it away
 * again. The constructor leaves the widget hidden, disabled and at its resting size. ShowMemo
 * sizes, styles and fills it before showing and focusing it; HideMemo empties it and hands the
 * focus back to the window. The popup callback gets false on showing and true on hiding, so a
 * showing without its hiding would keep the menu detached.
 */
#include "input/qt/select_memo.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QTextBlockFormat>
#include <QTextCursor>

#include "terminal/screen_size.h"

namespace pelmora {

namespace {

constexpr const char* kHint =
    " Select the text you want to copy using the mouse, \n"
    " then press control-C to copy it to the clipboard. \n"
    " When finished, press ENTER to exit this view. ";

}  // namespace

QtSelectMemo::QtSelectMemo(QWidget* panel1, std::function<QFont()> screenFont,
                           std::function<void(bool)> attachPopup)
    : QTextEdit(panel1), screenFont_(std::move(screenFont)), attachPopup_(std::move(attachPopup)) {
    setObjectName("Memo1");
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::NoWrap);
    setAcceptRichText(false);
    document()->setUndoRedoEnabled(false);
    // No scroll bars, as the screen has none; the wheel and the keys still scroll it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setToolTip(kHint);
    document()->setDocumentMargin(0);
    resize(SelectView::kHiddenWidth, SelectView::kHiddenHeight);
    setEnabled(false);
    hide();
}

void QtSelectMemo::ShowMemo(const std::string& text, int width, int height) {
    setGeometry(0, 0, width, height);
    // Without a screenFont callback the widget's own font serves. The styles come off before the
    // measuring below, as bold or italic could change the advance.
    QFont f = screenFont_ ? screenFont_() : font();
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    // The lines are the screen's rows: width and height cover them exactly.
    const qreal cellWidth = qreal(width) / kCols, rowHeight = qreal(height) / kRows;
    // The spacing is zeroed first so that the font's own advance is measured; the rest of the cell
    // width is then added to each character. A 10-pixel cell and an advance of 8.4 give 1.6; a
    // font wider than the cell gets a negative spacing.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    f.setLetterSpacing(QFont::AbsoluteSpacing,
                       cellWidth - QFontMetricsF(f).horizontalAdvance(QLatin1Char('M')));
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));  // silver
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    setPlainText(QString::fromLatin1(text.data(), qsizetype(text.size())));
    // Each line of the text is a block of its own, so the row height is merged into all blocks,
    // and only after setPlainText has made them.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat row;
    row.setLineHeight(rowHeight, QTextBlockFormat::FixedHeight);
    all.mergeBlockFormat(row);
    moveCursor(QTextCursor::Start);
    if (attachPopup_) attachPopup_(false);
    setEnabled(true);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

void QtSelectMemo::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: e->ignore(); return;
    }
    QTextEdit::keyPressEvent(e);
}

void QtSelectMemo::HideMemo() {
    clear();
    setEnabled(false);
    hide();
    resize(SelectView::kHiddenWidth, SelectView::kHiddenHeight);
    if (attachPopup_) attachPopup_(true);
    // The top-level window takes the focus, not the panel the memo sits on, so that typing reaches
    // the window again.
    if (parentWidget()) parentWidget()->window()->setFocus(Qt::OtherFocusReason);
}

}  // namespace pelmora
