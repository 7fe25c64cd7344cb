#include "app/qt/qt_screen_fonts.h"

namespace pelmora {

ScreenFont QtScreenFonts::Open(const FontSpec& spec) {
    const QString name = QString::fromStdString(spec.name);
    if (spec.ByPoints())
        current_ = std::make_unique<QtGlyphRasterizer>(name, spec.size);
    else
        current_ =
            std::make_unique<QtGlyphRasterizer>(name, QtGlyphRasterizer::Pixels{spec.height});
    return {*current_, current_->TextWidth(), current_->TextHeight()};
}

}  // namespace pelmora
