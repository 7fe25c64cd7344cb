// Composing takes only the changed rows: the rest of the picture is left as it was, and the
// picture always equals one composed whole from the layers.
#include "pipeline/compose.h"

#include <gtest/gtest.h>

#include <string>

#include "support/terminal_fixture.h"

namespace pelmora::test {
namespace {

constexpr Pixel kMark = 0xFF123456;

TEST(Compose, OnlyTheGivenRowsAreComposed) {
    TerminalFixture f;
    f.Feed("\x1b[2;1Hab\x1b[3;1Hcd");
    f.term.screen.PaintText();
    Bitmap out;
    out.Resize(f.term.screen.Layer().Width(), f.term.screen.Layer().Height(), kMark);
    ComposeScreen(f.term.screen.Layer(), nullptr, out, 1u << 2);  // row 3
    const int h = TerminalFixture::kCellH;
    for (int y = 0; y < out.height; ++y) {
        const bool row3 = y >= 2 * h && y < 3 * h;
        for (int x = 0; x < out.width; ++x)
            ASSERT_EQ(out.At(x, y) == kMark, !row3) << x << "," << y;
    }
    // A picture of another size is composed whole, whatever rows are asked for.
    Bitmap small;
    small.Resize(8, 8, kMark);
    ComposeScreen(f.term.screen.Layer(), nullptr, small, 0);
    EXPECT_EQ(small.width, f.term.screen.Layer().Width());
    EXPECT_EQ(small.At(0, 0), f.term.screen.Layer().PixelAt(0, 0));
}

// Composed after every change, row by row as the damage says, the picture is the one a fresh
// terminal composes once from the same bytes.
TEST(Compose, PictureComposedByDamageEqualsOneComposedWhole) {
    const std::string steps[] = {
        "hello\r\n",
        "\x1b[5;10H\x1b[31;44mcolour\x1b[m",
        "\x10PLOT 20,20\r",
        "\x1b[24;1H\n\n",
        "\x1b[3;8r\x1b[5;1H\x1b[2L\x1b[r",
        "\x1b[10;70Hwrap past the edge",
        "\x1b[2J",
        "\x10LINE 0,100,300,200\r",  // the layer shown already: no text row changes
        "\x10"
        "CLEAR\r",
    };
    TerminalFixture often, once;
    std::string all;
    for (const std::string& s : steps) {
        often.Feed(s);
        often.term.Compose();
        all += s;
    }
    once.Feed(all);
    EXPECT_TRUE(often.term.Compose().pixels == once.term.Compose().pixels);
    EXPECT_TRUE(often.term.Damage().Empty());
}

}  // namespace
}  // namespace pelmora::test
