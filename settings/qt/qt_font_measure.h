// The screen font in Qt terms: the font object for a family at a pixel size, text widths, the
// cell measured from "#", and the font dialog's test image.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <array>

#include "settings/font_choice.h"

namespace pelmora {

// Set up as the screen's glyphs are drawn: fixed-pitch hint, no kerning.
QFont ScreenQFont(const QString& family, int pixelSize);
QFont ScreenQFont(const FontDescription& font, int dpi = kScreenDpi);

class QtTextMeasure final : public TextMeasure {
  public:
    explicit QtTextMeasure(const QFont& font) : font_(font) {}
    int Width(std::string_view ascii) override;

  private:
    QFont font_;
};

// Width and height of "#", as the screen measures its cell.
int HashWidth(const QFont& font);
int HashHeight(const QFont& font);

struct TestGlyphs {
    const std::array<char16_t, 256>* map = nullptr;  // received byte -> code point
    bool slashedZero = false;
    int offsetX = 0;
    int offsetY = 0;
    bool centreX = false;
    bool centreY = false;
};

// 32 x 7 cells of codes 32..255 on a yellow and cyan checkerboard, red lines between them,
// each glyph black and clipped to its cell.
QImage DrawTestImage(const QFont& font, CellSize cell, const TestGlyphs& glyphs);

}  // namespace pelmora
