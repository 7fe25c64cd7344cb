// A benchmark whose result is wrong fails the whole run with a non-zero exit, not only its own
// line of the report: a figure measured on wrong work is no figure.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

namespace pelmora::bench {

inline std::atomic<bool>& RunFailedFlag() {
    static std::atomic<bool> failed{false};
    return failed;
}

inline bool RunFailed() {
    return RunFailedFlag().load();
}

// Marks the benchmark and the run as failed; the caller returns from the benchmark.
inline void FailRun(benchmark::State& state, const std::string& why) {
    RunFailedFlag().store(true);
    state.SkipWithError(why.c_str());
}

}  // namespace pelmora::bench
