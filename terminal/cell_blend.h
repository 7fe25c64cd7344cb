// Text over ground by coverage: the one blend every painted glyph pixel goes through, and the
// same blend for whole cells 8 pixels wide.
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

// One cell 8 pixels wide and `rows` high at `out`, each row `stride` pixels after the last: rows
// before `inkTop` and from `inkEnd` on are bg as it is; the rows between are pixel for pixel what
// BlendPixel gives from the cell's coverage `cov` (8 bytes a row from row 0; only ink rows are
// read).
struct Cell8Job {
    Pixel* out;
    const uint8_t* cov;
    Pixel fg;
    Pixel bg;
    int inkTop;
    int inkEnd;
};

// Paints a row's worth of such cells in one call, by the widest form the processor has.
class RowBlender {
  public:
    RowBlender();
    void Cells8(const Cell8Job* jobs, size_t n, size_t stride, int rows) const {
        cells_(jobs, n, stride, rows);
    }

    using Cells8Form = void (*)(const Cell8Job* jobs, size_t n, size_t stride, int rows);
    // Each form alone, for checking them all on any machine; null where it cannot run.
    static Cells8Form Portable();
    static Cells8Form Sse2();
    static Cells8Form Avx2();
    static Cells8Form Avx512();

  private:
    Cells8Form cells_;
};

}  // namespace pelmora
