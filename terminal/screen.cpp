/*
 * Applies received characters and screen commands to the cell grid and keeps the cursor in step.
 * Callers' 1-based coordinates are brought into range here and handed to the grid 0-based.
 * Printable runs are written as blocks by PutPrintable; bytes that wrap, shift, get logged or are
 * controls go through PutCharAnyway. A cell takes its colours when it is written, so a change of
 * attributes or palette shows only in later writes.
 */
#include "terminal/screen.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

namespace {
int ClampInt(int64_t v, int lo, int hi) {
    return int(std::clamp<int64_t>(v, lo, hi));
}
inline ColourValue Complement(ColourValue c) {
    return 0xFFFFFFu - (c & 0xFFFFFFu);
}
}  // namespace

void Screen::Init(int cellW, int cellH, GlyphRasterizer* rasterizer) {
    CellWidth = std::max(cellW, 1);
    CellHeight = std::max(cellH, 1);
    layer_.Configure(CellWidth, CellHeight, rasterizer);
    grid_.RestartPlacements();
    ApplyGlyphPlacement();
    grid_.Fill(0, 0, kCols - 1, kRows - 1, Blank());
    CursorCol = 1;
    CursorRow = 1;
    CursorMoved = true;
}

void Screen::ApplyGlyphPlacement() {
    grid_.SetPlacement(GlyphPlacement{Tuning.GlyphOffsetX, Tuning.GlyphOffsetY, Tuning.GlyphCentreX,
                                      Tuning.GlyphCentreY});
}

// Complementing twice restores the colour, so a repeated call with the same setting must stop
// here: black would become 0xFFFFFF and then 0 again.
void Screen::SetSwapBW(bool on) {
    if (on == SwapBW) return;
    SwapBW = on;
    Palette[0] = Complement(Palette[0]);
    Palette[15] = Complement(Palette[15]);
}

void Screen::SetSlashedZero(bool on) {
    Tuning.SlashedZero = on;
    GlyphMap['0'] = on ? kSlashedZeroGlyph : u'0';
}

void Screen::DrawCell(int64_t col, int64_t row, uint8_t ch) {
    // Tested at 64 bits, because narrowing first could bring a far-off column back into range.
    bool inside = col >= 1 && col <= kCols && row >= 1 && row <= kRows;
    if (inside) DrawInGrid(int(col), int(row), ch);  // outside the grid is outside the layer
}

void Screen::MoveCursor(int64_t col, int64_t row) {
    // -1 leaves a coordinate alone, even a pending wrap at column 81; any other value is clamped,
    // so 0 becomes 1.
    if (col != -1) CursorCol = ClampInt(col, 1, kCols);
    if (row != -1) CursorRow = ClampInt(row, 1, kRows);
    CursorMoved = true;
}

void Screen::ClearArea(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    // Ordered first, then clamped: columns 200 to 70 become 70 to 80.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    int c1 = ClampInt(x1, 1, kCols), c2 = ClampInt(x2, 1, kCols);
    int r1 = ClampInt(y1, 1, kRows), r2 = ClampInt(y2, 1, kRows);
    grid_.Fill(c1 - 1, r1 - 1, c2 - 1, r2 - 1, Blank());
}

void Screen::ScrollArea(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int dir) {
    if (dir != 1 && dir != -1) {
        if (dialogs_)
            dialogs_->ShowMessage("\r      invalid area scroll value (+1,-1 required)      \r");
        return;
    }
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    int c1 = ClampInt(x1, 1, kCols), c2 = ClampInt(x2, 1, kCols);
    int r1 = ClampInt(y1, 1, kRows), r2 = ClampInt(y2, 1, kRows);
    grid_.ScrollRows(c1 - 1, r1 - 1, c2 - 1, r2 - 1, dir, Blank());
}

void Screen::ScrollLine(int64_t x1, int64_t x2, int64_t row, int dir) {
    if (dir != 1 && dir != -1) {
        if (dialogs_)
            dialogs_->ShowMessage("\r      invalid line scroll value (+1,-1 required)      \r");
        return;
    }
    if (x1 > x2) std::swap(x1, x2);
    int c1 = ClampInt(x1, 1, kCols), c2 = ClampInt(x2, 1, kCols);
    int r = ClampInt(row, 1, kRows);
    grid_.ShiftCells(c1 - 1, c2 - 1, r - 1, dir, Blank());
}

// Scrolls only when the cursor steps off the region's last row: with ScrollBottom 20, row 20
// becomes 21, the region scrolls and the cursor returns to 20. Below the region it just moves down
// until kRows stops it.
void Screen::LineFeed() {
    ++CursorRow;
    if (CursorRow == ScrollBottom + 1) {
        ScrollArea(1, ScrollTop, kCols, ScrollBottom, +1);
        CursorRow = ScrollBottom;
    }
    if (CursorRow > kRows) CursorRow = kRows;
}

// A full row leaves the cursor at column 81, and only the next drawn character or tab moves it
// down. A CR and LF after 80 characters therefore give one new line, not two.
void Screen::Wrap() {
    if (CursorCol > kCols) {
        CursorCol = 1;
        LineFeed();
    }
}

void Screen::PutCharAnyway(uint8_t ch) {
    LastOutChar = ch;
    const int oldCol = CursorCol, oldRow = CursorRow;
    bool loggable = false;
    if (ch >= 0x20) {
        Wrap();
        // In the last column there is nothing to the right to keep, so the character just
        // overwrites.
        if (InsertMode && CursorCol < kCols) ScrollLine(CursorCol, kCols, CursorRow, +1);
        DrawInGrid(CursorCol, CursorRow, ch);
        ++CursorCol;
        loggable = ch < 0x7F;
    } else {
        switch (ch) {
            case 0x07: {
                uint8_t n = BellPending.load(std::memory_order_relaxed);
                // A failed exchange reloads n, so the limit of 16 is tested again before each
                // retry.
                while (n < 16 && !BellPending.compare_exchange_weak(n, uint8_t(n + 1))) {
                }
                break;
            }
            case 0x08:
                if (CursorCol != 1) --CursorCol;
                break;
            case 0x09:
                Wrap();
                // Blanks at least one cell, up to the next stop: from column 1 it clears 1 to 8
                // and ends at 9; from 80 it ends at 81, a pending wrap.
                do {
                    DrawCell(CursorCol, CursorRow, ' ');
                    ++CursorCol;
                } while ((CursorCol - 1) % 8 != 0);
                loggable = true;
                break;
            case 0x0A:
                LineFeed();
                loggable = true;
                break;
            case 0x0B:
            case 0x0C: LineFeed(); break;
            case 0x0D:
                CursorCol = 1;
                loggable = true;
                break;
            default: break;  // other controls, ESC and DLE among them: nothing
        }
    }
    if (CursorCol != oldCol || CursorRow != oldRow) CursorMoved = true;
    if (loggable && Logging) LogChar(ch);
}

const uint8_t* Screen::PutPrintable(const uint8_t* p, const uint8_t* end) {
    auto printable = [](uint8_t ch) { return ch >= 0x20 && ch < 0x7F; };
    while (p < end && printable(*p)) {
        if (CursorCol > kCols || InsertMode || Logging) {
            PutCharAnyway(*p++);  // a wrap, a shift or a log entry
            continue;
        }
        // The rest of the run that fits on the row, as PutChar's own fast path would draw it.
        const int col = CursorCol, row = CursorRow;
        // At least one cell, since column 81 was handled above: at column 75 there is room for 6.
        const uint8_t* stop = p + std::min<ptrdiff_t>(kCols + 1 - col, end - p);
        const uint8_t* q = p + 1;
        while (q < stop && printable(*q)) ++q;
        const int n = int(q - p);
        // Cells are stored by physical row, so scrolled rows need this lookup, and the dirty bit
        // below is physical too.
        const int phys = grid_.rowIndex_[row - 1];
        ScreenCell* cells = &grid_.cells_[phys * kCols + col - 1];
        const uint32_t content = ContentBits();
        if (!RxOverload) {
            Pixel text, ground;
            ResolveColours(text, ground);
            const uint32_t keyBits = GlyphKeyBits();
            for (int i = 0; i < n; ++i)
                cells[i] = ScreenCell{keyBits | GlyphMap[p[i]], text, ground, p[i] | content};
            grid_.dirty_ |= RowSet(1) << phys;
        } else {
            // The text stays current while the glyph, the colours and the dirty bit are left as
            // they were.
            for (int i = 0; i < n; ++i) cells[i].content = p[i] | content;  // painting skipped
        }
        CursorCol = col + n;
        LastOutChar = q[-1];
        CursorMoved = true;
        p = q;
    }
    return p;
}

void Screen::LogChar(uint8_t ch) {
    // A carriage return asks for a flush, so finished lines reach the disk. After a failed append,
    // logging stops for good here and the sink is closed.
    if (Log && Log->Append(ch, ch == 0x0D)) return;
    Logging = false;
    if (Log) Log->Close();
}

void Screen::WriteText(std::string_view s) {
    for (char c : s) PutChar(uint8_t(c));
}

void Screen::ResetScreen(ResetKind kind) {
    if (kind == ResetKind::Full) {
        // Must precede ClearArea, whose blanks take the attributes in force; ClearAndHome clears
        // in the current background instead.
        Attributes = DefaultAttributes();
        CursorEnabled = true;
        InsertMode = false;
        ScrollTop = 1;
        ScrollBottom = kRows;
    }
    ClearArea(1, 1, kCols, kRows);
    MoveCursor(1, 1);
}

}  // namespace pelmora
