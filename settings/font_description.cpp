#include "settings/font_description.h"

#include <algorithm>
#include <cstdint>

namespace pelmora {

namespace {
// a * b / c rounded to the nearest, in 64 bits so no size overflows on the way.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
    if (c <= 0) return 0;
    const int64_t n = int64_t(a) * b;
    const int64_t q = (n >= 0 ? n + c / 2 : n - c / 2) / c;
    return int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}
}  // namespace

int32_t PointsToPixels(int32_t points, int dpi) {
    return MulDivRound(points, dpi, 72);
}

int32_t PixelsToPoints(int32_t pixels, int dpi) {
    return MulDivRound(pixels, 72, dpi);
}

}  // namespace pelmora
