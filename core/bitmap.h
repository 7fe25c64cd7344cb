// Pixel bitmaps owned by the core. Pixels are 0xFFRRGGBB, so the Qt shell can show them
// without conversion; colour values of the palette and files are 0x00BBGGRR.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pelmora {

using Pixel = uint32_t;
using ColourValue = uint32_t;  // 0x00BBGGRR, red in the low byte

constexpr Pixel kOpaque = 0xFF000000u;

constexpr Pixel PixelFromColour(ColourValue c) {
    return kOpaque | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr Pixel Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return kOpaque | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}
// Black, whatever the alpha byte: the transparent colour of the graphics layer.
constexpr bool IsBlack(Pixel p) {
    return (p & 0x00FFFFFFu) == 0;
}

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;

    void Resize(int w, int h, Pixel fill = kOpaque) {
        width = std::max(w, 0);
        height = std::max(h, 0);
        const size_t n = size_t(width) * size_t(height);
        pixels.resize(n);
        if (n == 0) return;
        // Filled by doubling copies: as fast as a loop, and a sanitizer build checks a few
        // copies instead of every pixel (the fuzz target blackens a layer for each input).
        pixels[0] = fill;
        for (size_t done = 1; done < n;) {
            const size_t k = std::min(done, n - done);
            std::memcpy(pixels.data() + done, pixels.data(), k * sizeof(Pixel));
            done += k;
        }
    }
    Pixel* Row(int y) { return pixels.data() + size_t(y) * size_t(width); }
    const Pixel* Row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
    Pixel At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Fills [x1, x2) x [y1, y2), clipped to the bitmap.
    void FillRect(int x1, int y1, int x2, int y2, Pixel p) {
        x1 = std::max(x1, 0), y1 = std::max(y1, 0);
        x2 = std::min(x2, width), y2 = std::min(y2, height);
        if (x1 >= x2 || y1 >= y2) return;  // wholly outside, or empty
        for (int y = y1; y < y2; ++y) std::fill(Row(y) + x1, Row(y) + x2, p);
    }
};

}  // namespace pelmora
