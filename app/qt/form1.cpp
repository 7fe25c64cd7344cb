#include "app/qt/form1.h"

#include <QKeyEvent>
#include <QPainter>

namespace pelmora {

namespace {
constexpr int kFrame = 4;  // palette-0 frame around the character area
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) { FormCreate(); }

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    setWindowTitle("Pelmora");
    glyphs_ = std::make_unique<QtGlyphRasterizer>(kClassicFamily, 9);
    term_ = std::make_unique<Terminal>(clock_, *rx_, send_);
    Screen& s = term_->screen;
    term_->Init(glyphs_->TextWidth() + s.CellAdjustW, glyphs_->TextHeight() + s.CellAdjustH,
                glyphs_.get());
    setFixedSize(kCols * s.CellWidth + 2 * kFrame, kRows * s.CellHeight + 2 * kFrame);
    setFocusPolicy(Qt::StrongFocus);
    term_->pump.LastIdleTime = clock_.NowMs();
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1.start(ReceivePump::kTimerInterval);
}

void TForm1::Timer1Timer() {
    term_->pump.LastIdleTime = clock_.NowMs();
    term_->pump.Tick();
    if (term_->screen.Layer().NeedsFlush() || term_->screen.CursorMoved) update();
}

void TForm1::paintEvent(QPaintEvent*) {
    const Bitmap& b = term_->Compose();
    QImage img(reinterpret_cast<const uchar*>(b.pixels.data()), b.width, b.height,
               b.width * int(sizeof(Pixel)), QImage::Format_RGB32);
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(PixelFromColour(term_->screen.Palette[0])));
    p.drawImage(kFrame, kFrame, img);
    Screen& s = term_->screen;
    if (s.CursorEnabled) {
        p.fillRect(kFrame + term_->pump.CursorBlockLeft, kFrame + term_->pump.CursorBlockTop,
                   s.CellWidth, s.CellHeight, QColor(0, 200, 0));
    }
    s.CursorMoved = false;
}

// Offline local echo of typed characters.
void TForm1::keyPressEvent(QKeyEvent* e) {
    QByteArray text = e->text().toLatin1();
    for (char c : text) term_->screen.PutChar(uint8_t(c));
    update();
}

}  // namespace pelmora
