// The character area's pixels. Every paint is recorded at the moment it happens, with the
// colours resolved then, and rasterised into the bitmap before anyone looks at it (Flush).
// The pixels are exactly those of painting at once; a flood of text costs a record write per
// byte instead of a glyph blit. Full-width scrolls rotate whole pixel bands instead of copying.
#pragma once

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/bitmap.h"
#include "terminal/cell_blend.h"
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

// Turns one code point into coverage (0..255) over a cell, clipped to the cell.
class GlyphRasterizer {
  public:
    virtual ~GlyphRasterizer() = default;
    virtual void Rasterize(char32_t cp, uint8_t style, const GlyphPlacement& place, int cellW,
                           int cellH, uint8_t* coverage) = 0;
};

// A font-free rasterizer for tests and tools without a font: a solid block one pixel inside
// the cell for every visible code point, the bottom row for underline.
class BlockGlyphRasterizer final : public GlyphRasterizer {
  public:
    void Rasterize(char32_t cp, uint8_t style, const GlyphPlacement& place, int cellW, int cellH,
                   uint8_t* coverage) override;
};

class TextLayer {
  public:
    // New geometry or font: black layer once flushed, glyph cache dropped. At the geometry it
    // already has, the flush repaints only the cells that do not show black ground already.
    void Configure(int cellW, int cellH, GlyphRasterizer* rasterizer);
    // Glyph placement applies to cells painted from now on.
    void SetPlacement(const GlyphPlacement& place);

    // All coordinates 0-based and already inside the grid; ranges inclusive.
    void PaintCell(int col, int row, char16_t cp, uint8_t style, Pixel fg, Pixel bg) {
        cells_[phys_[row] * kCols + col] = Cell{fg, bg, GlyphKey(cp, style, placementId_)};
        MarkDirty(phys_[row], col);
    }
    // PaintCell on cells col..col+n-1 of one row in turn, glyphMap[text[i]] in the i-th.
    void PaintRun(int col, int row, const uint8_t* text, int n, const char16_t* glyphMap,
                  uint8_t style, Pixel fg, Pixel bg) {
        const int at = phys_[row] * kCols + col;
        const uint32_t keyBits = GlyphKey(0, style, placementId_);
        for (int i = 0; i < n; ++i) cells_[at + i] = Cell{fg, bg, glyphMap[text[i]] | keyBits};
        std::memset(&dirty_[at], 1, size_t(n));
        rowDirty_[phys_[row]] = 1;
        anyDirty_ = true;
    }
    void FillCells(int c1, int r1, int c2, int r2, Pixel bg);
    // dir +1 moves rows r1+1..r2 up onto r1..r2-1 and fills r2; -1 the other way.
    void ScrollRows(int c1, int r1, int c2, int r2, int dir, Pixel bg);
    // dir +1 moves cells c1..c2-1 right onto c1+1..c2 and fills c1; -1 the other way.
    void ShiftCells(int c1, int c2, int row, int dir, Pixel bg);

    void Flush();
    bool NeedsFlush() const { return anyDirty_; }

    int CellWidth() const { return cellW_; }
    int CellHeight() const { return cellH_; }
    int Width() const { return cellW_ * kCols; }
    int Height() const { return cellH_ * kRows; }
    // Valid after Flush().
    const Pixel* PixelRow(int y) const { return BandRow(phys_[y / cellH_] * cellH_ + y % cellH_); }
    Pixel PixelAt(int x, int y) const { return PixelRow(y)[x]; }

  private:
    struct Cell {
        Pixel fg;
        Pixel bg;
        uint32_t glyph;  // GlyphKey; code point 0: ground only
    };
    static uint32_t GlyphKey(char16_t cp, uint8_t style, uint8_t placement) {
        return uint32_t(cp) | (uint32_t(style) << 16) | (uint32_t(placement) << 24);
    }
    struct Glyph {
        bool blank;
        uint8_t inkTop;  // rows inkTop..inkEnd-1 hold all the coverage; the rest are ground
        uint8_t inkEnd;
        uint32_t offset;  // into coverage_
    };
    // In front of the glyph map: the glyph last found for each hash of the key.
    struct GlyphSlot {
        uint32_t key = kNoGlyph;
        Glyph glyph{};
    };
    static constexpr uint32_t kNoGlyph = ~0u;  // style bits never reach 0xFF
    static constexpr size_t kGlyphSlots = 1024;
    static size_t SlotOf(uint32_t key) { return (key * 0x9E3779B1u) >> 22; }
    // Coverage 0..255 -> pixel, for one text and ground colour pair.
    struct BlendTable {
        Pixel fg = 0;
        Pixel bg = 0;
        Pixel px[256];
    };
    // Two tables per set, the one not used last replaced: the pairs of a colourful screen (up
    // to 16 text colours on 8 grounds, and reversed) then rarely push each other out.
    struct BlendSet {
        BlendTable way[2];
        uint8_t last = 0;
    };
    static constexpr size_t kBlendSets = 256;

    void MarkDirty(int physRow, int col) {
        dirty_[physRow * kCols + col] = 1;
        rowDirty_[physRow] = 1;
        anyDirty_ = true;
    }
    // Records what the cell's pixels will show; false when they show it already.
    bool Prepare(int physRow, int col, const Cell& c, Cell8Job& job, uint32_t& covAt);
    void PaintNow(const Cell8Job& job);  // any width, by blend table
    const Pixel* BlendFor(Pixel fg, Pixel bg);
    static bool SameCell(const Cell& a, const Cell& b) {
        return a.fg == b.fg && a.bg == b.bg && a.glyph == b.glyph;
    }
    const Glyph& GlyphFor(uint32_t key);
    const Glyph& LoadGlyph(uint32_t key);
    void ForgetGlyphs();

    int cellW_ = 8;
    int cellH_ = 16;
    GlyphRasterizer* rasterizer_ = nullptr;
    // kRows bands of cellH_ pixel rows, in physical order, from the first 64-byte boundary of
    // the store on. A copy of a layer keeps the offset of the store it was copied from, so its
    // rows may start elsewhere: painting checks alignment where it relies on it.
    Bitmap bandStore_;
    size_t bandFirst_ = 0;
    int bandW_ = 0;
    int bandH_ = 0;
    Pixel* BandRow(int y) {
        return bandStore_.pixels.data() + bandFirst_ + size_t(y) * size_t(bandW_);
    }
    const Pixel* BandRow(int y) const {
        return bandStore_.pixels.data() + bandFirst_ + size_t(y) * size_t(bandW_);
    }
    int phys_[kRows] = {};  // logical row -> physical band
    Cell cells_[kRows * kCols] = {};
    Cell painted_[kRows * kCols] = {};  // what the pixels of each cell show now
    uint8_t dirty_[kRows * kCols] = {};
    uint8_t rowDirty_[kRows] = {};
    bool anyDirty_ = false;

    // Placements in use by cells not yet flushed; a change of placement gets a new id.
    std::vector<GlyphPlacement> placements_;
    uint8_t placementId_ = 0;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::vector<GlyphSlot> glyphSlots_;
    std::vector<uint8_t> coverage_;
    std::vector<uint8_t> noInk_;    // the coverage of a cell without a glyph
    std::vector<BlendSet> blends_;  // for cells of other widths than 8
    RowBlender rowBlender_;
    // The changed cells of the row being flushed, with where their coverage lies.
    Cell8Job jobs_[kCols] = {};
    uint32_t covAt_[kCols] = {};
    static constexpr uint32_t kNoInk = ~0u;
};

}  // namespace pelmora
