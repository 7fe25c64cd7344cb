// Received-byte streams for measuring the receive pipeline: the traffic kinds a serial
// terminal sees, generated from fixed seeds so every run and every engine gets the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pelmora::bench {

enum class StreamKind {
    kPlainText,     // 80-column text lines ending in CR LF
    kFullScreen,    // cursor moves, colours, erases and text, as a full-screen program sends
    kRegionScroll,  // lines scrolling a region set once with ESC [ 5 ; 20 r
    kRandom,        // uniformly random bytes
    kColourful,     // full-screen traffic whose every few characters carry their own SGR change
};

inline constexpr size_t kDefaultStreamBytes = size_t(16) << 20;

struct StreamInfo {
    StreamKind kind;
    std::string_view name;
};

std::span<const StreamInfo> AllStreams();

// Exactly `bytes` bytes; the same kind, size and seed always give the same stream.
std::vector<uint8_t> MakeStream(StreamKind kind, size_t bytes = kDefaultStreamBytes,
                                uint64_t seed = 1);

}  // namespace pelmora::bench
