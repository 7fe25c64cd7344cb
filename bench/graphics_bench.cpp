// Graphics command streams through GfxFilter and the layer, one byte at a time, on the default
// 640 x 384 layer; and LINE commands through the whole receive pipeline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/host.h"
#include "graphics/gfx_filter.h"
#include "graphics/graphics_layer.h"
#include "pipeline/terminal.h"
#include "support/fake_clock.h"

namespace pelmora {
namespace {

struct Stream {
    std::vector<uint8_t> bytes;
    int64_t commands = 0;

    void Add(const char* fmt, auto... args) {
        char text[256];
        int n = std::snprintf(text, sizeof text, fmt, args...);
        bytes.push_back(0x10);
        bytes.insert(bytes.end(), text, text + n);
        bytes.push_back('\r');
        ++commands;
    }
};

// Lines whose major axis is 300 pixels, anywhere inside the layer.
Stream Lines(int count) {
    Stream s;
    std::mt19937 rng(1);
    for (int i = 0; i < count; ++i) {
        int minor = int(rng() % 601) - 300;
        bool wide = rng() % 2;
        int major = rng() % 2 ? 300 : -300;
        int dx = wide ? major : minor, dy = wide ? minor : major;
        int x0 = int(rng() % (640 - std::abs(dx))) + std::max(0, -dx);
        int y0 = int(rng() % (384 - std::abs(dy))) + std::max(0, -dy);
        s.Add("LINE %d,%d,%d,%d", x0, y0, x0 + dx, y0 + dy);
    }
    return s;
}

Stream Circles(int count) {
    Stream s;
    std::mt19937 rng(2);
    for (int i = 0; i < count; ++i) {
        int cx = 150 + int(rng() % 340), cy = 150 + int(rng() % 84);
        s.Add("ARC %d %d %d %d 0 0", cx - 150, cy - 150, cx + 150, cy + 150);
    }
    return s;
}

Stream Mixed(int count) {
    Stream s;
    std::mt19937 rng(3);
    auto r = [&rng](int n) { return int(rng() % unsigned(n)); };
    while (s.commands < count) {
        switch (r(8)) {
            case 0: s.Add("INK %d,%d,%d,%d", r(256), r(256), r(256), 1 + r(3)); break;
            case 1: s.Add("LINE %d,%d,%d,%d", r(640), r(384), r(640), r(384)); break;
            case 2: s.Add("PLOT %d %d", r(640), r(384)); break;
            case 3: s.Add("M %d %d", r(640), r(384)), s.Add("D %d %d", r(640), r(384)); break;
            case 4: {
                int x = r(560), y = r(320);
                s.Add("ARC %d %d %d %d %d %d", x, y, x + r(80), y + r(64), r(360), r(360));
                break;
            }
            case 5: s.Add("CLEAR %d %d %d %d", r(640), r(384), r(640), r(384)); break;
            case 6: {  // a small box, filled
                int x = r(600), y = r(350);
                s.Add("INK 0 %d 255 1", r(256));
                s.Add("M %d %d", x, y), s.Add("D %d %d", x + 30, y),
                    s.Add("D %d %d", x + 30, y + 20);
                s.Add("D %d %d", x, y + 20), s.Add("D %d %d", x, y);
                s.Add("FILL %d %d", x + 5, y + 5);
                break;
            }
            default: s.Add("SCROLL %d %d %d %d %d %d", 0, 0, 639, 383, r(5) - 2, r(5) - 2); break;
        }
    }
    return s;
}

void Run(benchmark::State& state, const Stream& s) {
    GraphicsLayer layer;
    RecordingSend send{2, false};
    GfxFilter filter(layer, send);
    size_t out = 0;
    for (auto _ : state) {
        for (uint8_t b : s.bytes) out += filter.Filter(b).size();
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(layer.bitmap.pixels.data());
    }
    if (out != 0) state.SkipWithError("a benchmark command failed");
    state.SetItemsProcessed(int64_t(state.iterations()) * s.commands);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}

void BM_GfxLine300(benchmark::State& state) {
    Run(state, Lines(4096));
}
void BM_GfxArcCircle150(benchmark::State& state) {
    Run(state, Circles(1024));
}
void BM_GfxMixed(benchmark::State& state) {
    Run(state, Mixed(4096));
}

// One whole-layer fill per iteration: the ink alternates, so every fill paints every pixel.
void BM_GfxFillWholeLayer(benchmark::State& state) {
    Stream s;
    s.Add("INK 255 0 0 1"), s.Add("FILL 320 200");
    s.Add("INK 0 255 0 1"), s.Add("FILL 320 200");
    Run(state, s);
}

void BM_GfxScrollWholeLayer16(benchmark::State& state) {
    Stream s;
    for (int i = 0; i < 16; ++i) s.Add("SCROLL 0 0 639 383 0 %d", i % 2 ? 16 : -16);
    Run(state, s);
}

// LINE commands through VtFilter, GfxFilter and PutChar, as the receive pump runs them.
void BM_PipelineLine300(benchmark::State& state) {
    const Stream s = Lines(4096);
    FakeClock clock;
    RecordingSend send{2, false};
    BlockGlyphRasterizer glyphs;
    auto rx = std::make_unique<RxRing>();
    auto term = std::make_unique<Terminal>(clock, *rx, send);
    term->Init(8, 16, &glyphs);
    for (auto _ : state) {
        term->Feed(s.bytes.data(), s.bytes.size());
        benchmark::DoNotOptimize(term->graphics.bitmap.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * s.commands);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}

BENCHMARK(BM_GfxLine300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GfxArcCircle150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GfxFillWholeLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GfxScrollWholeLayer16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GfxMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipelineLine300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
