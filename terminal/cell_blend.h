// Text over ground by coverage: the one blend every painted glyph pixel goes through, and the
// same blend for a whole cell 8 pixels wide at a time.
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

// One cell 8 pixels wide and `rows` high, each row `stride` pixels after the last: rows before
// `inkTop` and from `inkEnd` on are bg as it is; the rows between are pixel for pixel what
// BlendPixel gives from the cell's coverage `cov` (8 bytes a row from row 0; only ink rows are
// read). The widest form the processor has does it.
class RowBlender {
  public:
    RowBlender();
    void Cell8(Pixel* out, size_t stride, int rows, int inkTop, int inkEnd, const uint8_t* cov,
               Pixel fg, Pixel bg) const {
        cell_(out, stride, rows, inkTop, inkEnd, cov, fg, bg);
    }

    using Cell8Form = void (*)(Pixel* out, size_t stride, int rows, int inkTop, int inkEnd,
                               const uint8_t* cov, Pixel fg, Pixel bg);
    // Each form alone, for checking them all on any machine; null where it cannot run.
    static Cell8Form Portable();
    static Cell8Form Sse2();
    static Cell8Form Avx2();

  private:
    Cell8Form cell_;
};

}  // namespace pelmora
