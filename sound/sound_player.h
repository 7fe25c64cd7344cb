// The one thing the bell needs from the platform: play a WAVE image without waiting.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmora {

class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    // Starts playing and returns at once. The player copies what it needs, so the caller may
    // rewrite the image after the call. Without a usable output device it stays silent.
    virtual void PlayAsync(const uint8_t* wave, size_t n) = 0;
};

}  // namespace pelmora
