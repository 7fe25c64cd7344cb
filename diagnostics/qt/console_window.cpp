#include "diagnostics/qt/console_window.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "diagnostics/console_glyphs.h"

namespace pelmora {

namespace {

// The console's sixteen colours by attribute nibble: blue, green, red, intensity bits.
// clang-format off
const QRgb kConsoleColours[16] = {
    qRgb(0, 0, 0),       qRgb(0, 0, 128),     qRgb(0, 128, 0),     qRgb(0, 128, 128),
    qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0),   qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(0, 0, 255),     qRgb(0, 255, 0),     qRgb(0, 255, 255),
    qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0),   qRgb(255, 255, 255),
};
// clang-format on

}  // namespace

ConsoleWindow::ConsoleWindow(QWidget* parent)
    : QAbstractScrollArea(parent),
      cells_(size_t(kColumns) * kBufferRows),
      font_(QFontDatabase::systemFont(QFontDatabase::FixedFont)) {
    const QFontMetrics fm(font_);
    cellW_ = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    cellH_ = std::max(1, fm.height());
    ascent_ = fm.ascent();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
            [this] { viewport()->update(); });
    UpdateScrollRange();
    resize(sizeHint());
}

QSize ConsoleWindow::sizeHint() const {
    return {kColumns * cellW_ + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
            kVisibleRows * cellH_ + 2 * frameWidth()};
}

void ConsoleWindow::NewLine() {
    col_ = 0;
    if (row_ + 1 < kBufferRows) {
        ++row_;
        return;
    }
    // The buffer is full: its top row goes, a blank one comes in at the bottom.
    first_ = (first_ + 1) % kBufferRows;
    for (int c = 0; c < kColumns; ++c) At(c, row_) = Cell{};
}

void ConsoleWindow::WriteByte(uint8_t b) {
    At(col_++, row_) = Cell{ConsoleGlyph(b), attribute_};
    if (col_ < kColumns) return;
    // A long line goes on indented: only a trace line's own start is at the left edge, so a
    // board's text that reaches the next row cannot pass for a line of the trace.
    NewLine();
    col_ = kWrapIndent;
}

std::u16string ConsoleWindow::RowText(int row) const {
    std::u16string s;
    for (int c = 0; c < kColumns; ++c) s += At(c, row).ch;
    return s;
}

uint8_t ConsoleWindow::AttributeAt(int col, int row) const {
    return At(col, row).attribute;
}

void ConsoleWindow::UpdateScrollRange() {
    const int visible = std::max(1, viewport()->height() / cellH_);
    verticalScrollBar()->setRange(0, std::max(0, kBufferRows - visible));
    verticalScrollBar()->setPageStep(visible);
}

void ConsoleWindow::Refresh() {
    const int visible = std::max(1, viewport()->height() / cellH_);
    QScrollBar* bar = verticalScrollBar();
    if (row_ < bar->value())
        bar->setValue(row_);
    else if (row_ >= bar->value() + visible)
        bar->setValue(row_ - visible + 1);
    viewport()->update();
}

void ConsoleWindow::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRange();
}

void ConsoleWindow::keyPressEvent(QKeyEvent* e) {
    // Ctrl+C and Ctrl+Break are handled and do nothing; scrolling keys still scroll.
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl &&
        (e->key() == Qt::Key_C || e->key() == Qt::Key_Pause || e->key() == Qt::Key_Cancel)) {
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void ConsoleWindow::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::black);
    p.setFont(font_);
    const int top = verticalScrollBar()->value();
    const int visible = viewport()->height() / cellH_ + 1;
    for (int r = 0; r < visible && top + r < kBufferRows; ++r) {
        const int y = r * cellH_;
        for (int c = 0; c < kColumns; ++c) {
            const Cell& cell = At(c, top + r);
            const int bg = (cell.attribute >> 4) & 0x07;
            if (bg != 0) p.fillRect(c * cellW_, y, cellW_, cellH_, QColor(kConsoleColours[bg]));
            if (cell.ch == u' ') continue;
            p.setPen(QColor(kConsoleColours[cell.attribute & 0x0F]));
            p.drawText(QPoint(c * cellW_, y + ascent_), QString(QChar(cell.ch)));
        }
    }
}

}  // namespace pelmora
