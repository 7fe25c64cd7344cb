// The whole receive pipeline (VtFilter, graphics stage, PutChar, text and graphics layers,
// compositing) on arbitrary received bytes. Traps when a screen invariant breaks, when an answer
// leaves while offline or too long, or when painting in chunks gives other pixels than painting
// once at the end, or when bytes taken one at a time leave another state than the same bytes fed
// whole.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "core/host.h"
#include "pipeline/compose.h"
#include "pipeline/terminal.h"
#include "support/fake_clock.h"
#include "terminal/text_layer.h"

using namespace pelmora;

namespace {

// Answers are only legal while connected, and never empty or over 255 bytes.
class CheckingSend final : public SendPath {
  public:
    LinkStateValue LinkState() const override { return connected ? kConnected : kOffline; }
    uint32_t PastePos() const override { return 0; }
    bool SendString(std::string_view s) override {
        if (!connected || s.empty() || s.size() > 255) __builtin_trap();
        sent += s.size();
        for (char c : s) hash = (hash ^ uint8_t(c)) * 16777619u;
        return true;
    }
    bool connected = false;
    size_t sent = 0;
    uint32_t hash = 2166136261u;  // of every byte answered, in order
};

// The parts that hold no state between inputs (the clock never moves, the ring stays empty)
// are built once. The terminal is built afresh for every input, so nothing leaks from one run
// into the next and every crash reproduces from its input alone; only the pixel storage is
// handed on: a text layer for each cell size, which Init blackens (repainting only what is not
// black already), and the graphics bitmap, which Init resizes and blackens. A fresh terminal's
// allocations and pixels would otherwise cost most of a short run.
struct Rig {
    static constexpr int kSizes = 8 * 8;  // cell widths and heights 1..8
    static int SizeIndex(int cellW, int cellH) { return (cellW - 1) * 8 + (cellH - 1); }

    void Start(bool connected, bool overload, int cellW, int cellH) {
        send.connected = connected;
        send.sent = 0;
        send.hash = 2166136261u;
        size_ = SizeIndex(cellW, cellH);
        term.emplace(clock, *rx, send);
        term->screen.Layer() = std::move(text[size_]);
        term->graphics.bitmap = std::move(graphics);
        term->Init(cellW, cellH, &glyphs);
        term->screen.RxOverload = overload;
    }
    void Finish() {
        if (!term) return;
        // Dropping the glyph cache here frees in this run what this run allocated; libFuzzer
        // would run the input again to look for a leak otherwise.
        TextLayer& layer = term->screen.Layer();
        layer.Configure(term->screen.CellWidth, term->screen.CellHeight, nullptr);
        text[size_] = std::move(layer);
        graphics = std::move(term->graphics.bitmap);
        term.reset();
    }
    FakeClock clock;
    CheckingSend send;
    BlockGlyphRasterizer glyphs;
    std::unique_ptr<RxRing> rx = std::make_unique<RxRing>();
    std::optional<Terminal> term;
    std::unique_ptr<TextLayer[]> text = std::make_unique<TextLayer[]>(kSizes);
    Bitmap graphics;
    Bitmap picture;
    int size_ = 0;
};

// The checks carry no coverage feedback: their comparisons would only steer the fuzzer
// towards the checks themselves, and they run after every byte.
#define NO_COVERAGE __attribute__((no_sanitize("coverage"), noinline))
// And CheckText reads only the fixed grid: address checks would cost more than the check itself
// and could find nothing.
#define NO_COVERAGE_NO_ASAN __attribute__((no_sanitize("coverage", "address"), noinline))

NO_COVERAGE void CheckCursor(const Screen& s) {
    if (s.CursorCol < 1 || s.CursorCol > kCols + 1) __builtin_trap();
    if (s.CursorRow < 1 || s.CursorRow > kRows) __builtin_trap();
    if (s.ScrollTop < 1 || s.ScrollTop >= s.ScrollBottom || s.ScrollBottom > kRows)
        __builtin_trap();
    if (s.BellPending.load() > 16) __builtin_trap();
}

// Every cell holds a printable character (0x20 to 0x7E), and the row index is a permutation.
NO_COVERAGE_NO_ASAN void CheckText(const Screen& s) {
    const ScreenGrid& g = s.Grid();
    uint32_t seen = 0, bad = 0;
    for (int r = 0; r < kRows; ++r) {
        const int p = g.Phys(r);
        seen |= 1u << p;
        const ScreenCell* cells = g.PhysRow(p);
        for (int c = 0; c < kCols; ++c) bad |= uint32_t(cells[c].Byte() - 0x20) > 0x5E;
    }
    if (bad || seen != kAllRows) __builtin_trap();
}

NO_COVERAGE void CheckSame(Rig& a, Rig& b) {
    const Screen& x = a.term->screen;
    const Screen& y = b.term->screen;
    if (x.CursorCol != y.CursorCol || x.CursorRow != y.CursorRow) __builtin_trap();
    if (!(x.Attributes == y.Attributes) || x.LastOutChar != y.LastOutChar) __builtin_trap();
    if (x.InsertMode != y.InsertMode || x.CursorEnabled != y.CursorEnabled ||
        x.ScrollTop != y.ScrollTop || x.ScrollBottom != y.ScrollBottom ||
        x.BellPending.load() != y.BellPending.load())
        __builtin_trap();
    const VtFilter& v = a.term->vt;
    const VtFilter& w = b.term->vt;
    if (v.InEscape != w.InEscape || v.EscLength != w.EscLength || v.MouseMode != w.MouseMode ||
        std::memcmp(v.EscBuffer, w.EscBuffer, size_t(v.EscLength)) != 0)
        __builtin_trap();
    const GfxFilter& c = a.term->gfx;
    const GfxFilter& d = b.term->gfx;
    if (c.GfxCollecting != d.GfxCollecting || c.GfxSkipLF != d.GfxSkipLF ||
        c.GfxLength != d.GfxLength || std::memcmp(c.GfxBuffer, d.GfxBuffer, size_t(c.GfxLength)))
        __builtin_trap();
    // The grids hold the same cells, byte, attributes, glyph and colours, row for row.
    for (int r = 0; r < kRows; ++r) {
        const ScreenCell* p = x.Grid().PhysRow(x.Grid().Phys(r));
        const ScreenCell* q = y.Grid().PhysRow(y.Grid().Phys(r));
        for (int c = 0; c < kCols; ++c)
            if (!p[c].ShowsSame(q[c]) || p[c].content != q[c].content) __builtin_trap();
    }
    // The picture is composed from the two layers alone, so equal layers show equal pictures;
    // comparing them is stricter than comparing pictures, and cheaper than composing two.
    a.term->screen.PaintText();
    b.term->screen.PaintText();
    const TextLayer& t = a.term->screen.Layer();
    const TextLayer& u = b.term->screen.Layer();
    for (int y = 0; y < t.Height(); ++y)
        if (std::memcmp(t.PixelRow(y), u.PixelRow(y), sizeof(Pixel) * size_t(t.Width())) != 0)
            __builtin_trap();
    const GraphicsLayer& g = a.term->graphics;
    const GraphicsLayer& h = b.term->graphics;
    if (g.Visible != h.Visible || g.bitmap.pixels != h.bitmap.pixels) __builtin_trap();
    if (a.send.sent != b.send.sent || a.send.hash != b.send.hash) __builtin_trap();
    // Compositing runs too, under the sanitizers, at every cell size, shown or hidden.
    ComposeScreen(t, g.Visible ? &g.bitmap : nullptr, a.picture);
}

// A hash of the input picks which inputs are also painted whole, so the choice is the same
// every time an input runs.
NO_COVERAGE bool PaintWholeToo(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return (h & 7) == 0;
}

}  // namespace

// Input: an options byte, a chunk-size byte, then the received bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static Rig chunked, whole;
    const bool compare = PaintWholeToo(data, size);
    const uint8_t options = data[0];
    const size_t chunk = 1 + data[1];
    data += 2;
    size -= 2;
    const bool connected = options & 1;
    const bool overload = options & 2;
    const int cellW = 1 + ((options >> 2) & 7);  // 1..8
    const int cellH = 1 + ((options >> 5) & 7);  // 1..8

    // `chunked` takes the bytes one at a time and paints after every chunk, as the window does
    // each tick; `whole`, on one input in eight, is fed whole chunks as captures and benchmarks
    // are, and paints only at the end.
    chunked.Start(connected, overload, cellW, cellH);
    if (compare) whole.Start(connected, overload, cellW, cellH);
    Terminal& term = *chunked.term;
    for (size_t off = 0; off < size; off += chunk) {
        size_t n = std::min(chunk, size - off);
        for (size_t i = 0; i < n; ++i) {
            term.pump.PipeByte(data[off + i]);  // the byte path the tick takes from the ring
            CheckCursor(term.screen);
        }
        term.screen.PaintText();
        CheckText(term.screen);
        if (compare) whole.term->Feed(data + off, n);
    }
    if (compare) CheckSame(chunked, whole);
    chunked.Finish();
    whole.Finish();
    return 0;
}
