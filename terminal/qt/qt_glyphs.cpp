/*
 * Turns one character of a font into a cell of coverage bytes, the weights by which text is
 * blended over its ground. Construction settles the font and measures the cell from "#"; no later
 * call changes either. Each glyph is drawn into a fresh image whose alpha is then copied out, with
 * Rasterize being RasterizeAt at one device pixel to a logical pixel.
 */
#include "terminal/qt/qt_glyphs.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace pelmora {

QtGlyphRasterizer::QtGlyphRasterizer(const QString& family, int pointSize) {
    QString use = family;
    int points = pointSize;
    if (family.compare(kClassicFamily, Qt::CaseInsensitive) == 0) {
        use = kStandInFamily;
        points = pointSize + 1;
    }
    font_ = QFont(use);
    font_.setStyleHint(QFont::TypeWriter);
    // Points at 96 dpi, whatever the display reports, so a cell is the same everywhere.
    font_.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0))));
    font_.setKerning(false);
    // Last, since it measures the font as set up above.
    Measure();
}

QtGlyphRasterizer::QtGlyphRasterizer(const QString& family, Pixels pixels) {
    QString use = family;
    int height = pixels.height;
    if (family.compare(kClassicFamily, Qt::CaseInsensitive) == 0) {
        use = kStandInFamily;
        height += 1;  // the stand-in's one point more, at 96 dpi
    }
    font_ = QFont(use);
    font_.setStyleHint(QFont::TypeWriter);
    font_.setPixelSize(std::max(1, height));
    font_.setKerning(false);
    Measure();
}

void QtGlyphRasterizer::Measure() {
    QFontMetrics m(font_);
    width_ = std::max(1, m.horizontalAdvance(QLatin1Char('#')));
    height_ = std::max(1, m.height());
}

void QtGlyphRasterizer::Rasterize(char32_t cp, uint8_t style, const GlyphPlacement& place,
                                  int cellW, int cellH, uint8_t* coverage) {
    RasterizeAt(1.0, cp, style, place, cellW, cellH, coverage);
}

void QtGlyphRasterizer::RasterizeAt(double ratio, char32_t cp, uint8_t style,
                                    const GlyphPlacement& place, int cellW, int cellH,
                                    uint8_t* coverage) const {
    QImage img(cellW, cellH, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(ratio);  // drawn in the cell's logical pixels, rasterised in these
    {
        // The scope ends the painter before the image's pixels are read.
        QPainter p(&img);
        // A copy, so bold and underline never reach font_.
        QFont f = font_;
        f.setBold(style & kStyleBold);
        f.setUnderline(style & kStyleUnderline);
        p.setFont(f);
        p.setPen(Qt::white);
        // At ratio 2 an image 16 pixels wide is a cell 8 logical pixels wide.
        const QRectF cell(0, 0, cellW / ratio, cellH / ratio);
        p.setClipRect(cell);  // nothing of a glyph outside its cell
        // A centred axis ignores its offset.
        const QRectF r =
            cell.translated(place.centreX ? 0 : place.offsetX, place.centreY ? 0 : place.offsetY);
        int flags = (place.centreX ? Qt::AlignHCenter : Qt::AlignLeft) |
                    (place.centreY ? Qt::AlignVCenter : Qt::AlignTop) | Qt::TextDontClip;
        char32_t text[1] = {cp};
        p.drawText(r, flags, QString::fromUcs4(text, 1));
    }
    for (int y = 0; y < cellH; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        // The pen is opaque white on transparent, so alpha alone is the coverage. Rows are packed
        // without padding: the caller's buffer must hold cellW * cellH bytes.
        for (int x = 0; x < cellW; ++x) coverage[y * cellW + x] = uint8_t(qAlpha(row[x]));
    }
}

}  // namespace pelmora
