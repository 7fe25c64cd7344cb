// The transfers through the real link and serial thread over ptys: a 500-line BASIC paste
// into a board that needs 30 or 150 ms per line, and a 40,000-byte XMODEM transfer each way
// beside lrzsz's sx sending to its rx, every XMODEM run over the same relay paced at 115200
// baud (11,520 bytes a second each way, as 8-N-1 carries them). Our download and upload each
// reach at least 0.8 of sx to rx, or the run fails. (rx answers the EOT only after waiting a
// second for a repeat, so the runs that end in rx include that second.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "bench/run_failure.h"
#include "support/basic_board.h"
#include "support/lrzsz_peer.h"
#include "support/pty_fixture.h"
#include "support/recording_dialogs.h"
#include "support/scripted_file_dialogs.h"
#include "transfers/normalise_text.h"
#include "transfers/paste_engine.h"
#include "transfers/text_file.h"
#include "transfers/xmodem_driver.h"

namespace pelmora {
namespace {

constexpr size_t kFileSize = 40000;
constexpr uint32_t kLineRate = 11520;  // bytes per second at 115200 baud, 8-N-1
constexpr double kLeastShare = 0.8;    // of the reference's rate

// sx to rx over the relay, once measured: the yardstick of our two directions.
double& ReferenceRate() {
    static double rate = 0;
    return rate;
}

// The rate, and its share of the reference; a share below kLeastShare fails the run.
void ReportRate(benchmark::State& state, double total) {
    const double rate = double(kFileSize) * double(state.iterations()) / total;
    state.counters["bytes_per_s"] = rate;
    if (ReferenceRate() <= 0) return;  // the reference was filtered out
    const double share = rate / ReferenceRate();
    state.counters["share_of_sx_to_rx"] = share;
    if (share < kLeastShare)
        bench::FailRun(state, "only " + std::to_string(share) + " of sx to rx's rate");
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TextFile(size_t n) {
    std::mt19937 rng(42);
    std::string s;
    while (s.size() < n) {
        for (size_t i = 0, len = 10 + rng() % 60; i < len && s.size() < n; ++i)
            s += char(33 + rng() % 94);
        if (s.size() + 2 <= n) s += "\r\n";
    }
    return s;
}

void BM_PasteIntoSlowBoard(benchmark::State& state) {
    const int lines = 500;
    const int digestMs = int(state.range(0));
    double seconds = 0, total = 0;
    for (auto _ : state) {
        test::LiveLink live;
        if (!live.Connect(115200)) {
            bench::FailRun(state, "no link");
            return;
        }
        test::BasicBoard board(live.pty.master, digestMs);
        SerialLink& l = live.link;
        PasteEngine paste(
            live.clock, {l.LinkState, l.BaudRate, l.LastRxTime, l.LastEscTime, l.EchoLinesPending},
            [&l](std::string_view s) { return l.SendString(s); });
        const auto program = test::BasicProgram(lines);
        std::string text;
        for (const auto& line : program) text += line + "\r\n";
        const auto start = std::chrono::steady_clock::now();
        paste.Start(text);
        while (paste.Running()) {
            paste.Step();
            l.Rx().DiscardUnread();
            std::this_thread::sleep_for(std::chrono::milliseconds(paste.Timer3Interval));
        }
        while (board.LineCount() < program.size() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(30 + lines))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (board.Lines() != program || board.Dropped() != 0) bench::FailRun(state, "lines lost");
    }
    state.counters["lines_per_s"] = lines * double(state.iterations()) / total;
}
BENCHMARK(BM_PasteIntoSlowBoard)
    ->Arg(30)
    ->Arg(150)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

struct XmodemBench {
    test::LiveLink live;
    NullPump pump;
    test::TempDir dir;
    ScriptedFileDialogs files;
    RecordingDialogs dialogs;
    bool cancel = false;
    std::string name;
    XmodemDriver driver{live.link.Rx(), live.clock, pump,
                        [this](std::string_view s) { return live.link.SendString(s); },
                        [](std::string_view) {}};
};

void BM_XmodemDownloadFromSx(benchmark::State& state) {
    double seconds = 0, total = 0;
    for (auto _ : state) {
        XmodemBench b;
        if (!b.live.Connect(115200)) return bench::FailRun(state, "no link");
        const std::string data = TextFile(kFileSize);
        WriteWholeFile(b.dir.path + "/src.bin", data);
        test::PeerProcess sx;
        test::Bridge bridge(
            b.live.pty.master,
            [&]() -> test::PeerProcess* {
                return sx.Spawn({"sx", "-b", "-q", "src.bin"}, b.dir.path) ? &sx : nullptr;
            },
            kLineRate);
        b.files.answers = {b.dir.path + "/saved.bin"};
        const auto start = std::chrono::steady_clock::now();
        const XmodemResult r = b.driver.Download(b.files, b.dialogs, b.name, b.cancel);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (r != XmodemResult::Done)
            bench::FailRun(state, "transfer failed: " + std::to_string(int(r)));
        else if (Slurp(b.dir.path + "/saved.bin").compare(0, kFileSize, data))
            bench::FailRun(state, "saved file differs");
    }
    ReportRate(state, total);
}

void BM_XmodemUploadToRx(benchmark::State& state) {
    double seconds = 0, total = 0;
    for (auto _ : state) {
        XmodemBench b;
        if (!b.live.Connect(115200)) return bench::FailRun(state, "no link");
        const std::string data = TextFile(kFileSize);
        WriteWholeFile(b.dir.path + "/up.bas", data);
        test::PeerProcess rx;
        test::Bridge bridge(
            b.live.pty.master, test::RxBoardCommand(b.live.pty.master),
            [&]() -> test::PeerProcess* {
                return rx.Spawn({"rx", "-b", "-q", "got.bin"}, b.dir.path) ? &rx : nullptr;
            },
            kLineRate);
        b.files.answers = {b.dir.path + "/up.bas"};
        const auto start = std::chrono::steady_clock::now();
        const XmodemResult r = b.driver.Upload(b.files, b.dialogs, b.name, b.cancel);
        while (!bridge.peerDone &&
               std::chrono::steady_clock::now() - start < std::chrono::minutes(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        std::string sent;
        ReadTextLines(b.dir.path + "/up.bas", sent);
        NormaliseText(sent, false, true);
        if (r != XmodemResult::Done || Slurp(b.dir.path + "/got.bin") != sent)
            bench::FailRun(state, "transfer failed");
    }
    ReportRate(state, total);
}

// The reference: lrzsz on both ends, bridged pty to pty.
void BM_XmodemSxToRx(benchmark::State& state) {
    double seconds = 0, total = 0;
    for (auto _ : state) {
        test::TempDir dir;
        const std::string data = TextFile(kFileSize);
        WriteWholeFile(dir.path + "/src.bin", data);
        test::PeerProcess rx, sx;
        rx.Spawn({"rx", "-b", "-q", "got.bin"}, dir.path);
        const auto start = std::chrono::steady_clock::now();
        {
            test::Bridge bridge(
                rx.master,
                [&]() -> test::PeerProcess* {
                    return sx.Spawn({"sx", "-b", "-q", "src.bin"}, dir.path) ? &sx : nullptr;
                },
                kLineRate);
            while ((!bridge.peerDone || rx.Poll() < 0) &&
                   std::chrono::steady_clock::now() - start < std::chrono::minutes(1))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (Slurp(dir.path + "/got.bin").compare(0, kFileSize, data))
            bench::FailRun(state, "transfer failed");
    }
    ReferenceRate() = double(kFileSize) * double(state.iterations()) / total;
    state.counters["bytes_per_s"] = ReferenceRate();
}

// The reference first: the two directions are measured against it.
BENCHMARK(BM_XmodemSxToRx)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_XmodemDownloadFromSx)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_XmodemUploadToRx)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace pelmora
