// How the throughput measurements feed the pipeline: received bytes with the text layer painted
// after every kPaintEvery of them, far more often than the window's 15 ms ticks would.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pipeline/terminal.h"

namespace pelmora::bench {

constexpr size_t kPaintEvery = 16384;

inline void FeedPainting(Terminal& term, const uint8_t* data, size_t n) {
    for (size_t off = 0; off < n; off += kPaintEvery) {
        term.Feed(data + off, std::min(kPaintEvery, n - off));
        term.screen.PaintText();
    }
}

}  // namespace pelmora::bench
