// Soak of the receive road: 64 MiB written into a pty, read by the real TSerialThread into
// the RxRing, taken out by a consumer that checks every byte arrives once and in order.
// And the transmit road: 255-byte strings through SendString and the thread to the pty.
#include <benchmark/benchmark.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "bench/run_failure.h"
#include "core/host.h"
#include "serial/open_port.h"
#include "serial/serial_thread.h"

namespace pelmora {
namespace {

// Quiet dialogs: a bench has nobody to answer them.
class NoDialogs final : public Dialogs {
  public:
    void ShowMessage(std::string_view) override {}
    void ShowError(std::string_view, std::string_view t) override { last = t; }
    void ShowWarning(std::string_view, std::string_view t) override { last = t; }
    Answer AbortRetryIgnore(std::string_view, std::string_view t) override {
        last = t;
        return Answer::Abort;
    }
    std::string last;
};

// A position-dependent byte: a lost, doubled or swapped byte shows as a mismatch.
inline uint8_t PatternAt(uint64_t i) {
    return static_cast<uint8_t>(i % 251);
}

struct Pty {
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        grantpt(master);
        unlockpt(master);
        path = ptsname(master);
    }
    ~Pty() { close(master); }
    int master;
    std::string path;
};

void BM_PtyToRxRing(benchmark::State& state) {
    const uint64_t total = static_cast<uint64_t>(state.range(0)) << 20;
    for (auto _ : state) {
        PollClock clock;
        SerialLink link(clock);
        NoDialogs dialogs;
        Pty pty;
        bool paused = false;
        OpenPort(link, dialogs, clock, pty.path, 1152000, 8, 0, 1, paused);
        if (!link.Connected()) {
            bench::FailRun(state, "open failed: " + dialogs.last);
            return;
        }
        TSerialThread thread(link);
        thread.Start();

        // Gives up when the consumer does, so a stalled link cannot leave it blocked.
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
            uint8_t buf[4096];
            uint64_t sent = 0;
            while (sent < total && !stop.load()) {
                const size_t n = std::min<uint64_t>(sizeof buf, total - sent);
                for (size_t i = 0; i < n; ++i) buf[i] = PatternAt(sent + i);
                pollfd p{pty.master, POLLOUT, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                const ssize_t w = write(pty.master, buf, n);
                if (w < 0 && errno != EAGAIN) return;
                if (w > 0) sent += static_cast<uint64_t>(w);
            }
        });

        uint64_t got = 0, wrong = 0;
        uint8_t b;
        const uint64_t start = clock.NowMs();
        // A pty holds only a few KiB, and the thread stops reading when it finds the queue
        // empty, so 64 MiB take a couple of minutes here; give up only when it clearly stalls.
        while (got < total && clock.NowMs() - start < 600000 && link.Connected()) {
            if (!link.Rx().Pop(b)) {
                // The receive pump takes the ring once per 15 ms tick; 1 ms is quick enough.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (b != PatternAt(got)) ++wrong;
            ++got;
        }
        stop.store(true);
        writer.join();
        const bool linkLost = !link.Connected();
        link.ClosePort();
        thread.Stop();
        if (got != total || wrong != 0) {
            bench::FailRun(state, "received " + std::to_string(got) + " of " +
                                      std::to_string(total) + ", " + std::to_string(wrong) +
                                      " wrong" + (linkLost ? ", link lost" : ""));
            return;
        }
        state.counters["MiB"] = static_cast<double>(got >> 20);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_PtyToRxRing)->Arg(64)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// SendString queues a string only when the queue has nearly drained, so the transmit road
// moves about two strings per thread cycle whatever the line could take.
void BM_SendStringToPty(benchmark::State& state) {
    const uint64_t total = static_cast<uint64_t>(state.range(0)) << 10;
    for (auto _ : state) {
        PollClock clock;
        SerialLink link(clock);
        NoDialogs dialogs;
        Pty pty;
        bool paused = false;
        OpenPort(link, dialogs, clock, pty.path, 1152000, 8, 0, 1, paused);
        if (!link.Connected()) {
            bench::FailRun(state, "open failed: " + dialogs.last);
            return;
        }
        TSerialThread thread(link);
        thread.Start();
        std::atomic<uint64_t> received{0};
        std::atomic<uint64_t> wrong{0};
        std::thread reader([&] {
            uint8_t buf[4096];
            while (received.load() < total) {
                pollfd p{pty.master, POLLIN, 0};
                if (poll(&p, 1, 2000) <= 0) return;
                ssize_t r = read(pty.master, buf, sizeof buf);
                if (r <= 0) return;
                for (ssize_t i = 0; i < r; ++i)
                    if (buf[i] != PatternAt(received + i)) ++wrong;
                received += static_cast<uint64_t>(r);
            }
        });
        uint64_t queued = 0;
        std::string s;
        // A queue that stops draining (SendString refusing for two seconds on end) or a link
        // closed by an error ends the run instead of queueing forever.
        bool refused = false;
        int refusals = 0;
        while (queued < total && link.Connected()) {
            s.clear();
            for (uint64_t i = 0; i < 255 && queued + i < total; ++i) s += PatternAt(queued + i);
            if (link.SendString(s)) {
                queued += s.size();
                refusals = 0;
            } else if (++refusals == 10) {
                refused = true;
                break;
            }
        }
        reader.join();
        const bool linkLost = !link.Connected();
        link.ClosePort();
        thread.Stop();
        if (received != total || wrong != 0 || refused) {
            bench::FailRun(state, "sent " + std::to_string(received.load()) + " of " +
                                      std::to_string(total) + ", " + std::to_string(wrong.load()) +
                                      " wrong" + (refused ? ", string refused" : "") +
                                      (linkLost ? ", link lost" : ""));
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_SendStringToPty)->Arg(64)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
