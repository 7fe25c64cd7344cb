// What the received-data trace costs the serial thread: one RxDump of a full 250-byte read,
// printable and control bytes, into a ring that a consumer keeps empty. And a PASS line from
// the main thread. Neither may wait, so these are the figures a full ring can only lower.
#include <benchmark/benchmark.h>

#include <string>

#include "diagnostics/diag_trace.h"
#include "support/console_block.h"

namespace pelmora {
namespace {

void BM_RxDumpOfOneRead(benchmark::State& state) {
    test::HeapBlock block;
    test::FixedTime time;
    DiagTrace trace(time);
    trace.Attach(block.Bytes());
    trace.DiagMode = 1;
    std::string read(250, 'x');
    for (size_t i = 0; i < read.size(); i += 5) read[i] = char(i % 32);  // a control byte in five
    ConsoleRing ring = block.Ring();
    for (auto _ : state) {
        trace.RxDump(reinterpret_cast<const uint8_t*>(read.data()), read.size());
        ring.DropUnread();  // stands in for the server, outside what a dump costs
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(read.size()));
}
BENCHMARK(BM_RxDumpOfOneRead);

void BM_PassLine(benchmark::State& state) {
    test::HeapBlock block;
    test::FixedTime time;
    DiagTrace trace(time);
    trace.Attach(block.Bytes());
    trace.DiagMode = 2;
    ConsoleRing ring = block.Ring();
    for (auto _ : state) {
        trace.EscPass("\x1b[12;40H");
        ring.DropUnread();
    }
}
BENCHMARK(BM_PassLine);

}  // namespace
}  // namespace pelmora
