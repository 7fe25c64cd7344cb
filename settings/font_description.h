// The screen font as a name and two sizes. A font set in points holds a positive point size
// and a negative pixel height, one set in pixels a positive pixel height and a negative point
// size; the negative one is derived from the other at the screen's DPI. So the unit the user
// chose is known again from the two numbers: the font is set by its point size exactly when
// the pixel height is less than the point size.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

// The DPI the screen's cell is measured at, whatever the display reports.
inline constexpr int kScreenDpi = 96;

// Rounded to the nearest, as the platform converts font sizes.
int32_t PointsToPixels(int32_t points, int dpi);
int32_t PixelsToPoints(int32_t pixels, int dpi);

// The first run's screen font: the monospace font the package depends on, at the pixel
// height whose "#" measures 8 x 16, the cell the 640 x 384 graphics layer is drawn for.
inline constexpr const char* kDefaultFontName = "DejaVu Sans Mono";
inline constexpr int32_t kDefaultFontPixels = 14;

struct FontDescription {
    std::string name = kDefaultFontName;
    int32_t size = -11;                   // points, derived from the height at 96 DPI
    int32_t height = kDefaultFontPixels;  // pixels

    bool ByPoints() const { return height < size; }
    void SetSize(int32_t points, int dpi = kScreenDpi) {
        size = points;
        height = -PointsToPixels(points, dpi);
    }
    void SetHeight(int32_t pixels, int dpi = kScreenDpi) {
        height = pixels;
        size = -PixelsToPoints(pixels, dpi);
    }
    // The size in the unit it was set in, and the glyphs' pixel size at the given DPI.
    int32_t Chosen() const { return ByPoints() ? size : height; }
    int32_t PixelSize(int dpi = kScreenDpi) const {
        return ByPoints() ? PointsToPixels(size, dpi) : height;
    }
    bool operator==(const FontDescription&) const = default;
};

}  // namespace pelmora
