/*
 * Synthesises the bell tone as a WAVE image in memory and reads such images back. A request is
 * clamped and compared with the tone already held; only a difference rebuilds the samples, and the
 * buffer then goes to the player. Three partials walk one shared sine table through integer phase
 * accumulators. The buffer belongs to the BellSound object and has no lock, so Prepare and Play
 * must not run on two threads at once.
 */
#include "sound/bell.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pelmora {

namespace {

struct Partial {
    int32_t multiple;
    int32_t weight;
};
constexpr Partial kPartials[3] = {{1, 20}, {2, 20}, {5, 15}};
constexpr int32_t kWeightDivisor = 35;
constexpr int32_t kSineScale = 10000;
constexpr int32_t kVibratoDepthHz = 20;
constexpr int32_t kVibratoRateHz = 75;

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t Get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// One table step per 48000 of accumulated phase, exactly as repeated subtraction would give,
// but in one division so that a huge frequency cannot stall the bell thread.
void Advance(int64_t& acc, int64_t& pos, int64_t add) {
    // Between calls `acc` stays above -48000 and at or below 0, because the division rounds up. At
    // 440 Hz the first partial adds 440 * 360 = 158400 a sample: the first call takes 4 steps and
    // leaves -33600, the second takes 3 and leaves -19200.
    acc += add;
    if (acc > 0) {
        const int64_t steps = (acc + kBellSampleRate - 1) / kBellSampleRate;
        acc -= steps * kBellSampleRate;
        pos = (pos + steps) % 360;
    }
}

}  // namespace

const std::array<int32_t, 360>& BellSineTable() {
    static const std::array<int32_t, 360> table = [] {
        std::array<int32_t, 360> t{};
        for (int i = 0; i < 360; ++i)
            t[i] = static_cast<int32_t>(std::lround(std::sin(i * M_PI / 180.0) * kSineScale));
        return t;
    }();
    return table;
}

// Fields of `out` may already be filled when this fails, so use them only after true.
bool ParseWave(const uint8_t* wave, size_t n, WaveView& out) {
    if (wave == nullptr || n < 12 || std::memcmp(wave, "RIFF", 4) != 0 ||
        std::memcmp(wave + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    size_t at = 12;
    // `at` must never pass n, or this unsigned difference would wrap to a huge room; the checks at
    // the foot of the loop keep it so.
    while (n - at >= 8) {
        const uint8_t* chunk = wave + at;
        const size_t size = Get32(chunk + 4);
        const size_t room = n - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > room || Get16(chunk + 8) != 1) return false;  // PCM only
            out.channels = Get16(chunk + 10);
            out.sampleRate = Get32(chunk + 12);
            out.bitsPerSample = Get16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return false;
            out.pcm = chunk + 8;
            out.pcmBytes = size < room ? size : room;  // a short image plays what it holds
            return out.channels > 0 && out.sampleRate > 0 && out.bitsPerSample > 0;
        }
        if (size > room) return false;
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
        if (at > n) return false;
    }
    return false;
}

const std::vector<uint8_t>& BellSound::Prepare(int32_t frequency, int32_t durationMs,
                                               int32_t volume, bool vibrato) {
    // 64 bits so that the absolute value of the most negative argument exists.
    int64_t f = std::llabs(static_cast<int64_t>(frequency));
    int64_t d = std::llabs(static_cast<int64_t>(durationMs));
    int64_t v = std::llabs(static_cast<int64_t>(volume));
    if (f < kBellMinFrequency) f = kBellMinFrequency;
    if (d < kBellMinDurationMs) d = kBellMinDurationMs;
    if (d > kBellMaxDurationMs) d = kBellMaxDurationMs;
    if (v > kBellMaxVolume) v = kBellMaxVolume;

    // Only a new length resizes the buffer: 100 ms takes 44 + 48 * 100 = 4844 bytes. The tone held
    // starts with duration 0, which no clamped request has, so the first call always builds.
    if (d != duration_) buffer_.assign(kWaveHeaderSize + kBellSamplesPerMs * d, 0);
    // Clamped values are compared, so volumes 100 and 150 share one image.
    if (f == frequency_ && d == duration_ && v == volume_ && vibrato == vibrato_) return buffer_;
    frequency_ = f;
    duration_ = d;
    volume_ = v;
    vibrato_ = vibrato;
    Build();
    return buffer_;
}

void BellSound::Play(int32_t frequency, int32_t durationMs, int32_t volume, bool vibrato) {
    const std::vector<uint8_t>& wave = Prepare(frequency, durationMs, volume, vibrato);
    player_.PlayAsync(wave.data(), wave.size());
}

void BellSound::Build() {
    const int64_t n = kBellSamplesPerMs * duration_;
    uint8_t* h = buffer_.data();
    std::memcpy(h + 0, "RIFF", 4);
    // RIFF counts what follows its first 8 bytes: 44 + n - 8.
    Put32(h + 4, static_cast<uint32_t>(36 + n));
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    Put32(h + 16, 16);
    Put16(h + 20, 1);  // PCM
    Put16(h + 22, 1);  // mono
    Put32(h + 24, kBellSampleRate);
    Put32(h + 28, kBellSampleRate);  // one byte per frame
    Put16(h + 32, 1);
    Put16(h + 34, 8);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, static_cast<uint32_t>(n));

    const std::array<int32_t, 360>& sine = BellSineTable();
    const int64_t r = kBellFadeSamples;
    int64_t pos[3] = {0, 0, 0};
    int64_t acc[3] = {0, 0, 0};
    int64_t pv = 0, av = 0, o = 0;
    for (int64_t j = 0; j < n; ++j) {
        int64_t sum = 0;
        for (int k = 0; k < 3; ++k) sum += sine[pos[k]] * kPartials[k].weight;
        const int64_t s = sum * volume_ / (kWeightDivisor * kSineScale);
        int64_t sample;
        // Both ends fade over 480 samples to the midpoint 128, which is silence in unsigned 8-bit
        // PCM; the shortest tone has 2400 samples, so the fades never meet.
        if (j < r)
            sample = s * j / r + 128;
        else if (n - 1 - j < r)
            sample = s * (n - 1 - j) / r + 128;
        else
            sample = s + 128;
        h[kWaveHeaderSize + j] = static_cast<uint8_t>(sample & 0xFF);

        // The offset swings between -20 and 20 Hz. With the lowest frequency clamped to 20, the
        // sum below never goes negative and no phase runs backwards.
        if (vibrato_) o = sine[pv] * kVibratoDepthHz / kSineScale;
        for (int k = 0; k < 3; ++k)
            Advance(acc[k], pos[k], (frequency_ + o) * 360 * kPartials[k].multiple);
        Advance(av, pv, kVibratoRateHz * 360);
    }
    ++builds_;
}

}  // namespace pelmora
