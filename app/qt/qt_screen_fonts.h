// The screen font as Qt draws it, opened from its description: by points or by pixels.
#pragma once

#include <memory>

#include "app/program.h"
#include "terminal/qt/qt_glyphs.h"

namespace pelmora {

class QtScreenFonts final : public ScreenFonts {
  public:
    ScreenFont Open(const FontDescription& font) override;
    QtGlyphRasterizer* Current() const { return current_.get(); }

  private:
    std::unique_ptr<QtGlyphRasterizer> current_;
};

}  // namespace pelmora
