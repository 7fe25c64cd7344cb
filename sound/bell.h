// The synthesised bell: an 8-bit mono 48 kHz PCM WAVE image built with integer arithmetic,
// kept between bells and rebuilt only when the tone asked for changes.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/sound_player.h"

namespace pelmora {

// Owned by the app; written by the main thread (configuration, hot keys), read by the bell thread.
struct BellSettings {
    std::atomic<uint8_t> BellVolume{50};  // percent, 0..100
};

inline constexpr uint32_t kBellSampleRate = 48000;
inline constexpr uint32_t kBellSamplesPerMs = kBellSampleRate / 1000;
inline constexpr uint32_t kWaveHeaderSize = 44;
inline constexpr uint32_t kBellFadeSamples = 480;  // 10 ms
inline constexpr int32_t kBellMinFrequency = 20;
inline constexpr int32_t kBellMinDurationMs = 50;
// Keeps the buffer allocatable and its RIFF sizes within 32 bits whatever a caller asks for.
inline constexpr int32_t kBellMaxDurationMs = 60000;
inline constexpr int32_t kBellMaxVolume = 100;

// sin(i degrees) x 10000, rounded to the nearest integer.
const std::array<int32_t, 360>& BellSineTable();

// What a player needs to know of a WAVE image; pcm points into the image.
struct WaveView {
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    const uint8_t* pcm = nullptr;
    size_t pcmBytes = 0;
};

// Reads a PCM WAVE image (RIFF chunks, "fmt " before "data"). False when it is not one.
bool ParseWave(const uint8_t* wave, size_t n, WaveView& out);

class BellSound {
  public:
    explicit BellSound(SoundPlayer& player) : player_(player) {}

    // Builds the image if the tone differs from the present one, then starts it playing.
    void Play(int32_t frequency, int32_t durationMs, int32_t volume, bool vibrato);

    // The building half of Play, for callers that only want the image.
    const std::vector<uint8_t>& Prepare(int32_t frequency, int32_t durationMs, int32_t volume,
                                        bool vibrato);

    const std::vector<uint8_t>& Wave() const { return buffer_; }
    uint32_t Builds() const { return builds_; }  // how often samples were computed

  private:
    void Build();

    SoundPlayer& player_;
    std::vector<uint8_t> buffer_;
    int64_t frequency_ = 0;  // the tone the buffer holds; duration 0 means no buffer yet
    int64_t duration_ = 0;
    int64_t volume_ = 0;
    bool vibrato_ = false;
    uint32_t builds_ = 0;
};

}  // namespace pelmora
