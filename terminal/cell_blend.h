// Text over ground by coverage: the one blend every painted glyph pixel goes through, and the
// same blend for a whole 8-pixel cell row at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/bitmap.h"

namespace pelmora {

// (ground * (255 - a) + text * a + 127) / 255 per channel, always opaque.
inline Pixel BlendPixel(Pixel fg, Pixel bg, unsigned a) {
    auto mix = [a](unsigned f, unsigned b) { return (b * (255 - a) + f * a + 127) / 255; };
    return kOpaque | (mix((fg >> 16) & 255, (bg >> 16) & 255) << 16) |
           (mix((fg >> 8) & 255, (bg >> 8) & 255) << 8) | mix(fg & 255, bg & 255);
}

// `rows` rows of 8 pixels, each row `stride` pixels after the last, from 8 coverage bytes a row:
// pixel for pixel what BlendPixel gives. The widest form the processor has does it.
class RowBlender {
  public:
    RowBlender();
    void Blend8(Pixel* out, size_t stride, int rows, const uint8_t* cov, Pixel fg, Pixel bg) const {
        blend_(out, stride, rows, cov, fg, bg);
    }

    using Rows8 = void (*)(Pixel* out, size_t stride, int rows, const uint8_t* cov, Pixel fg,
                           Pixel bg);
    // Each form alone, for checking them all on any machine; null where it cannot run.
    static Rows8 Portable();
    static Rows8 Sse2();
    static Rows8 Avx2();

  private:
    Rows8 blend_;
};

}  // namespace pelmora
