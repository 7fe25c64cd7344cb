/*
 * Checks the palette editor and the colour menus by comparing the palettes they leave behind. A
 * PaletteEditor is built from the colours to edit and the defaults; Select loads an entry into
 * Spin, while SetSpin and the two resets change the label colours. The resets draw from a scripted
 * source, so random results can be foretold. The font colour test sends one shared state through
 * several choices, so the order of its steps matters.
 */
#include "settings/palette_editor.h"

#include <gtest/gtest.h>

#include <vector>

#include "settings/colour_modes.h"

namespace pelmora {
namespace {

class ScriptedRandom final : public ColourRandom {
  public:
    // The product is cut to a byte: the draws run 7, 14, 21 and so on, and the 37th gives 259 -
    // 256 = 3.
    uint8_t NextByte() override { return uint8_t(next++ * 7); }
    int next = 1;
};

TEST(CaptionColour, WhiteOnDarkBlackOnLight) {
    // ColourValue keeps red in the low byte and blue in the high one, so 0x00FFFF is yellow.
    struct Case {
        ColourValue ground, caption;
    } cases[] = {
        {0x00FFFF, 0x000000},  // (255, 255, 0): luma 236
        {0xFF0000, 0xFFFFFF},  // (0, 0, 255): luma 18
        {0x808080, 0x000000},  // (128, 128, 128): luma 128, the first black one
        {0x7F7F7F, 0xFFFFFF},  // luma 127
        {0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}, {0x00FF00, 0x000000},  // green alone: luma 182
        {0x0000FF, 0xFFFFFF},                                              // red alone: luma 54
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionColour(c.ground), c.caption) << std::hex << c.ground;
}

TEST(PaletteEditor, OpensOnEntryZeroAndFollowsTheSpinEdits) {
    PaletteColours edit = kDefaultPalette;
    // Three different bytes, so that a mix-up of red, green and blue would show in Spin.
    edit[0] = 0x102030;
    PaletteEditor e(edit, kDefaultPalette);
    EXPECT_EQ(e.Selected(), 0);
    EXPECT_EQ(e.Spin[0], 0x30);
    EXPECT_EQ(e.Spin[1], 0x20);
    EXPECT_EQ(e.Spin[2], 0x10);
    EXPECT_EQ(e.LabelColours(), edit) << "showing an entry changes no colour";

    e.Select(12);
    EXPECT_EQ(e.Selected(), 12);
    EXPECT_EQ(e.Spin[2], 255);
    e.SetSpin(0, 200);  // each single change recolours the label at once
    EXPECT_EQ(e.LabelColours()[12], 0xFF00C8u);
    // 300 is held at 255, which gives green 0xFF; unclamped, its ninth bit would not fit the
    // channel.
    e.SetSpin(1, 300);  // the spin edit's range is 0..255
    EXPECT_EQ(e.LabelColours()[12], 0xFFFFC8u);
    EXPECT_EQ(e.Caption(12), 0x000000u);
    EXPECT_EQ(e.LabelColours()[0], 0x102030u);
}

TEST(PaletteEditor, ResetOneRestoresTheDefaultOrTakesRandomValuesWithCtrl) {
    PaletteColours edit{};
    PaletteEditor e(edit, kDefaultPalette);
    ScriptedRandom random;
    e.Select(9);
    e.ResetOne(false, random);
    EXPECT_EQ(e.LabelColours()[9], kDefaultPalette[9]);
    EXPECT_EQ(e.LabelColours()[8], 0u);
    e.ResetOne(true, random);
    // The draws fill red, green and blue in that order: 7, 14, 21.
    EXPECT_EQ(e.LabelColours()[9], ColourValue(7 + 256 * 14 + 65536 * 21));
    EXPECT_EQ(random.next, 4) << "three independent values";
}

TEST(PaletteEditor, ResetAllTreatsEveryEntryAndEndsWhereItStarted) {
    PaletteColours edit{};
    for (auto& c : edit) c = 0x0A0B0C;
    PaletteEditor e(edit, kDefaultPalette);
    ScriptedRandom random;
    e.Select(5);
    e.ResetAll(false, random);
    EXPECT_EQ(e.LabelColours(), kDefaultPalette);
    EXPECT_EQ(e.Selected(), 5);
    EXPECT_EQ(e.Spin[0], 0x80);  // entry 5's default, magenta (128, 0, 128)
    EXPECT_EQ(e.Spin[1], 0);
    EXPECT_EQ(e.Spin[2], 0x80);

    e.ResetAll(true, random);
    EXPECT_EQ(random.next, 49) << "three random values for each of the 16 entries";
    // The originally selected entry is the last one treated.
    EXPECT_EQ(e.LabelColours()[5],
              ColourValue(uint8_t(46 * 7) + 256 * uint8_t(47 * 7) + 65536 * uint8_t(48 * 7)));
    // Treatment starts just after the selected entry and wraps round: 6 to 15, then 0 to 5. Entry
    // 6 therefore gets draws 1 to 3 and entry 5 gets draws 46 to 48.
    EXPECT_EQ(e.LabelColours()[6], ColourValue(1 * 7 + 256 * 2 * 7 + 65536 * 3 * 7));
}

TEST(ColourModes, FontColourMenuSwapsAndUndoes) {
    PaletteColours pal = kDefaultPalette;
    bool swap = false;
    int fore = 7, current = 7;
    ColourModeState st{pal, swap, fore, current};
    // Choice 8 exchanges entries 0 and 15 and leaves the font colour alone; an ordinary colour
    // such as 1 takes the exchange back before it is set.
    EXPECT_TRUE(ChooseFontColour(8, st));
    EXPECT_TRUE(swap);
    EXPECT_EQ(fore, 7);
    EXPECT_EQ(pal[0], 0xFFFFFFu);
    EXPECT_EQ(pal[15], 0x000000u);
    EXPECT_TRUE(ChooseFontColour(8, st)) << "again: still swapped once";
    EXPECT_EQ(pal[0], 0xFFFFFFu);
    EXPECT_TRUE(ChooseFontColour(1, st));
    EXPECT_FALSE(swap);
    EXPECT_EQ(pal, kDefaultPalette);
    EXPECT_EQ(fore, 1);
    EXPECT_EQ(current, 1);
    EXPECT_FALSE(ChooseFontColour(9, st));
    EXPECT_FALSE(ChooseFontColour(0, st));
    EXPECT_EQ(fore, 1);

    int dim = 0;
    EXPECT_TRUE(ChooseDimMode(2, dim));
    EXPECT_EQ(dim, 2);
    EXPECT_FALSE(ChooseDimMode(3, dim));
    EXPECT_EQ(dim, 2);
}

TEST(ColourModes, EditorSeesRealColoursAndSaveKeepsTheSwap) {
    PaletteColours pal = kDefaultPalette;
    SwapBlackWhite(pal);
    // With the swap on, entries 0 and 15 are exchanged on the way into the editor and again on the
    // way back, so an edit to entry 1 passes through unchanged.
    const PaletteColours shown = EditorColours(pal, true);
    EXPECT_EQ(shown[0], 0x000000u);
    EXPECT_EQ(shown[15], 0xFFFFFFu);
    PaletteColours edited = shown;
    edited[1] = 0x0000AA;
    const PaletteColours back = ColoursFromEditor(edited, true);
    EXPECT_EQ(back[0], 0xFFFFFFu);
    EXPECT_EQ(back[15], 0x000000u);
    EXPECT_EQ(back[1], 0x0000AAu);
    EXPECT_EQ(EditorColours(pal, false), pal);
}

}  // namespace
}  // namespace pelmora
