/*
 * Works out the font dialog's values from plain integers and keeps no state between calls.
 * ChoiceFromSettings and ApplyChoice stand at the two ends of a dialog run; between them a
 * measured font becomes a cell, the cell is checked against its limits, and the limits pick the
 * message for OK. The window functions take 80 by 24 such cells as the graphics area and treat the
 * rest of the window as a fixed surround.
 */
#include "settings/font_choice.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "settings/text_lines.h"

namespace pelmora {

FontChoice ChoiceFromSettings(const Settings& s, int32_t largestW, int32_t largestH) {
    FontChoice c;
    c.name = std::string(CutCharacters(s.Font.name, 255));
    c.pixelHeight = s.Font.height;
    c.pointSize = s.Font.size;
    c.Tuning = s.Tuning;
    c.largestCellWidth = largestW;
    c.largestCellHeight = largestH;
    return c;
}

// Just the chosen number is passed on, and SetSize or SetHeight derives the other again at 96 DPI,
// so the pair in `s` always agrees. Equal numbers, such as two zeros, count as pixels.
void ApplyChoice(const FontChoice& c, Settings& s) {
    s.Font.name = c.name;
    if (c.pixelHeight < c.pointSize)
        s.Font.SetSize(c.pointSize);
    else
        s.Font.SetHeight(c.pixelHeight);
    s.Tuning = c.Tuning;
}

bool IsFixedPitch(TextMeasure& m) {
    if (m.Width("WMWMWM") != m.Width("iiiiii")) return false;
    const int w = m.Width("#");
    for (char ch = 0x21; ch <= 0x7E; ++ch)
        if (m.Width(std::string_view(&ch, 1)) != w) return false;
    return true;
}

// The derived number is negative, so the larger of the two is the chosen one: height 14 and size
// -11 give 14 pixels.
SizeSetting SizeFromFont(int32_t pixelHeight, int32_t pointSize) {
    return {std::max(pixelHeight, pointSize), !(pixelHeight < pointSize)};
}

const char* UnitCaption(bool pixels) {
    return pixels ? "pixels" : "points";
}

bool CaptionMeansPixels(std::string_view caption) {
    return caption.find('x') != std::string_view::npos;
}

FontDescription FontFromSize(std::string name, int32_t value, bool pixels, int dpi) {
    FontDescription f;
    f.name = std::move(name);
    if (pixels)
        f.SetHeight(value, dpi);
    else
        f.SetSize(value, dpi);
    return f;
}

UnitSwitch SwitchUnit(int32_t pointSize, int32_t pixelHeight) {
    UnitSwitch u;
    // With both signs turned, the test holds for a font set in pixels. Height 14 and size -11
    // compare -14 < 11 and give 11 points; height -15 and size 11 give 15 pixels.
    if (-pixelHeight < -pointSize)
        u.setting = {-pointSize, false};
    else
        u.setting = {-pixelHeight, true};
    u.changed = std::abs(pointSize) != std::abs(pixelHeight);
    return u;
}

CellSize CellFromFont(int fontW, int fontH, int adjustW, int adjustH) {
    return {std::max(fontW + adjustW, 1), std::max(fontH + adjustH, 1)};
}

CellLimits CheckCell(CellSize cell, int32_t largestW, int32_t largestH) {
    return {cell.w > largestW, cell.h > largestH, cell.w < kMinCellWidth};
}

std::string_view OkMessage(bool fontSelected, const CellLimits& limits) {
    if (!fontSelected) return kNoFontSelected;
    if (limits.tooWide || limits.tooTall) return kCellTooLarge;
    if (limits.tooNarrow) return kCellTooNarrow;
    return {};
}

TestImageSize TestImage(CellSize cell) {
    // There is one more line than there are cells, hence the extra 1: an 8 x 16 cell gives 289 x
    // 120.
    return {kTestColumns * cell.w + kTestColumns + 1, kTestRows * cell.h + kTestRows + 1};
}

CellOrigin TestCellOrigin(CellSize cell, int column, int row) {
    return {column * (cell.w + 1) + 1, row * (cell.h + 1) + 1};
}

bool TestCellYellow(int column, int row) {
    return ((column ^ row) & 1) != 0;
}

CellOrigin MagnifierPosition(int mouseX, int mouseY, int panelW, int panelH, int imageW,
                             int imageH) {
    // A panel point m shows image point 5m, so moving the image by -4m keeps that point under the
    // mouse. The bounds stop the image's edges from coming inside the panel; an image smaller than
    // the panel stays at 0.
    return {std::min(0, std::max(-4 * mouseX, panelW - imageW)),
            std::min(0, std::max(-4 * mouseY, panelH - imageH))};
}

std::string FontCountText(int count) {
    return "  " + std::to_string(count) + (count == 1 ? " font" : " fonts");
}

std::string ChosenFontText(std::string_view name, int32_t pointSize, int32_t pixelHeight) {
    // Widened before abs, which would overflow on the lowest int32_t.
    const std::string pt = std::to_string(std::abs(int64_t(pointSize)));
    const std::string px = std::to_string(std::abs(int64_t(pixelHeight)));
    const std::string n(name);
    if (pixelHeight < pointSize) return "  " + n + "  " + pt + "pt  (" + px + " px)";
    return "  " + n + "  " + px + "px  (" + pt + " pt)";
}

std::string CellSizeText(CellSize cell) {
    return "  width = " + std::to_string(cell.w) + "    x    height = " + std::to_string(cell.h) +
           "  ";
}

std::string WidthLimitText(int32_t largestW) {
    return "  (8 - " + std::to_string(largestW) + ")  ";
}

std::string HeightLimitText(int32_t largestH) {
    return "  (max " + std::to_string(largestH) + ")  ";
}

NonTextSize NonTextArea(int clientW, int clientH, int gfxW, int gfxH, int frameLeft, int frameTop) {
    return {(clientW - gfxW) + 2 * frameLeft, (clientH - gfxH) + frameTop + frameLeft};
}

CellSize LargestCell(int workW, int workH, NonTextSize nonText) {
    // Division rounds down so that all 80 columns and 24 rows fit: 1904 pixels give a width of 23,
    // not 24.
    return {(workW - nonText.width) / 80, (workH - nonText.height) / 24};
}

CellOrigin PlaceWithin(ScreenRect window, ScreenRect area) {
    auto axis = [](int at, int size, int from, int room) {
        // The max comes last so that the near edge wins for an oversized window: room 1000 from 0
        // and size 1200 give at most -200, then 0.
        return std::max(from, std::min(at, from + room - size));
    };
    return {axis(window.x, window.width, area.x, area.width),
            axis(window.y, window.height, area.y, area.height)};
}

ClientSize NewClientSize(int clientW, int clientH, int oldGfxW, int oldGfxH, CellSize cell) {
    return {clientW - oldGfxW + cell.w * 80, clientH - oldGfxH + cell.h * 24};
}

}  // namespace pelmora
