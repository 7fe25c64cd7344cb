// Key to wire: a typed key through the keyboard, the send path, SendString and the real serial
// thread to the byte at the far end of a pty, at 115200 baud. Keys come at random moments of
// the thread's cycle, as a typist's do; the median must stay within 2 ms.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "bench/run_failure.h"
#include "input/keyboard.h"
#include "pipeline/terminal.h"
#include "serial/link_send.h"
#include "serial/open_port.h"
#include "serial/serial_thread.h"
#include "support/pty_fixture.h"

namespace pelmora {
namespace {

constexpr double kMedianBoundMs = 2.0;

void BM_KeyToWire(benchmark::State& state) {
    const int keys = int(state.range(0));
    std::vector<double> ms;
    for (auto _ : state) {
        test::LiveLink live;
        if (!live.Connect(115200)) return bench::FailRun(state, "no link");
        LinkSend send(live.link);
        Terminal term(live.clock, live.link.Rx(), send);
        Keyboard keyboard(live.clock, term.screen, term.pump, send, live.link.LastRxTime,
                          live.link.LastTxTime);
        std::mt19937 rng(7);
        const int m = live.pty.master;
        for (int i = 0; i < keys; ++i) {
            // Anywhere in the thread's 20 ms cycle.
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 23000));
            char key = char('a' + i % 26);
            const auto t0 = std::chrono::steady_clock::now();
            keyboard.KeyPress(key);
            pollfd p{m, POLLIN, 0};
            char got = 0;
            if (poll(&p, 1, 1000) <= 0 || read(m, &got, 1) != 1 || got != char('a' + i % 26))
                return bench::FailRun(state, "the key did not reach the far end");
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
        }
        live.link.ClosePort();
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters["max_ms"] = ms.back();
    if (median > kMedianBoundMs)
        bench::FailRun(state, "median " + std::to_string(median) + " ms, over 2 ms");
}
BENCHMARK(BM_KeyToWire)->Arg(200)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace pelmora
