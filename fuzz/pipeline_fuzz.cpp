// The whole receive pipeline (VtFilter, graphics stage, PutChar, text layer) on arbitrary
// received bytes. Traps when a screen invariant breaks, when an answer leaves while offline or
// too long, or when painting in chunks gives other pixels than painting once at the end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/host.h"
#include "pipeline/terminal.h"
#include "support/fake_clock.h"
#include "terminal/text_layer.h"

using namespace pelmora;

namespace {

// Answers are only legal while connected, and never empty or over 255 bytes.
class CheckingSend final : public SendPath {
  public:
    int32_t LinkState() const override { return connected ? 2 : 0; }
    uint32_t PastePos() const override { return 0; }
    bool SendString(std::string_view s) override {
        if (!connected || s.empty() || s.size() > 255) __builtin_trap();
        sent += s.size();
        return true;
    }
    bool connected = false;
    size_t sent = 0;
};

// Fresh start-up state for every input: no state leaks from one run into the next.
struct Rig {
    Rig(bool connected, bool overload, int cellW, int cellH) : term(clock, *rx, send) {
        send.connected = connected;
        term.Init(cellW, cellH, &glyphs);
        term.screen.RxOverload = overload;
    }
    FakeClock clock;
    CheckingSend send;
    BlockGlyphRasterizer glyphs;
    std::unique_ptr<RxRing> rx = std::make_unique<RxRing>();
    Terminal term;
};

void CheckCursor(const Screen& s) {
    if (s.CursorCol < 1 || s.CursorCol > kCols + 1) __builtin_trap();
    if (s.CursorRow < 1 || s.CursorRow > kRows) __builtin_trap();
    if (s.ScrollTop < 1 || s.ScrollTop >= s.ScrollBottom || s.ScrollBottom > kRows)
        __builtin_trap();
    if (s.BellPending.load() > 16) __builtin_trap();
}

void CheckText(const Screen& s) {
    for (int r = 1; r <= kRows; ++r)
        for (char c : s.TextRow(r))
            if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E) __builtin_trap();
}

void CheckSame(Rig& a, Rig& b) {
    const Screen& x = a.term.screen;
    const Screen& y = b.term.screen;
    if (x.CursorCol != y.CursorCol || x.CursorRow != y.CursorRow) __builtin_trap();
    for (int r = 1; r <= kRows; ++r)
        if (x.TextRow(r) != y.TextRow(r)) __builtin_trap();
    const Bitmap& p = a.term.Compose();
    const Bitmap& q = b.term.Compose();
    if (p.width != q.width || p.height != q.height || p.pixels != q.pixels) __builtin_trap();
}

}  // namespace

// Input: an options byte, a chunk-size byte, then the received bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t options = data[0];
    const size_t chunk = 1 + data[1];
    data += 2;
    size -= 2;
    const bool connected = options & 1;
    const bool overload = options & 2;
    const int cellW = 1 + ((options >> 2) & 7);  // 1..8
    const int cellH = 1 + ((options >> 5) & 7);  // 1..8

    // `chunked` paints after every chunk, as the window does each tick; `whole` only at the end.
    auto chunked = std::make_unique<Rig>(connected, overload, cellW, cellH);
    auto whole = std::make_unique<Rig>(connected, overload, cellW, cellH);
    for (size_t off = 0; off < size; off += chunk) {
        size_t n = std::min(chunk, size - off);
        for (size_t i = 0; i < n; ++i) {
            chunked->term.Feed(data + off + i, 1);
            CheckCursor(chunked->term.screen);
        }
        chunked->term.screen.Layer().Flush();
        CheckText(chunked->term.screen);
        whole->term.Feed(data + off, n);
    }
    CheckSame(*chunked, *whole);
    if (chunked->send.sent != whole->send.sent) __builtin_trap();
    return 0;
}
