/*
 * Builds a rasterizer for the described font and returns it with its text width and height.
 */
#include "app/qt/qt_screen_fonts.h"

namespace pelmora {

// Each call destroys the previous rasterizer, so pointers taken earlier from Current() dangle.
ScreenFont QtScreenFonts::Open(const FontDescription& font) {
    const QString name = QString::fromStdString(font.name);
    if (font.ByPoints())
        current_ = std::make_unique<QtGlyphRasterizer>(name, font.size);
    else
        current_ =
            std::make_unique<QtGlyphRasterizer>(name, QtGlyphRasterizer::Pixels{font.height});
    return {*current_, current_->TextWidth(), current_->TextHeight()};
}

}  // namespace pelmora
