#include "terminal/text_layer.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

void BlockGlyphRasterizer::Rasterize(char32_t cp, uint8_t style, const GlyphPlacement& place,
                                     int cellW, int cellH, uint8_t* coverage) {
    std::memset(coverage, 0, size_t(cellW) * size_t(cellH));
    bool visible = cp > 0x20 && cp != 0xA0;
    for (int y = 0; y < cellH; ++y) {
        for (int x = 0; x < cellW; ++x) {
            int gx = x - place.offsetX, gy = y - place.offsetY;
            bool inBlock = visible && gx >= 1 && gy >= 1 && gx < cellW - 1 && gy < cellH - 1;
            bool underline = (style & kStyleUnderline) && y == cellH - 1;
            if (inBlock || underline) coverage[y * cellW + x] = 255;
        }
    }
}

void TextLayer::Configure(int cellW, int cellH, GlyphRasterizer* rasterizer) {
    cellW_ = std::max(cellW, 1);
    cellH_ = std::max(cellH, 1);
    rasterizer_ = rasterizer;
    if (bandW_ == cellW_ * kCols && bandH_ == cellH_ * kRows) {
        // The same geometry: the pixels stay. A cell showing black ground shows it in any
        // font; every other cell is taken as never painted, so the next paint repaints it
        // even where the new font gives the same glyph key.
        for (Shown& c : painted_)
            if (c.glyph != 0 || c.fg != kOpaque || c.bg != kOpaque) c = Shown{0, 0, 0};
    } else {
        bandW_ = cellW_ * kCols;
        bandH_ = cellH_ * kRows;
        bandStore_.Resize(bandW_, bandH_ + 1, kOpaque);  // a spare row to align the first
        // A row is 80 cells of 4-byte pixels, a multiple of 64 bytes: every row then starts on
        // a cache line, and a cell row never straddles two lines it need not.
        const size_t misaligned = reinterpret_cast<uintptr_t>(bandStore_.pixels.data()) % 64;
        bandFirst_ = misaligned ? (64 - misaligned) / sizeof(Pixel) : 0;
        for (int r = 0; r < kRows; ++r) shown_[r] = uint8_t(r);
        // Real pixels are opaque, so this marks every cell as never painted.
        for (Shown& c : painted_) c = Shown{0, 0, 0};
    }
    allMoved_ = true;
    // Each blend table is keyed by its colour pair and holds for any geometry or font.
    if (blends_.size() != kBlendSets) blends_.assign(kBlendSets, BlendSet{});
    noInk_.assign(size_t(cellW_) * size_t(cellH_), 0);
    ForgetGlyphs();
}

void TextLayer::ForgetGlyphs() {
    if (glyphSlots_.size() != kGlyphSlots) {
        glyphSlots_.assign(kGlyphSlots, GlyphSlot{});
    } else {
        // Every slot in use holds a key of the map, so emptying those slots empties them all;
        // a reset costs what was cached, not the whole table.
        for (const auto& [key, glyph] : glyphs_) glyphSlots_[SlotOf(key)] = GlyphSlot{};
    }
    glyphs_.clear();
    coverage_.clear();
}

void TextLayer::ForgetGlyphCells() {
    for (Shown& c : painted_)
        if (c.glyph & 0xFFFFu) c = Shown{0, 0, 0};
}

const TextLayer::Glyph& TextLayer::GlyphFor(uint32_t key, const ScreenGrid& grid) {
    GlyphSlot& slot = glyphSlots_[SlotOf(key)];
    if (slot.key != key) {
        slot.glyph = LoadGlyph(key, grid);
        slot.key = key;
    }
    return slot.glyph;
}

const TextLayer::Glyph& TextLayer::LoadGlyph(uint32_t key, const ScreenGrid& grid) {
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    size_t area = size_t(cellW_) * size_t(cellH_);
    Glyph g{true, 0, 0, uint32_t(coverage_.size())};
    coverage_.resize(coverage_.size() + area, 0);
    if (rasterizer_) {
        uint8_t* cov = coverage_.data() + g.offset;
        rasterizer_->Rasterize(char16_t(key & 0xFFFF), uint8_t(key >> 16),
                               grid.Placement(key >> 24), cellW_, cellH_, cov);
        for (int y = 0; y < cellH_; ++y) {
            const uint8_t* row = cov + size_t(y) * size_t(cellW_);
            if (std::all_of(row, row + cellW_, [](uint8_t a) { return a == 0; })) continue;
            if (g.blank) g.inkTop = uint8_t(y);
            g.inkEnd = uint8_t(y + 1);
            g.blank = false;
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

const Pixel* TextLayer::BlendFor(Pixel fg, Pixel bg) {
    uint32_t h = (fg * 0x9E3779B1u) ^ (bg * 0x85EBCA77u);
    BlendSet& set = blends_[(h >> 24) & (kBlendSets - 1)];
    for (uint8_t i = 0; i < 2; ++i) {
        if (set.way[i].fg == fg && set.way[i].bg == bg) {
            set.last = i;
            return set.way[i].px;
        }
    }
    set.last ^= 1;
    BlendTable& t = set.way[set.last];
    t.fg = fg;
    t.bg = bg;
    for (unsigned a = 0; a < 256; ++a) t.px[a] = BlendPixel(fg, bg, a);
    return t.px;
}

inline bool TextLayer::Prepare(int physRow, int col, const ScreenCell& c, const ScreenGrid& grid,
                               Cell8Job& job, uint32_t& covAt) {
    Shown& shown = painted_[physRow * kCols + col];
    if (shown.Is(c)) return false;
    shown = Shown{c.glyph, c.fg, c.bg};
    const int h = cellH_;
    job.out = BandRow(physRow * h) + col * cellW_;
    job.fg = c.fg;
    job.bg = c.bg;
    const bool groundOnly = (c.glyph & 0xFFFFu) == 0 || c.fg == c.bg;
    const Glyph* g = groundOnly ? nullptr : &GlyphFor(c.glyph, grid);
    // Rows without coverage are ground alone.
    const bool ink = g && !g->blank;
    job.inkTop = ink ? g->inkTop : h;
    job.inkEnd = ink ? g->inkEnd : h;
    covAt = ink ? g->offset : kNoInk;
    if (cellW_ == 8 && (c.bg & kOpaque) == kOpaque) {
        // Over an opaque ground, coverage 0 blends to the ground itself: every cell then takes
        // the same path through all its rows, with nothing for branches to guess.
        job.inkTop = 0;
        job.inkEnd = h;
    }
    return true;
}

void TextLayer::PaintNow(const Cell8Job& job) {
    const int w = cellW_, h = cellH_;
    const size_t stride = size_t(bandW_);
    const Pixel* table = job.inkTop < job.inkEnd ? BlendFor(job.fg, job.bg) : nullptr;
    Pixel* out = job.out;
    for (int y = 0; y < h; ++y, out += stride) {
        if (y < job.inkTop || y >= job.inkEnd) {
            std::fill_n(out, w, job.bg);
            continue;
        }
        const uint8_t* row = job.cov + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) out[x] = table[row[x]];
    }
}

RowSet TextLayer::Paint(ScreenGrid& grid) {
    if (grid.PlacementEpoch() != placementEpoch_) {
        // The grid handed out its placement ids anew: keys cached or painted under the old
        // ones mean other placements now.
        if (placementEpoch_ != ~0u) ForgetGlyphCells();
        ForgetGlyphs();
        placementEpoch_ = grid.PlacementEpoch();
    }
    const size_t stride = size_t(bandW_);
    RowSet written = grid.TakeDirtyPhys(), repainted = 0;
    while (written) {
        const int p = __builtin_ctz(written);
        written &= written - 1;
        const ScreenCell* cells = grid.PhysRow(p);
        // The row's changed cells are gathered first and painted in one go: their glyph
        // lookups overlap, and the painting runs without a call or a guess between cells.
        size_t n = 0;
        for (int c = 0; c < kCols; ++c)
            if (Prepare(p, c, cells[c], grid, jobs_[n], covAt_[n])) ++n;
        if (n == 0) continue;
        repainted |= RowSet(1) << p;
        // Coverage goes by offset until then: a glyph loaded for a later cell may move it.
        for (size_t i = 0; i < n; ++i)
            jobs_[i].cov = covAt_[i] == kNoInk ? noInk_.data() : coverage_.data() + covAt_[i];
        if (cellW_ == 8)  // the usual cell: a fixed width lets each row go whole
            rowBlender_.Cells8(jobs_, n, stride, cellH_);
        else
            for (size_t i = 0; i < n; ++i) PaintNow(jobs_[i]);
    }
    RowSet changed = allMoved_ ? kAllRows : 0;
    allMoved_ = false;
    for (int r = 0; r < kRows; ++r) {
        const int p = grid.Phys(r);
        if (shown_[r] != p || ((repainted >> p) & 1)) changed |= RowSet(1) << r;
        shown_[r] = uint8_t(p);
    }
    return changed;
}

RowSet TextLayer::Pending(const ScreenGrid& grid) const {
    if (allMoved_) return kAllRows;
    const RowSet written = grid.DirtyPhys();
    RowSet pending = 0;
    for (int r = 0; r < kRows; ++r) {
        const int p = grid.Phys(r);
        if (shown_[r] != p || ((written >> p) & 1)) pending |= RowSet(1) << r;
    }
    return pending;
}

}  // namespace pelmora
