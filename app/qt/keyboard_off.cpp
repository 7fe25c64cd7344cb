#include "app/qt/keyboard_off.h"

#include <QPainter>

namespace pelmora {

QImage KeyboardOffPicture() {
    const int n = kKeyboardOffSize;
    QImage img(n, n, QImage::Format_RGB888);
    img.fill(Qt::black);
    QPainter p(&img);
    // Hard edges: a blended edge would leave dark, non-black pixels around the shapes.
    p.setRenderHint(QPainter::Antialiasing, false);

    // The keyboard: body, then three rows of keys and a space bar.
    const QPen white(Qt::white, 2);
    p.setPen(white);
    p.setBrush(Qt::NoBrush);
    const QRect body(28, 52, 94, 46);
    p.drawRect(body);
    const int key = 9, gap = 3;
    for (int row = 0; row < 3; ++row) {
        const int y = body.top() + 6 + row * (key + gap);
        const int indent = row * 3;
        for (int x = body.left() + 6 + indent; x + key <= body.right() - 5; x += key + gap)
            p.drawRect(x, y, key - 1, key - 1);
    }
    p.drawRect(body.left() + 24, body.top() + 6 + 3 * (key + gap) - 1, 44, 4);

    // The prohibition sign over it.
    const QColor red(255, 0, 0);
    p.setPen(QPen(red, 12, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(QRect(8, 8, n - 17, n - 17));
    const int inset = 27;  // the bar ends on the ring, at 45 degrees
    p.drawLine(inset, inset, n - 1 - inset, n - 1 - inset);
    p.end();
    return img;
}

}  // namespace pelmora
