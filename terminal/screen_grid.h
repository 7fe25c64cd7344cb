// The character screen's one grid of cells: what each cell holds (its byte and the attributes it
// was written with) and what it shows (glyph key and colours, resolved when it was written).
// Rows are reached through a row index, so a scroll of whole rows moves no cell. The screen
// writes it; the text layer renders it; ScreenTextView reads its characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "terminal/screen_size.h"

namespace pelmora {

enum FontStyleBits : uint8_t { kStyleBold = 1, kStyleUnderline = 2 };

struct GlyphPlacement {
    int offsetX = 0;       // `GlyphOffsetX`
    int offsetY = 0;       // `GlyphOffsetY`
    bool centreX = false;  // `GlyphCentreX`
    bool centreY = false;  // `GlyphCentreY`
    bool operator==(const GlyphPlacement&) const = default;
};

// A set of the screen's rows, bit r - 1 for row r (or for physical row r - 1 where so named).
using RowSet = uint32_t;
constexpr RowSet kAllRows = (RowSet(1) << kRows) - 1;

struct ScreenCell {
    // What the cell shows. Code point 0: ground only.
    uint32_t glyph;  // code point | FontStyle << 16 | placement << 24
    Pixel fg;        // text colour
    Pixel bg;        // ground colour
    // What it holds: the stored byte in the low 8 bits (0x20..0x7E, "?" for any other byte,
    // a space where cleared), above them the attributes in force when it was written or cleared
    // (AttributeBits).
    uint32_t content;

    uint8_t Byte() const { return uint8_t(content); }
    bool ShowsSame(const ScreenCell& o) const {
        return glyph == o.glyph && fg == o.fg && bg == o.bg;
    }
};

// The attribute part of ScreenCell::content.
constexpr uint32_t AttributeBits(int fore, int back, uint8_t style, bool dim, bool reverse) {
    return uint32_t(fore & 7) << 8 | uint32_t(back & 7) << 11 | uint32_t(dim) << 14 |
           uint32_t(reverse) << 15 | uint32_t(style) << 16;
}

class ScreenGrid {
  public:
    static constexpr size_t kMaxPlacements = 255;  // ids of one byte of the glyph key

    ScreenGrid();

    // Row and col 0-based, rows logical (as shown).
    int Phys(int row) const { return rowIndex_[row]; }
    const ScreenCell& At(int col, int row) const { return cells_[Phys(row) * kCols + col]; }
    const ScreenCell* PhysRow(int phys) const { return &cells_[phys * kCols]; }

    // Physical rows written since the damage was last taken; the text layer takes it.
    RowSet DirtyPhys() const { return dirty_; }
    RowSet TakeDirtyPhys() {
        const RowSet d = dirty_;
        dirty_ = 0;
        return d;
    }
    // Every row as written: for a renderer of its own that starts from nothing.
    void MarkAllDirty() { dirty_ = kAllRows; }

    // The placement a glyph key's id stands for; ids are handed out anew (and every cell then
    // takes the current placement) only when all of them are used, which the epoch counts.
    const GlyphPlacement& Placement(uint32_t id) const { return placements_[id]; }
    uint32_t PlacementEpoch() const { return placementEpoch_; }

  private:
    friend class Screen;
    ScreenCell* Row(int row) { return &cells_[rowIndex_[row] * kCols]; }
    void MarkRow(int row) { dirty_ |= RowSet(1) << rowIndex_[row]; }
    void Fill(int c1, int r1, int c2, int r2, const ScreenCell& blank);
    void ScrollRows(int c1, int r1, int c2, int r2, int dir, const ScreenCell& blank);
    void ShiftCells(int c1, int c2, int row, int dir, const ScreenCell& blank);
    void SetPlacement(const GlyphPlacement& place);
    // The current placement as the only one: for a grid whose cells are all about to be cleared.
    void RestartPlacements();
    uint32_t PlacementBits() const { return uint32_t(placementId_) << 24; }

    ScreenCell cells_[kRows * kCols];
    uint8_t rowIndex_[kRows];  // logical row -> physical row
    RowSet dirty_ = kAllRows;  // physical rows
    std::vector<GlyphPlacement> placements_;
    uint8_t placementId_ = 0;
    uint32_t placementEpoch_ = 0;
};

// `ScreenText`: the characters alone, for copying text out of the screen. Valid while the
// screen lives.
class ScreenTextView {
  public:
    explicit ScreenTextView(const ScreenGrid& grid) : grid_(grid) {}
    // 1-based, inside the grid.
    uint8_t At(int col, int row) const { return grid_.At(col - 1, row - 1).Byte(); }
    std::string Row(int row) const;

  private:
    const ScreenGrid& grid_;
};

}  // namespace pelmora
