/*
 * Checks the calculations behind the font dialog without opening a window or loading a font:
 * fixed-pitch detection, conversion between points and pixels, cell limits, the test image, label
 * texts and window geometry. Text widths come from a small table in place of real font metrics.
 * The other cases pass plain numbers in and compare the results. The last test follows a choice
 * from Settings into the dialog's record and back again.
 */
#include "settings/font_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pelmora {
namespace {

// Widths from a table, every other character 10 pixels.
class TableMeasure final : public TextMeasure {
  public:
    // An entry for the whole string wins, otherwise the width is the number of characters times
    // charWidth. One entry is therefore enough to upset a font that is fixed-pitch in all other
    // respects.
    int Width(std::string_view s) override {
        auto it = widths.find(std::string(s));
        if (it != widths.end()) return it->second;
        return s.size() == 1 ? charWidth : int(s.size()) * charWidth;
    }
    std::map<std::string, int> widths;
    int charWidth = 10;
};

TEST(FixedPitch, EqualStringsAndEveryCharacterAsWideAsHash) {
    TableMeasure mono;
    EXPECT_TRUE(IsFixedPitch(mono));
    TableMeasure wm;
    // Six characters would measure 60 by default, so 80 makes this string differ from others of
    // its length.
    wm.widths["WMWMWM"] = 80;
    EXPECT_FALSE(IsFixedPitch(wm));
    TableMeasure oneOff;  // the two strings agree, but one character does not
    oneOff.widths["~"] = 11;
    EXPECT_FALSE(IsFixedPitch(oneOff));
    TableMeasure space;  // the space is not tested
    space.widths[" "] = 4;
    EXPECT_TRUE(IsFixedPitch(space));
}

TEST(FontSizes, SignConventionRoundTripsBothUnits) {
    FontDescription f;
    f.SetSize(12);
    // The positive number is the chosen one and the negative one is derived from it: 12 points at
    // 96 dpi is 12 * 96 / 72 = 16 pixels. SetHeight below reverses the signs.
    EXPECT_EQ(f.size, 12);
    EXPECT_EQ(f.height, -16);
    EXPECT_TRUE(f.ByPoints());
    EXPECT_EQ(f.PixelSize(), 16);
    f.SetHeight(16);
    EXPECT_EQ(f.height, 16);
    EXPECT_EQ(f.size, -12);
    EXPECT_FALSE(f.ByPoints());
    // At another DPI the derived number changes, the chosen one does not.
    f.SetSize(12, 144);
    // 12 * 144 / 72 = 24.
    EXPECT_EQ(f.height, -24);
    EXPECT_EQ(f.Chosen(), 12);
    EXPECT_EQ(PointsToPixels(9, 96), 12);
    EXPECT_EQ(PointsToPixels(10, 96), 13);  // 13.33
    EXPECT_EQ(PixelsToPoints(13, 96), 10);  // 9.75
}

TEST(FontSizes, SpinEditAndUnitButton) {
    // The height comes first here and the size second, the reverse of SwitchUnit below.
    SizeSetting points = SizeFromFont(-16, 12);
    EXPECT_EQ(points.value, 12);
    EXPECT_FALSE(points.pixels);
    SizeSetting pixels = SizeFromFont(16, -12);
    EXPECT_EQ(pixels.value, 16);
    EXPECT_TRUE(pixels.pixels);
    EXPECT_STREQ(UnitCaption(false), "points");
    EXPECT_STREQ(UnitCaption(true), "pixels");
    EXPECT_TRUE(CaptionMeansPixels("pixels"));
    EXPECT_FALSE(CaptionMeansPixels("points"));

    // A 12-point font switches to its pixel height and back.
    FontDescription f = FontFromSize("Mono", 12, false);
    UnitSwitch u = SwitchUnit(f.size, f.height);
    EXPECT_TRUE(u.setting.pixels);
    EXPECT_EQ(u.setting.value, 16);
    EXPECT_TRUE(u.changed);
    FontDescription g = FontFromSize("Mono", u.setting.value, u.setting.pixels);
    // Now the font is 16 pixels high with a derived size of -12, so switching again returns to the
    // 12 points it began with.
    UnitSwitch back = SwitchUnit(g.size, g.height);
    EXPECT_FALSE(back.setting.pixels);
    EXPECT_EQ(back.setting.value, 12);
    // At 72 dpi points and pixels are the same number: the spin edit keeps its value.
    FontDescription h = FontFromSize("Mono", 12, false, 72);
    EXPECT_FALSE(SwitchUnit(h.size, h.height).changed);
}

TEST(FontCell, AdjustmentsLimitsAndMessages) {
    EXPECT_EQ(CellFromFont(8, 16, 2, 1), (CellSize{10, 17}));
    // 6 - 39 and 8 - 39 are both negative, so each side is raised to 1.
    EXPECT_EQ(CellFromFont(6, 8, -39, -39), (CellSize{1, 1})) << "never below one pixel";

    const int largestW = 12, largestH = 30;
    // A missing selection takes precedence over any size message. Only the width has a lower limit
    // that is reported, 8 pixels, while either side can be too large.
    struct Case {
        CellSize cell;
        bool selected;
        std::string_view message;
    } cases[] = {
        {{12, 30}, true, ""},             // exactly the largest is accepted
        {{13, 30}, true, kCellTooLarge},  // one wider
        {{12, 31}, true, kCellTooLarge},  // one taller
        {{7, 16}, true, kCellTooNarrow},  // below 8
        {{8, 16}, true, ""},
        {{1, 1}, true, kCellTooNarrow},
        {{13, 16}, false, kNoFontSelected},  // nothing selected comes first
    };
    for (const Case& c : cases)
        EXPECT_EQ(OkMessage(c.selected, CheckCell(c.cell, largestW, largestH)), c.message)
            << c.cell.w << " x " << c.cell.h;
    // Both sides are over their limits at once, and each has to be flagged separately although
    // they share one message.
    CellLimits l = CheckCell({13, 31}, largestW, largestH);
    EXPECT_TRUE(l.tooWide);
    EXPECT_TRUE(l.tooTall);
    EXPECT_FALSE(l.tooNarrow);
}

TEST(FontTestImage, SizeCellsAndCheckerboard) {
    TestImageSize size = TestImage({8, 16});
    // The image has 32 columns and 7 rows, with a one-pixel line before each cell and one at the
    // far edge: 32 * (8 + 1) + 1 = 289 and 7 * (16 + 1) + 1 = 120.
    EXPECT_EQ(size.width, 289);
    EXPECT_EQ(size.height, 120);
    CellOrigin o = TestCellOrigin({8, 16}, 31, 6);
    EXPECT_EQ(o.x, 31 * 9 + 1);
    EXPECT_EQ(o.y, 6 * 17 + 1);
    EXPECT_EQ(o.x + 8 + 1, size.width) << "the last cell ends one red line before the edge";
    EXPECT_EQ(o.y + 16 + 1, size.height);
    // A cell is yellow when column plus row is odd: 3 + 5 = 8 is even, so that one is not.
    EXPECT_FALSE(TestCellYellow(0, 0));
    EXPECT_TRUE(TestCellYellow(1, 0));
    EXPECT_TRUE(TestCellYellow(0, 1));
    EXPECT_FALSE(TestCellYellow(3, 5));
    EXPECT_EQ(TestCellCode(0, 0), 32);
    // Codes run along the rows from 32, so the last cell is 32 + 6 * 32 + 31 = 255.
    EXPECT_EQ(TestCellCode(31, 6), 255);
}

TEST(FontDialogTexts, LabelsReadAsTheDialogShowsThem) {
    EXPECT_EQ(FontCountText(1), "  1 font");
    EXPECT_EQ(FontCountText(0), "  0 fonts");
    EXPECT_EQ(FontCountText(12), "  12 fonts");
    // The signs decide the order: the chosen number comes first and the derived one follows in
    // brackets without its minus sign.
    EXPECT_EQ(ChosenFontText("Mono", 12, -16), "  Mono  12pt  (16 px)");
    EXPECT_EQ(ChosenFontText("Mono", -12, 16), "  Mono  16px  (12 pt)");
    EXPECT_EQ(CellSizeText({8, 16}), "  width = 8    x    height = 16  ");
    EXPECT_EQ(WidthLimitText(23), "  (8 - 23)  ");
    EXPECT_EQ(HeightLimitText(30), "  (max 30)  ");
}

TEST(FontDialogGeometry, MagnifierAndWindow) {
    // Panel 289 x 120 over an image five times that size.
    CellOrigin m = MagnifierPosition(100, 60, 289, 120, 1445, 600);
    // The point under the pointer stays in place. At five times the size, 100 becomes 500, and
    // moving the image by -400 brings it back to 100.
    EXPECT_EQ(m.x, -400);
    EXPECT_EQ(m.y, -240);
    m = MagnifierPosition(289, 120, 289, 120, 1445, 600);
    EXPECT_EQ(m.x, 289 - 1445) << "never past the image's far edge";
    EXPECT_EQ(m.y, 120 - 600);
    m = MagnifierPosition(-5, -5, 289, 120, 1445, 600);
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.y, 0);

    NonTextSize n = NonTextArea(648, 420, 640, 384, 1, 30);
    // The window is 8 wider than its text area, and a border of 1 on each side adds 2. In height,
    // 36 is joined by the caption of 30 and one border.
    EXPECT_EQ(n.width, 8 + 2);
    EXPECT_EQ(n.height, 36 + 31);
    CellSize big = LargestCell(1920, 1040, n);
    // The division rounds down, since a partly visible cell does not fit: 1910 / 80 gives 23 and
    // 973 / 24 gives 40.
    EXPECT_EQ(big.w, (1920 - 10) / 80);
    EXPECT_EQ(big.h, (1040 - 67) / 24);
    // A larger cell grows the window by 80 and 24 times the difference.
    EXPECT_EQ(NewClientSize(648, 420, 640, 384, {10, 20}), (ClientSize{648 + 160, 420 + 96}));
}

TEST(WindowGeometry, PlaceWithinMovesAWindowBackOnlyWhenItRunsOff) {
    // Given as left, top, width and height, so the area ends at 1024 across and 768 down. A window
    // 808 wide that runs off the right therefore moves to 1024 - 808 = 216. If it is larger than
    // the area, the top-left corner takes priority.
    const ScreenRect area{0, 30, 1024, 738};  // a panel above
    struct Case {
        const char* what;
        ScreenRect window;
        CellOrigin at;
    } cases[] = {
        {"inside stays", {100, 100, 648, 420}, {100, 100}},
        {"touching the edges stays", {376, 348, 648, 420}, {376, 348}},
        {"off the right and bottom comes back", {600, 500, 808, 516}, {216, 252}},
        {"off the left and top comes back", {-50, 0, 648, 420}, {0, 30}},
        {"wider and taller than the area: top-left kept", {300, 300, 1200, 900}, {0, 30}},
    };
    for (const Case& c : cases) {
        const CellOrigin got = PlaceWithin(c.window, area);
        EXPECT_EQ(got.x, c.at.x) << c.what;
        EXPECT_EQ(got.y, c.at.y) << c.what;
    }
}

TEST(FontChoiceRecord, CarriesTheSettingsBothWays) {
    Settings s;
    s.Font.name = "Mono";
    s.Font.SetHeight(20);
    s.Tuning.CellAdjustW = -1;
    s.Tuning.GlyphOffsetY = 3;
    s.Tuning.GlyphCentreX = true;
    s.Tuning.SlashedZero = true;
    FontChoice c = ChoiceFromSettings(s, 23, 40);
    EXPECT_EQ(c.pixelHeight, 20);
    // 20 pixels at 96 dpi is 20 * 72 / 96 = 15 points, negative because the height was chosen.
    EXPECT_EQ(c.pointSize, -15);
    EXPECT_EQ(c.largestCellWidth, 23);
    c.name = "Other";
    // Changing the unit means setting both numbers, because their signs carry it: 11 points is
    // 14.67 pixels, rounded to 15 and stored as -15.
    c.pointSize = 11;
    c.pixelHeight = -15;
    c.Tuning.GlyphCentreX = false;
    Settings t = s;
    ApplyChoice(c, t);
    EXPECT_EQ(t.Font.name, "Other");
    EXPECT_TRUE(t.Font.ByPoints());
    EXPECT_EQ(t.Font.size, 11);
    EXPECT_EQ(t.Tuning.CellAdjustW, -1);
    EXPECT_EQ(t.Tuning.GlyphOffsetY, 3);
    EXPECT_FALSE(t.Tuning.GlyphCentreX);
    EXPECT_TRUE(t.Tuning.SlashedZero);
}

}  // namespace
}  // namespace pelmora
