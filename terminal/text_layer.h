// The character area's pixels: the renderer of the screen's grid. Each paint looks at the rows
// the grid marks as written and repaints the cells whose pixels do not show what the cell does,
// with the colours the cell was written with. Pixel bands follow the grid's physical rows, so a
// scroll of whole rows repaints only the vacated row.
#pragma once

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/bitmap.h"
#include "terminal/cell_blend.h"
#include "terminal/screen_grid.h"

namespace pelmora {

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
    // New geometry or font: black layer, glyph cache dropped. At the geometry it already has,
    // the pixels stay, and the next paint repaints only the cells that do not show black ground.
    void Configure(int cellW, int cellH, GlyphRasterizer* rasterizer);

    // Repaints the grid's written rows where the pixels differ from the cells, and takes the
    // grid's damage. Returns the rows whose pixels changed since the last paint: those repainted
    // and those the row index moved.
    RowSet Paint(ScreenGrid& grid);
    // The rows the next Paint may change.
    RowSet Pending(const ScreenGrid& grid) const;

    int CellWidth() const { return cellW_; }
    int CellHeight() const { return cellH_; }
    int Width() const { return cellW_ * kCols; }
    int Height() const { return cellH_ * kRows; }
    // The rows as last painted.
    const Pixel* PixelRow(int y) const { return BandRow(shown_[y / cellH_] * cellH_ + y % cellH_); }
    Pixel PixelAt(int x, int y) const { return PixelRow(y)[x]; }

  private:
    // What a cell's pixels show: its glyph key and colours as ScreenCell holds them.
    struct Shown {
        uint32_t glyph;
        Pixel fg;
        Pixel bg;
        bool Is(const ScreenCell& c) const { return glyph == c.glyph && fg == c.fg && bg == c.bg; }
    };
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

    // Records what the cell's pixels will show; false when they show it already.
    bool Prepare(int physRow, int col, const ScreenCell& c, const ScreenGrid& grid, Cell8Job& job,
                 uint32_t& covAt);
    void PaintNow(const Cell8Job& job);  // any width, by blend table
    const Pixel* BlendFor(Pixel fg, Pixel bg);
    const Glyph& GlyphFor(uint32_t key, const ScreenGrid& grid);
    const Glyph& LoadGlyph(uint32_t key, const ScreenGrid& grid);
    void ForgetGlyphs();
    // Cells showing a glyph are taken as never painted; ground alone looks the same in any font.
    void ForgetGlyphCells();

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
    uint8_t shown_[kRows] = {};          // the grid's row index at the last paint
    bool allMoved_ = true;               // every row to be reported by the next paint
    Shown painted_[kRows * kCols] = {};  // what the pixels of each physical cell show now
    uint32_t placementEpoch_ = ~0u;      // the grid's, when the glyph cache was filled
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::vector<GlyphSlot> glyphSlots_;
    std::vector<uint8_t> coverage_;
    std::vector<uint8_t> noInk_;    // the coverage of a cell without a glyph
    std::vector<BlendSet> blends_;  // for cells of other widths than 8
    RowBlender rowBlender_;
    // The changed cells of the row being painted, with where their coverage lies.
    Cell8Job jobs_[kCols] = {};
    uint32_t covAt_[kCols] = {};
    static constexpr uint32_t kNoInk = ~0u;
};

}  // namespace pelmora
