// The benchmarks' entry: Google Benchmark's own, with a failed check turned into exit status 1.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/run_failure.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!pelmora::bench::RunFailed()) return 0;
    std::fprintf(stderr, "a benchmark's check failed\n");
    return 1;
}
