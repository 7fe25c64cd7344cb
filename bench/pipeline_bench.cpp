// The receive pipeline with painting, per traffic kind, without a font (block glyphs at the
// classic 8 x 16 cell). pelmora-bench-terminal measures the real font beside libvterm.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/feed_painting.h"
#include "bench/streams.h"
#include "core/host.h"
#include "pipeline/terminal.h"
#include "support/fake_clock.h"
#include "support/recording_send.h"

namespace pelmora {
namespace {

// Generates one fixed 4 MiB stream of the given kind, then times repeated passes of it through a
// single Terminal with painting. Stream and terminal are built before the timed loop, so their
// cost stays out of the figure, and the terminal is not initialised again between passes.
void BM_Pipeline(benchmark::State& state, bench::StreamKind kind) {
    // MakeStream cuts at exactly 4,194,304 bytes, possibly inside an escape sequence that the next
    // pass's first bytes then follow.
    const std::vector<uint8_t> data = bench::MakeStream(kind, size_t(4) << 20);
    FakeClock clock;
    RecordingSend send{kOffline, false};
    BlockGlyphRasterizer glyphs;
    auto rx = std::make_unique<RxRing>();
    // Declared after the clock, ring, sender and glyphs, so it is destroyed before them.
    auto term = std::make_unique<Terminal>(clock, *rx, send);
    term->Init(8, 16, &glyphs);
    for (auto _ : state) {
        bench::FeedPainting(*term, data.data(), data.size());
        benchmark::DoNotOptimize(term->screen.CursorRow);
    }
    // Widened before multiplying: 10 passes give 41,943,040 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

BENCHMARK_CAPTURE(BM_Pipeline, PlainText, bench::StreamKind::kPlainText)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, FullScreen, bench::StreamKind::kFullScreen)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, RegionScroll, bench::StreamKind::kRegionScroll)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, Random, bench::StreamKind::kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pipeline, Colourful, bench::StreamKind::kColourful)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
