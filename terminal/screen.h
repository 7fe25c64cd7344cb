// The character screen: its state and the only operations that change it.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bitmap.h"
#include "core/cell_tuning.h"
#include "core/host.h"
#include "core/palette.h"
#include "terminal/glyph_map.h"
#include "terminal/screen_grid.h"
#include "terminal/text_layer.h"

namespace pelmora {

// The open log file, as character output sees it.
class LogSink {
  public:
    virtual ~LogSink() = default;
    // Appends one byte; flushes to disk when asked. False on any failure.
    virtual bool Append(uint8_t ch, bool flush) = 0;
    // Flush and close, errors ignored.
    virtual void Close() = 0;
};

// What each character is drawn with: what SGR changes and the saved cursor keeps, as one value.
struct CharAttributes {
    int ForeColour = 7;     // 0..7
    int BackColour = 0;     // 0..7
    uint8_t FontStyle = 0;  // FontStyleBits
    bool DimAttr = false;
    bool ReverseAttr = false;
    bool operator==(const CharAttributes&) const = default;
};

// What ResetScreen resets: the whole screen state (the reset command), or only the picture,
// clearing the screen and homing the cursor (a font change).
enum class ResetKind { Full, ClearAndHome };

class Screen {
  public:
    // The dialogs show the messages of rejected scroll values; none: they are dropped.
    explicit Screen(Dialogs* dialogs = nullptr) : dialogs_(dialogs) {}

    // Start-up: cell size measured from the font, black layer, spaces, cursor home.
    void Init(int cellW, int cellH, GlyphRasterizer* rasterizer);

    void DrawCell(int64_t col, int64_t row, uint8_t ch);
    void MoveCursor(int64_t col, int64_t row);
    void ClearArea(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
    void ScrollArea(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int dir);
    void ScrollLine(int64_t x1, int64_t x2, int64_t row, int dir);
    void PutChar(uint8_t ch) {
        // Most bytes are printable and land inside the line: no wrap, shift or log to do.
        if (ch >= 0x20 && ch < 0x7F && CursorCol <= kCols && !InsertMode && !Logging) {
            LastOutChar = ch;
            DrawInGrid(CursorCol, CursorRow, ch, ch);
            ++CursorCol;
            CursorMoved = true;
            return;
        }
        PutCharAnyway(ch);
    }
    // PutChar on each byte from p on while they are printable (0x20..0x7E); returns the first
    // byte it left. Within a row the checks and the colours are done once for the whole run.
    const uint8_t* PutPrintable(const uint8_t* p, const uint8_t* end);
    void WriteText(std::string_view s);
    void ResetScreen(ResetKind kind);

    // Colours the next cell is drawn with, from the current attributes.
    void ResolveColours(Pixel& text, Pixel& ground) const {
        const CharAttributes& a = Attributes;
        int foreOffset = 8, backOffset = 0;
        if (DimMode == 0)
            foreOffset = a.DimAttr ? 0 : 8;
        else if (DimMode != 1)
            backOffset = a.BackColour != 0 ? 8 : 0;
        Pixel fore = colours_.Get(Palette, (a.ForeColour | foreOffset) & 15);
        Pixel back = colours_.Get(Palette, (a.BackColour | backOffset) & 15);
        // Reverse exchanges the two, without a branch: it comes and goes every few cells.
        Pixel swap = (fore ^ back) & (0u - Pixel(a.ReverseAttr));
        text = fore ^ swap;
        ground = back ^ swap;
    }
    Pixel ClearColour() const { return PixelFromColour(Palette[Attributes.BackColour & 15]); }
    // The attributes in force, as a cell keeps them.
    uint32_t ContentBits() const {
        const CharAttributes& a = Attributes;
        return AttributeBits(a.ForeColour, a.BackColour, a.FontStyle, a.DimAttr, a.ReverseAttr);
    }
    // Complements entries 0 and 15 when the setting changes.
    void SetSwapBW(bool on);
    void SetSlashedZero(bool on);
    // Offsets and centring apply to cells drawn from now on.
    void ApplyGlyphPlacement();

    // The grid, its characters, and one row of them (1-based).
    const ScreenGrid& Grid() const { return grid_; }
    ScreenTextView ScreenText() const { return ScreenTextView(grid_); }
    std::string TextRow(int row) const { return ScreenText().Row(row); }

    // The text layer paints what the grid's cells show; the rows whose pixels changed.
    RowSet PaintText() { return layer_.Paint(grid_); }
    // The rows whose pixels the next PaintText may change.
    RowSet PendingRows() const { return layer_.Pending(grid_); }
    TextLayer& Layer() { return layer_; }
    const TextLayer& Layer() const { return layer_; }

    // Cursor and region (1-based).
    int CursorCol = 1;  // 81: wrap pending
    int CursorRow = 1;
    bool CursorMoved = false;
    bool CursorEnabled = true;
    int ScrollTop = 1;
    int ScrollBottom = kRows;

    // Current attributes, and the ones a reset or SGR 0 returns to.
    CharAttributes Attributes;
    int DefaultFore = 7;
    static constexpr int DefaultBack = 0;
    CharAttributes DefaultAttributes() const { return {DefaultFore, DefaultBack}; }
    bool InsertMode = false;

    // Colours and cell geometry.
    std::array<ColourValue, 16> Palette = kDefaultPalette;
    bool SwapBW = false;
    int DimMode = 0;
    int CellWidth = 8;
    int CellHeight = 16;
    CellTuning Tuning;  // its SlashedZero is what GlyphMap shows (SetSlashedZero)
    GlyphTable GlyphMap = DefaultGlyphMap();

    bool RxOverload = false;
    uint8_t LastOutChar = 0;
    std::atomic<uint8_t> BellPending{0};

    // Logging: `Logging` is true while the sink holds an open file.
    bool Logging = false;
    LogSink* Log = nullptr;

  private:
    // Palette entries as pixels, converted again only when an entry changes. Each pixel is
    // always its source's, from the start on, so the source alone says whether it is current.
    struct PalettePixels {
        Pixel Get(const std::array<ColourValue, 16>& pal, int i) const {
            if (source[i] != pal[i]) {
                source[i] = pal[i];
                pixel[i] = PixelFromColour(pal[i]);
            }
            return pixel[i];
        }
        mutable ColourValue source[16] = {};
        mutable Pixel pixel[16] = {
            PixelFromColour(0), PixelFromColour(0), PixelFromColour(0), PixelFromColour(0),
            PixelFromColour(0), PixelFromColour(0), PixelFromColour(0), PixelFromColour(0),
            PixelFromColour(0), PixelFromColour(0), PixelFromColour(0), PixelFromColour(0),
            PixelFromColour(0), PixelFromColour(0), PixelFromColour(0), PixelFromColour(0)};
    };
    // A printable character into a cell known to be inside the grid.
    void DrawInGrid(int col, int row, uint8_t ch) {
        DrawInGrid(col, row, ch, (ch >= 0x20 && ch <= 0x7E) ? ch : '?');
    }
    // `stored` is what ScreenText keeps for ch. While overloaded the cell keeps what it shows,
    // so its pixels stay as they are until it is next written.
    void DrawInGrid(int col, int row, uint8_t ch, uint8_t stored) {
        const int p = grid_.rowIndex_[row - 1];
        ScreenCell& cell = grid_.cells_[p * kCols + col - 1];
        const uint32_t content = stored | ContentBits();
        if (RxOverload) {
            cell.content = content;
            return;
        }
        Pixel text, ground;
        ResolveColours(text, ground);
        cell = ScreenCell{GlyphKeyBits() | GlyphMap[ch], text, ground, content};
        grid_.dirty_ |= RowSet(1) << p;
    }
    uint32_t GlyphKeyBits() const {
        return uint32_t(Attributes.FontStyle) << 16 | grid_.PlacementBits();
    }
    // What clearing and scrolling leave in a cell.
    ScreenCell Blank() const {
        const Pixel ground = ClearColour();
        return ScreenCell{0, ground, ground, ' ' | ContentBits()};
    }

    void PutCharAnyway(uint8_t ch);
    void LineFeed();
    void Wrap();
    void LogChar(uint8_t ch);

    Dialogs* dialogs_;
    ScreenGrid grid_;
    TextLayer layer_;  // the grid's renderer
    PalettePixels colours_;
};

}  // namespace pelmora
