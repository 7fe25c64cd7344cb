// Resizing fills every pixel, whatever the size and whatever the bitmap held before.
#include "core/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pelmora {
namespace {

TEST(Bitmap, ResizeFillsEveryPixelAtAnySize) {
    constexpr Pixel kRed = Rgb(255, 0, 0);
    Bitmap b;
    struct Size {
        int w, h;
    };
    // Growing, the same size again, shrinking, odd sizes that are no power of two, and empty;
    // filled in turn with the default black and with red, over what the other left.
    int turn = 0;
    for (Size s : {Size{640, 384}, Size{640, 384}, Size{3, 5}, Size{1, 1}, Size{7, 129}, Size{0, 4},
                   Size{17, 1}, Size{641, 3}}) {
        const bool red = turn++ % 2 == 1;
        std::fill(b.pixels.begin(), b.pixels.end(), red ? kOpaque : kRed);
        if (red)
            b.Resize(s.w, s.h, kRed);
        else
            b.Resize(s.w, s.h);
        const Pixel fill = red ? kRed : kOpaque;
        ASSERT_EQ(b.width, s.w);
        ASSERT_EQ(b.height, s.h);
        ASSERT_EQ(b.pixels.size(), size_t(s.w) * size_t(s.h));
        EXPECT_TRUE(
            std::all_of(b.pixels.begin(), b.pixels.end(), [fill](Pixel p) { return p == fill; }))
            << s.w << " x " << s.h;
    }
    b.Resize(-2, 3, kRed);  // a negative side is no pixels
    EXPECT_EQ(b.width, 0);
    EXPECT_TRUE(b.pixels.empty());
}

}  // namespace
}  // namespace pelmora
