#include "app/qt/qt_screen_fonts.h"

namespace pelmora {

ScreenFont QtScreenFonts::Open(const FontSpec& spec) {
    const QString name = QString::fromStdString(spec.Name);
    if (spec.ByPoints())
        current_ = std::make_unique<QtGlyphRasterizer>(name, spec.Size);
    else
        current_ =
            std::make_unique<QtGlyphRasterizer>(name, QtGlyphRasterizer::Pixels{spec.Height});
    return {*current_, current_->TextWidth(), current_->TextHeight()};
}

}  // namespace pelmora
