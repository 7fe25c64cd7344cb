// pelmora-bench-terminal: the receive pipeline's throughput with painting at the default font,
// beside libvterm's screen layer on the same bytes, for the traffic kinds of bench/streams.h.
#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/feed_painting.h"
#include "bench/streams.h"
#include "core/host.h"
#include "pipeline/terminal.h"
#include "terminal/qt/qt_glyphs.h"
#include "tools/capture_send.h"

#ifdef PELMORA_HAVE_VTERM
#include <vterm.h>
#endif

using namespace pelmora;

namespace {

// Heap allocations made through operator new while `on` is set; the hot path must make none.
struct AllocationCount {
    // Atomic, because operator new can be called from any thread.
    std::atomic<bool> on{false};
    std::atomic<uint64_t> count{0};
};
// Built on first use, since operator new may run before this file's globals exist. Its
// construction must not use operator new, or the call would come back here before it had finished.
AllocationCount& Allocations() {
    static AllocationCount a;
    return a;
}

// Returns null on failure and leaves it to each operator to throw or to pass the null on.
void* CountedAlloc(size_t n, size_t align) {
    AllocationCount& a = Allocations();
    // Relaxed order is enough for a plain tally. The request is counted even if the allocation
    // then fails.
    if (a.on.load(std::memory_order_relaxed)) a.count.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the callers would take for a lack of memory.
    if (n == 0) n = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(n);
    // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become (163 / 64) * 64 =
    // 128.
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}

}  // namespace

// These replacements serve the whole program, libraries that call operator new included. Memory
// taken with malloc directly, as C code does, is not counted.
void* operator new(size_t n) {
    if (void* p = CountedAlloc(n, 0)) return p;
    throw std::bad_alloc();
}
// Goes through the single-object form, so an array is counted once.
void* operator new[](size_t n) {
    return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return CountedAlloc(n, 0);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return CountedAlloc(n, 0);
}
void* operator new(size_t n, std::align_val_t al) {
    if (void* p = CountedAlloc(n, size_t(al))) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t al) {
    return operator new(n, al);
}
// Each form of new above gets its memory from malloc or aligned_alloc, so every form of delete can
// hand it to free. A null pointer is allowed.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

// As the replay tool's --bench: paint far more often than the window's 15 ms ticks would;
// libvterm takes its damage at the same points.
constexpr size_t kFlushEvery = bench::kPaintEvery;

struct Measurement {
    // Millions of bytes per second, while stream sizes are given in units of 2^20 bytes.
    double mbps = 0;
    uint64_t allocations = 0;
};

// Whole passes over the stream until at least `minSeconds` have gone by.
template <typename Pass>
double TimePasses(const std::vector<uint8_t>& data, double minSeconds, Pass&& pass) {
    size_t total = 0;
    double seconds = 0;
    auto start = std::chrono::steady_clock::now();
    // The time is checked only after a whole pass, so at least one runs and the total matches the
    // work done: three passes over 8,000,000 bytes in 1.2 s give 20 MB/s.
    do {
        pass();
        total += data.size();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < minSeconds);
    // With a minimum of zero the clock may not have moved at all, hence the guard against dividing
    // by zero.
    return seconds > 0 ? double(total) / seconds / 1e6 : 0.0;
}

Measurement MeasurePelmora(const std::vector<uint8_t>& data, GlyphRasterizer& glyphs, int cellW,
                           int cellH, double minSeconds) {
    SteadyClock clock;
    // Answers are dropped, because storing them would make a string grow and count as allocations
    // of the pipeline.
    CaptureSend send{kOffline, false};
    auto rx = std::make_unique<RxRing>();
    auto term = std::make_unique<Terminal>(clock, *rx, send);
    term->Init(cellW, cellH, &glyphs);
    auto pass = [&] { bench::FeedPainting(*term, data.data(), data.size()); };
    pass();  // the glyph cache fills once, outside the measurement
    // Reset before switching on, after the set-up and the first pass have made their own
    // allocations.
    Allocations().count = 0;
    Allocations().on = true;
    double mbps = TimePasses(data, minSeconds, pass);
    // Switched off before the count is read and the terminal is torn down.
    Allocations().on = false;
    return {mbps, Allocations().count.load()};
}

#ifdef PELMORA_HAVE_VTERM
// The callbacks do nothing, so the time measured is libvterm's own; returning 1 reports the event
// as handled.
int NoDamage(VTermRect, void*) {
    return 1;
}
int NoMove(VTermRect, VTermRect, void*) {
    return 1;
}
int NoCursor(VTermPos, VTermPos, int, void*) {
    return 1;
}
int NoProp(VTermProp, VTermValue*, void*) {
    return 1;
}
int NoBell(void*) {
    return 1;
}
int NoResize(int, int, void*) {
    return 1;
}
int NoPush(int, const VTermScreenCell*, void*) {
    return 1;
}
// Zero says there is no scrollback line to give back, and the cell array has not been filled.
int NoPop(int, VTermScreenCell*, void*) {
    return 0;
}
void NoOutput(const char*, size_t, void*) {}

double MeasureVterm(const std::vector<uint8_t>& data, double minSeconds) {
    // Filled by position, so the order must follow the library's struct. It is static because
    // libvterm keeps the pointer, not a copy.
    static const VTermScreenCallbacks kCallbacks = {NoDamage, NoMove,   NoCursor, NoProp,
                                                    NoBell,   NoResize, NoPush,   NoPop};
    VTerm* vt = vterm_new(kRows, kCols);
    // Replies to queries in the stream are thrown away, as they are for the other engine.
    vterm_output_set_callback(vt, NoOutput, nullptr);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &kCallbacks, nullptr);
    // The screen needs a reset before its first input; 1 asks for a hard one.
    vterm_screen_reset(screen, 1);
    auto pass = [&] {
        for (size_t off = 0; off < data.size(); off += kFlushEvery) {
            size_t n = std::min(kFlushEvery, data.size() - off);
            vterm_input_write(vt, reinterpret_cast<const char*>(data.data() + off), n);
            vterm_screen_flush_damage(screen);
        }
    };
    // An untimed first pass, so both engines are measured warm.
    pass();
    double mbps = TimePasses(data, minSeconds, pass);
    // Frees the screen too, which belongs to the terminal object.
    vterm_free(vt);
    return mbps;
}
#endif

int Usage() {
    std::fprintf(
        stderr,
        "usage: pelmora-bench-terminal [--mib N] [--seconds S] [--rounds N] [--stream NAME] "
        "[--no-vterm]\n"
        "       pelmora-bench-terminal [--mib N] --write-stream NAME FILE\n");
    return 2;
}

// The stream's bytes into a file, for pelmora-replay --bench or any other consumer.
int WriteStream(const std::string& name, const std::string& path, size_t bytes) {
    for (const bench::StreamInfo& s : bench::AllStreams()) {
        if (s.name != name) continue;
        std::vector<uint8_t> data = bench::MakeStream(s.kind, bytes);
        FILE* f = std::fopen(path.c_str(), "wb");
        // A short write counts as a failure, and a file that did not open is never written to.
        bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
        // Buffered bytes may reach the disk only at closing, so a full disk can first show here.
        if (f && std::fclose(f) != 0) ok = false;
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 2;
        }
        return 0;
    }
    std::fprintf(stderr, "no stream named %s\n", name.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    size_t bytes = bench::kDefaultStreamBytes;
    double minSeconds = 1.0;
    std::string only;
    bool withVterm = true;
    int rounds = 3;
    std::string writeName, writePath;
    // An option without its value matches no branch and ends in the usage text.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--mib" && i + 1 < argc)
            bytes = size_t(std::atof(argv[++i]) * (1 << 20));
        else if (a == "--seconds" && i + 1 < argc)
            minSeconds = std::atof(argv[++i]);
        else if (a == "--stream" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--no-vterm")
            withVterm = false;
        else if (a == "--write-stream" && i + 2 < argc) {
            writeName = argv[++i];
            writePath = argv[++i];
        } else
            return Usage();
    }
    // Text that is not a number also reads as zero and stops here.
    if (bytes == 0) return Usage();
    // Writing a stream needs no fonts, so it is done before Qt starts.
    if (!writeName.empty()) return WriteStream(writeName, writePath, bytes);

    // Fonts need a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, not this tool's options. It keeps a reference to the count,
    // so the variable must outlive the application object.
    int qargc = 1;
    QGuiApplication app(qargc, argv);
    QtGlyphRasterizer glyphs(kClassicFamily, 9);
    int cellW = glyphs.TextWidth(), cellH = glyphs.TextHeight();

    std::printf("streams of %.1f MiB, flush every %zu bytes, best of %d rounds, cell %dx%d (%s)\n",
                double(bytes) / (1 << 20), kFlushEvery, rounds, cellW, cellH,
                glyphs.Font().family().toStdString().c_str());
    std::printf("%-14s %14s %14s %8s %14s\n", "stream", "Pelmora MB/s", "libvterm MB/s", "ratio",
                "allocations");
    bool allocated = false;
    for (const bench::StreamInfo& s : bench::AllStreams()) {
        if (!only.empty() && s.name != only) continue;
        std::vector<uint8_t> data = bench::MakeStream(s.kind, bytes);
        // Rounds alternate between the engines so a busy machine slows both alike; best counts.
        Measurement ours;
        // libvterm's best speed; zero means it was not measured, and the table then shows a dash.
        double best = 0;
        for (int round = 0; round < rounds; ++round) {
            Measurement m = MeasurePelmora(data, glyphs, cellW, cellH, minSeconds);
            ours.mbps = std::max(ours.mbps, m.mbps);
            // Added up while the speed takes the maximum, so an allocation in a single round still
            // shows.
            ours.allocations += m.allocations;
#ifdef PELMORA_HAVE_VTERM
            if (withVterm) best = std::max(best, MeasureVterm(data, minSeconds));
#endif
        }
        allocated |= ours.allocations != 0;
        char theirs[32] = "-", ratio[32] = "-";
        if (best > 0) {
            std::snprintf(theirs, sizeof theirs, "%.1f", best);
            // Above 1 Pelmora is the faster: 300 against 150 MB/s prints 2.00.
            std::snprintf(ratio, sizeof ratio, "%.2f", ours.mbps / best);
        }
        std::printf("%-14s %14.1f %14s %8s %14llu\n", std::string(s.name).c_str(), ours.mbps,
                    theirs, ratio, static_cast<unsigned long long>(ours.allocations));
    }
    std::printf("heap allocations during the timed pipeline runs: %s\n",
                allocated ? "SOME (see the table)" : "none");
    // The exit status lets a script notice an allocation without reading the table.
    return allocated ? 1 : 0;
}
