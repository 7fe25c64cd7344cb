// The screen font dialog's rules as plain data: the record it exchanges with the main window,
// the fixed-pitch test, sizes in points or pixels, the cell and its limits, the test image's
// layout, the texts it shows and the window geometry that follows a new cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/font_description.h"
#include "settings/settings.h"

namespace pelmora {

struct FontChoice {
    std::string name;  // at most 255 characters
    int32_t pixelHeight = 0;
    int32_t pointSize = 0;
    CellTuning Tuning;
    int32_t largestCellWidth = 0;  // read only for the dialog
    int32_t largestCellHeight = 0;
};

// Filled from the settings in force, and applied back after OK.
FontChoice ChoiceFromSettings(const Settings& s, int32_t largestW, int32_t largestH);
void ApplyChoice(const FontChoice& c, Settings& s);

// Pixel widths of ASCII text in one font.
class TextMeasure {
  public:
    virtual ~TextMeasure() = default;
    virtual int Width(std::string_view ascii) = 0;
};
// "WMWMWM" as wide as "iiiiii", and every character 0x21..0x7E as wide as "#".
bool IsFixedPitch(TextMeasure& m);

// The size spin edit and the unit button for a font's two numbers.
struct SizeSetting {
    int32_t value = 0;
    bool pixels = false;  // the button reads "pixels", else "points"
};
SizeSetting SizeFromFont(int32_t pixelHeight, int32_t pointSize);
const char* UnitCaption(bool pixels);
bool CaptionMeansPixels(std::string_view caption);  // it contains "x"
// The test font for the spin edit's value in the button's unit.
FontDescription FontFromSize(std::string name, int32_t value, bool pixels, int dpi = kScreenDpi);
// The unit button: the same font by its other number. Changed is false when the spin edit
// keeps its value, so the caller redraws itself.
struct UnitSwitch {
    SizeSetting setting;
    bool changed = false;
};
UnitSwitch SwitchUnit(int32_t pointSize, int32_t pixelHeight);

// The cell of a font measured w x h ("#"), widened by the adjustments, at least 1 x 1.
struct CellSize {
    int w = 1;
    int h = 1;
    bool operator==(const CellSize&) const = default;
};
CellSize CellFromFont(int fontW, int fontH, int adjustW, int adjustH);

struct CellLimits {
    bool tooWide = false;
    bool tooTall = false;
    bool tooNarrow = false;
};
inline constexpr int kMinCellWidth = 8;
CellLimits CheckCell(CellSize cell, int32_t largestW, int32_t largestH);

inline constexpr std::string_view kNoFontSelected = "\r      No Font has been Selected      \r";
inline constexpr std::string_view kCellTooLarge =
    "\r      Cell Size is too Large for Monitor      \r";
inline constexpr std::string_view kCellTooNarrow = "\r      Minimum Cell Width is 8 pixels      \r";
// The message OK answers with, or empty when the choice can be taken.
std::string_view OkMessage(bool fontSelected, const CellLimits& limits);

// The test image: 32 x 7 cells with 1-pixel red lines between them, codes 32..255.
inline constexpr int kTestColumns = 32;
inline constexpr int kTestRows = 7;
inline constexpr int kFirstTestCode = 32;
struct TestImageSize {
    int width = 0;
    int height = 0;
};
TestImageSize TestImage(CellSize cell);
struct CellOrigin {
    int x = 0;
    int y = 0;
};
CellOrigin TestCellOrigin(CellSize cell, int column, int row);
bool TestCellYellow(int column, int row);  // else cyan
inline int TestCellCode(int column, int row) {
    return kFirstTestCode + kTestColumns * row + column;
}

// The magnified view's position under the mouse: the image is five times the panel's content.
CellOrigin MagnifierPosition(int mouseX, int mouseY, int panelW, int panelH, int imageW,
                             int imageH);

// Label texts.
std::string FontCountText(int count);
std::string ChosenFontText(std::string_view name, int32_t pointSize, int32_t pixelHeight);
std::string CellSizeText(CellSize cell);
std::string WidthLimitText(int32_t largestW);
std::string HeightLimitText(int32_t largestH);

// The window around a new cell. The frame is measured from the window's outer edge to its
// client area; the largest cell is what the monitor's work area holds.
struct NonTextSize {
    int width = 0;
    int height = 0;
};
NonTextSize NonTextArea(int clientW, int clientH, int gfxW, int gfxH, int frameLeft, int frameTop);
CellSize LargestCell(int workW, int workH, NonTextSize nonText);
struct ClientSize {
    int width = 0;
    int height = 0;
    bool operator==(const ClientSize&) const = default;
};
ClientSize NewClientSize(int clientW, int clientH, int oldGfxW, int oldGfxH, CellSize cell);

// A window's outer rectangle, or a screen's available area, in screen pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};
// Where a window's outer top-left corner goes so that the window lies within `area`: where it
// is when it already does, else moved back in only as far as needed; a window larger than
// the area has its top-left corner (caption and status bar) kept in the area.
CellOrigin PlaceWithin(ScreenRect window, ScreenRect area);

}  // namespace pelmora
