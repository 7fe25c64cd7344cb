// Real glyphs of a real font, rasterised once per (code point, style) at the cell size.
#pragma once

#include <QFont>
#include <QString>

#include "terminal/text_layer.h"

namespace pelmora {

// The classic "Terminal" font does not exist here; this stand-in is on every Debian desktop,
// covers the whole glyph table, and at one point above the requested size gives the classic
// 8-pixel cell.
inline constexpr const char* kStandInFamily = "DejaVu Sans Mono";
inline constexpr const char* kClassicFamily = "Terminal";

class QtGlyphRasterizer final : public GlyphRasterizer {
  public:
    QtGlyphRasterizer(const QString& family, int pointSize);
    // A font set by its pixel height rather than its point size.
    struct Pixels {
        int height;
    };
    QtGlyphRasterizer(const QString& family, Pixels pixels);

    // The pixel size of "#" in this font, as the cell is measured.
    int TextWidth() const { return width_; }
    int TextHeight() const { return height_; }
    const QFont& Font() const { return font_; }

    void Rasterize(char32_t cp, uint8_t style, const GlyphPlacement& place, int cellW, int cellH,
                   uint8_t* coverage) override;
    // The same glyph in a cell of cellW x cellH device pixels, `ratio` to a logical pixel: the
    // font and the placement in logical pixels, the coverage at the device's resolution.
    void RasterizeAt(double ratio, char32_t cp, uint8_t style, const GlyphPlacement& place,
                     int cellW, int cellH, uint8_t* coverage) const;

  private:
    void Measure();

    QFont font_;
    int width_ = 8;
    int height_ = 16;
};

}  // namespace pelmora
