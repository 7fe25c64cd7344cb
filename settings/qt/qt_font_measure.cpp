/*
 * Gives measuring and drawing the same font setup, and paints the test image cell by cell on a red
 * ground that shows through as the lines.
 */
#include "settings/qt/qt_font_measure.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace pelmora {

QFont ScreenQFont(const QString& family, int pixelSize) {
    QFont f(family);
    f.setStyleHint(QFont::TypeWriter);
    // Qt refuses a pixel size of zero or less.
    f.setPixelSize(std::max(1, pixelSize));
    f.setKerning(false);
    return f;
}

QFont ScreenQFont(const FontDescription& font, int dpi) {
    return ScreenQFont(QString::fromStdString(font.name), font.PixelSize(dpi));
}

int QtTextMeasure::Width(std::string_view ascii) {
    // The length is passed because a string_view need not end in a null.
    return QFontMetrics(font_).horizontalAdvance(
        QString::fromLatin1(ascii.data(), qsizetype(ascii.size())));
}

int HashWidth(const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(QLatin1Char('#'));
}

int HashHeight(const QFont& font) {
    return QFontMetrics(font).height();
}

QImage DrawTestImage(const QFont& font, CellSize cell, const TestGlyphs& glyphs) {
    const TestImageSize size = TestImage(cell);
    QImage img(size.width, size.height, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 0));
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    // Qt's own clipping to the text box is off; the clip rectangle set for each cell does the
    // cutting.
    const int flags = (glyphs.centreX ? Qt::AlignHCenter : Qt::AlignLeft) |
                      (glyphs.centreY ? Qt::AlignVCenter : Qt::AlignTop) | Qt::TextDontClip;
    for (int r = 0; r < kTestRows; ++r) {
        for (int c = 0; c < kTestColumns; ++c) {
            const CellOrigin o = TestCellOrigin(cell, c, r);
            const QRect box(o.x, o.y, cell.w, cell.h);
            // Otherwise the previous cell's clip would block this fill.
            p.setClipping(false);
            p.fillRect(box, TestCellYellow(c, r) ? QColor(255, 255, 0) : QColor(0, 255, 255));
            const int code = TestCellCode(c, r);
            char16_t cp = glyphs.map ? (*glyphs.map)[code] : char16_t(code);
            // The zero bypasses the map.
            if (code == '0') cp = glyphs.slashedZero ? u'\u00D8' : u'0';
            p.setClipRect(box);
            // Only the text box shifts: with offsetX 3 the glyph starts 3 pixels further right and
            // is still cut at the cell's edge.
            const QRect at(glyphs.centreX ? o.x : o.x + glyphs.offsetX,
                           glyphs.centreY ? o.y : o.y + glyphs.offsetY, cell.w, cell.h);
            p.drawText(at, flags, QString(QChar(cp)));
        }
    }
    return img;
}

}  // namespace pelmora
