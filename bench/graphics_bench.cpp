// Graphics command streams through GfxFilter and the layer, one byte at a time, on the default
// 640 x 384 layer; and LINE commands through the whole receive pipeline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/run_failure.h"
#include "core/host.h"
#include "graphics/gfx_filter.h"
#include "graphics/graphics_layer.h"
#include "pipeline/terminal.h"
#include "support/fake_clock.h"
#include "support/recording_send.h"

namespace pelmora {
namespace {

struct Stream {
    std::vector<uint8_t> bytes;
    int64_t commands = 0;
    std::vector<std::pair<int, int>> marks;  // pixels the stream must have drawn

    // Checked as printf formats at every call.
    __attribute__((format(printf, 2, 3))) void Add(const char* fmt, ...) {
        char text[256];
        va_list args;
        va_start(args, fmt);
        int n = std::vsnprintf(text, sizeof text, fmt, args);
        va_end(args);
        n = std::clamp(n, 0, int(sizeof text) - 1);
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
        if (i == 0 || i == count - 1) s.marks.push_back({x0, y0});  // the end pixel is left out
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

int64_t DrawnPixels(const Bitmap& b) {
    int64_t n = 0;
    for (Pixel p : b.pixels) n += !IsBlack(p);
    return n;
}

// What the layer must show after the run, beside the stream's marks; empty when it does.
using Check = std::function<std::string(const GraphicsLayer&)>;

std::string AtLeastDrawn(const GraphicsLayer& layer, int64_t pixels) {
    const int64_t drawn = DrawnPixels(layer.bitmap);
    if (drawn >= pixels) return "";
    return std::to_string(drawn) + " pixels drawn, expected " + std::to_string(pixels) + " or more";
}

std::string MarksDrawn(const GraphicsLayer& layer, const Stream& s) {
    if (!layer.Visible) return "the layer was never shown";
    for (auto [x, y] : s.marks)
        if (!layer.bitmap.Contains(x, y) || IsBlack(layer.bitmap.At(x, y)))
            return "nothing drawn at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// The commands run on `layer`, a fresh 640 x 384 one unless the benchmark prepared it. A stream
// that answers, or that did not draw what it should, fails the run.
void Run(benchmark::State& state, const Stream& s, const Check& check,
         GraphicsLayer layer = GraphicsLayer()) {
    RecordingSend send{kConnected, false};
    GfxFilter filter(layer, send);
    size_t out = 0;
    for (auto _ : state) {
        for (uint8_t b : s.bytes) out += filter.Filter(b).size();
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(layer.bitmap.pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * s.commands);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
    std::string wrong =
        out != 0 ? "a command failed and passed its bytes on" : MarksDrawn(layer, s);
    if (wrong.empty()) wrong = check(layer);
    if (!wrong.empty()) bench::FailRun(state, wrong);
}

void BM_GfxLine300(benchmark::State& state) {
    Run(state, Lines(4096), [](const GraphicsLayer& l) { return AtLeastDrawn(l, 301); });
}
void BM_GfxArcCircle150(benchmark::State& state) {
    Run(state, Circles(1024), [](const GraphicsLayer& l) { return AtLeastDrawn(l, 600); });
}
void BM_GfxMixed(benchmark::State& state) {
    Run(state, Mixed(4096), [](const GraphicsLayer& l) { return AtLeastDrawn(l, 1); });
}

// One whole-layer fill per iteration: the ink alternates, so every fill paints every pixel.
void BM_GfxFillWholeLayer(benchmark::State& state) {
    Stream s;
    s.Add("INK 255 0 0 1"), s.Add("FILL 320 200");
    s.Add("INK 0 255 0 1"), s.Add("FILL 320 200");
    Run(state, s, [](const GraphicsLayer& l) -> std::string {
        for (Pixel p : l.bitmap.pixels)
            if ((p | kOpaque) != Rgb(0, 255, 0)) return "the layer is not all green";
        return "";
    });
}

// Up and down in turn over a layer painted white: the top band scrolled out comes back black,
// the rest is white again.
void BM_GfxScrollWholeLayer16(benchmark::State& state) {
    Stream s;
    for (int i = 0; i < 16; ++i) s.Add("SCROLL 0 0 639 383 0 %d", i % 2 ? 16 : -16);
    s.marks = {{0, 16}, {639, 383}, {320, 200}};
    GraphicsLayer layer;
    layer.bitmap.pixels.assign(layer.bitmap.pixels.size(), Rgb(255, 255, 255));
    layer.Visible = true;
    Run(
        state, s,
        [](const GraphicsLayer& l) -> std::string {
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < l.bitmap.width; ++x)
                    if (!IsBlack(l.bitmap.At(x, y))) return "the top band did not scroll out";
            return AtLeastDrawn(l, int64_t(640) * (384 - 16));
        },
        std::move(layer));
}

// LINE commands through VtFilter, GfxFilter and PutChar, as the receive pump runs them.
void BM_PipelineLine300(benchmark::State& state) {
    const Stream s = Lines(4096);
    FakeClock clock;
    RecordingSend send{kConnected, false};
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
    std::string wrong = MarksDrawn(term->graphics, s);
    if (wrong.empty()) wrong = AtLeastDrawn(term->graphics, 301);
    // The commands went to the graphics layer: not one of their bytes reached the screen.
    if (wrong.empty() && term->screen.TextRow(1) != std::string(kCols, ' '))
        wrong = "command bytes reached the text screen";
    if (!wrong.empty()) bench::FailRun(state, wrong);
}

BENCHMARK(BM_GfxLine300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GfxArcCircle150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GfxFillWholeLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GfxScrollWholeLayer16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GfxMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipelineLine300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
