/*
 * Holds the screen's cells and changes them by filling, scrolling or shifting spans. Callers name
 * logical rows; Row turns them into physical ones through rowIndex_, and changed physical rows are
 * collected in dirty_ for the text layer. The top byte of a cell's glyph key is a placement id, so
 * the placement list and the cells have to be renumbered together.
 */
#include "terminal/screen_grid.h"

#include <cstring>

namespace pelmora {

ScreenGrid::ScreenGrid() : placements_(1) {
    const ScreenCell blank{0, kOpaque, kOpaque, ' ' | AttributeBits(7, 0, 0, false, false)};
    for (ScreenCell& c : cells_) c = blank;
    for (int r = 0; r < kRows; ++r) rowIndex_[r] = uint8_t(r);
}

void ScreenGrid::Fill(int c1, int r1, int c2, int r2, const ScreenCell& blank) {
    for (int r = r1; r <= r2; ++r) {
        ScreenCell* row = Row(r);
        for (int c = c1; c <= c2; ++c) row[c] = blank;
        MarkRow(r);
    }
}

void ScreenGrid::ScrollRows(int c1, int r1, int c2, int r2, int dir, const ScreenCell& blank) {
    if (c1 == 0 && c2 == kCols - 1) {
        // Whole rows: the index turns and the row that falls out comes back as the vacated one.
        const size_t n = size_t(r2 - r1);
        if (dir > 0) {
            // Index entries are one byte each, so n counts entries and bytes alike. With r1 = 0
            // and r2 = 3, the index 0,1,2,3 becomes 1,2,3,0, and only physical row 0 is cleared
            // and marked.
            const uint8_t vacated = rowIndex_[r1];
            std::memmove(&rowIndex_[r1], &rowIndex_[r1 + 1], n);
            rowIndex_[r2] = vacated;
            Fill(0, r2, kCols - 1, r2, blank);
        } else {
            const uint8_t vacated = rowIndex_[r2];
            std::memmove(&rowIndex_[r1 + 1], &rowIndex_[r1], n);
            rowIndex_[r1] = vacated;
            Fill(0, r1, kCols - 1, r1, blank);
        }
        return;
    }
    const size_t bytes = size_t(c2 - c1 + 1) * sizeof(ScreenCell);
    if (dir > 0) {
        // Going from the top down reads each source row before it is overwritten. Two logical rows
        // never share a physical one, so memcpy is enough.
        for (int r = r1; r < r2; ++r) {
            std::memcpy(Row(r) + c1, Row(r + 1) + c1, bytes);
            MarkRow(r);
        }
        Fill(c1, r2, c2, r2, blank);
    } else {
        for (int r = r2; r > r1; --r) {
            std::memcpy(Row(r) + c1, Row(r - 1) + c1, bytes);
            MarkRow(r);
        }
        Fill(c1, r1, c2, r1, blank);
    }
}

void ScreenGrid::ShiftCells(int c1, int c2, int row, int dir, const ScreenCell& blank) {
    ScreenCell* line = Row(row);
    const size_t bytes = size_t(c2 - c1) * sizeof(ScreenCell);
    if (dir > 0) {
        std::memmove(&line[c1 + 1], &line[c1], bytes);
        line[c1] = blank;
    } else {
        std::memmove(&line[c1], &line[c1 + 1], bytes);
        line[c2] = blank;
    }
    MarkRow(row);
}

void ScreenGrid::SetPlacement(const GlyphPlacement& place) {
    // Only the current placement is compared, so going from A to B and back to A uses a third id.
    if (placements_[placementId_] == place) return;
    // Cells already written keep the placement they were written with.
    if (placements_.size() >= kMaxPlacements) {
        // Every id is taken: all cells take the current placement and the ids start again.
        RestartPlacements();
    }
    placements_.push_back(place);
    placementId_ = uint8_t(placements_.size() - 1);
}

void ScreenGrid::RestartPlacements() {
    if (placements_.size() == 1) return;
    placements_.assign(1, placements_[placementId_]);
    placementId_ = 0;
    // Clears the id byte and keeps code point and style.
    for (ScreenCell& c : cells_) c.glyph &= 0x00FFFFFFu;
    ++placementEpoch_;
    dirty_ = kAllRows;
}

std::string ScreenTextView::Row(int row) const {
    std::string text(size_t(kCols), ' ');
    const ScreenCell* cells = grid_.PhysRow(grid_.Phys(row - 1));
    for (int c = 0; c < kCols; ++c) text[size_t(c)] = char(cells[c].Byte());
    return text;
}

}  // namespace pelmora
