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
    GlyphPlacement keep = placements_.empty() ? GlyphPlacement{} : placements_[placementId_];
    placements_.assign(1, keep);
    placementId_ = 0;
    for (Cell& c : cells_) c = Cell{kOpaque, kOpaque, 0};
    if (bandW_ == cellW_ * kCols && bandH_ == cellH_ * kRows) {
        // The same geometry: the pixels stay. A cell showing black ground shows it in any
        // font; every other cell is taken as never painted, so the next flush repaints it
        // even where the new font gives the same glyph key.
        for (Cell& c : painted_)
            if (c.glyph != 0 || c.fg != kOpaque || c.bg != kOpaque) c = Cell{0, 0, 0};
        std::memset(dirty_, 1, sizeof dirty_);
        std::memset(rowDirty_, 1, sizeof rowDirty_);
        anyDirty_ = true;
    } else {
        bandW_ = cellW_ * kCols;
        bandH_ = cellH_ * kRows;
        bandStore_.Resize(bandW_, bandH_ + 1, kOpaque);  // a spare row to align the first
        // A row is 80 cells of 4-byte pixels, a multiple of 64 bytes: every row then starts on
        // a cache line, and a cell row never straddles two lines it need not.
        const size_t misaligned = reinterpret_cast<uintptr_t>(bandStore_.pixels.data()) % 64;
        bandFirst_ = misaligned ? (64 - misaligned) / sizeof(Pixel) : 0;
        for (int r = 0; r < kRows; ++r) phys_[r] = r;
        // Real pixels are opaque, so this marks every cell as never painted.
        for (Cell& c : painted_) c = Cell{0, 0, 0};
        std::memset(dirty_, 0, sizeof dirty_);
        std::memset(rowDirty_, 0, sizeof rowDirty_);
        anyDirty_ = false;
    }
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

void TextLayer::SetPlacement(const GlyphPlacement& place) {
    if (placements_.empty()) placements_.push_back(GlyphPlacement{});
    if (placements_[placementId_] == place) return;
    // Cells already painted keep the placement they were painted with.
    if (placements_.size() >= 255) {
        Flush();
        GlyphPlacement current = placements_[placementId_];
        placements_.assign(1, current);
        placementId_ = 0;
        for (Cell& c : cells_) c.glyph &= 0x00FFFFFFu;
        for (Cell& c : painted_) c.glyph &= 0x00FFFFFFu;
        ForgetGlyphs();
    }
    placements_.push_back(place);
    placementId_ = uint8_t(placements_.size() - 1);
}

void TextLayer::FillCells(int c1, int r1, int c2, int r2, Pixel bg) {
    for (int r = r1; r <= r2; ++r) {
        int p = phys_[r];
        for (int c = c1; c <= c2; ++c) {
            cells_[p * kCols + c] = Cell{bg, bg, 0};
            dirty_[p * kCols + c] = 1;
        }
        rowDirty_[p] = 1;
    }
    anyDirty_ = true;
}

void TextLayer::ScrollRows(int c1, int r1, int c2, int r2, int dir, Pixel bg) {
    if (r1 > r2) return;
    if (c1 == 0 && c2 == kCols - 1) {
        // Whole rows: records and pixels move together by renaming bands.
        if (dir > 0) {
            int vacated = phys_[r1];
            std::memmove(&phys_[r1], &phys_[r1 + 1], sizeof(int) * size_t(r2 - r1));
            phys_[r2] = vacated;
            FillCells(0, r2, kCols - 1, r2, bg);
        } else {
            int vacated = phys_[r2];
            std::memmove(&phys_[r1 + 1], &phys_[r1], sizeof(int) * size_t(r2 - r1));
            phys_[r1] = vacated;
            FillCells(0, r1, kCols - 1, r1, bg);
        }
        return;
    }
    size_t n = size_t(c2 - c1 + 1);
    if (dir > 0) {
        for (int r = r1; r < r2; ++r) {
            std::memcpy(&cells_[phys_[r] * kCols + c1], &cells_[phys_[r + 1] * kCols + c1],
                        n * sizeof(Cell));
            std::memset(&dirty_[phys_[r] * kCols + c1], 1, n);
            rowDirty_[phys_[r]] = 1;
        }
        FillCells(c1, r2, c2, r2, bg);
    } else {
        for (int r = r2; r > r1; --r) {
            std::memcpy(&cells_[phys_[r] * kCols + c1], &cells_[phys_[r - 1] * kCols + c1],
                        n * sizeof(Cell));
            std::memset(&dirty_[phys_[r] * kCols + c1], 1, n);
            rowDirty_[phys_[r]] = 1;
        }
        FillCells(c1, r1, c2, r1, bg);
    }
}

void TextLayer::ShiftCells(int c1, int c2, int row, int dir, Pixel bg) {
    int p = phys_[row];
    Cell* line = &cells_[p * kCols];
    if (c1 < c2) {
        size_t n = size_t(c2 - c1);
        if (dir > 0)
            std::memmove(&line[c1 + 1], &line[c1], n * sizeof(Cell));
        else
            std::memmove(&line[c1], &line[c1 + 1], n * sizeof(Cell));
        std::memset(&dirty_[p * kCols + c1], 1, n + 1);
        rowDirty_[p] = 1;
        anyDirty_ = true;
    }
    int vacated = dir > 0 ? c1 : c2;
    FillCells(vacated, row, vacated, row, bg);
}

const TextLayer::Glyph& TextLayer::GlyphFor(uint32_t key) {
    GlyphSlot& slot = glyphSlots_[SlotOf(key)];
    if (slot.key != key) {
        slot.glyph = LoadGlyph(key);
        slot.key = key;
    }
    return slot.glyph;
}

const TextLayer::Glyph& TextLayer::LoadGlyph(uint32_t key) {
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    size_t area = size_t(cellW_) * size_t(cellH_);
    Glyph g{true, 0, 0, uint32_t(coverage_.size())};
    coverage_.resize(coverage_.size() + area, 0);
    if (rasterizer_) {
        uint8_t* cov = coverage_.data() + g.offset;
        rasterizer_->Rasterize(char16_t(key & 0xFFFF), uint8_t(key >> 16), placements_[key >> 24],
                               cellW_, cellH_, cov);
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

inline bool TextLayer::Prepare(int physRow, int col, const Cell& c, Cell8Job& job,
                               uint32_t& covAt) {
    Cell& shown = painted_[physRow * kCols + col];
    if (SameCell(shown, c)) return false;
    shown = c;
    const int h = cellH_;
    job.out = BandRow(physRow * h) + col * cellW_;
    job.fg = c.fg;
    job.bg = c.bg;
    const bool groundOnly = (c.glyph & 0xFFFFu) == 0 || c.fg == c.bg;
    const Glyph* g = groundOnly ? nullptr : &GlyphFor(c.glyph);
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

void TextLayer::Flush() {
    if (!anyDirty_) return;
    const size_t stride = size_t(bandW_);
    for (int p = 0; p < kRows; ++p) {
        if (!rowDirty_[p]) continue;
        // The row's changed cells are gathered first and painted in one go: their glyph
        // lookups overlap, and the painting runs without a call or a guess between cells.
        size_t n = 0;
        for (int c = 0; c < kCols; ++c)
            if (dirty_[p * kCols + c] && Prepare(p, c, cells_[p * kCols + c], jobs_[n], covAt_[n]))
                ++n;
        // Coverage goes by offset until then: a glyph loaded for a later cell may move it.
        for (size_t i = 0; i < n; ++i)
            jobs_[i].cov = covAt_[i] == kNoInk ? noInk_.data() : coverage_.data() + covAt_[i];
        if (cellW_ == 8)  // the usual cell: a fixed width lets each row go whole
            rowBlender_.Cells8(jobs_, n, stride, cellH_);
        else
            for (size_t i = 0; i < n; ++i) PaintNow(jobs_[i]);
        std::memset(&dirty_[p * kCols], 0, kCols);
        rowDirty_[p] = 0;
    }
    anyDirty_ = false;
}

}  // namespace pelmora
