/*
 * Checks the bell's synthesis, its WAVE image and the parser that reads such images back. Prepare
 * builds an image from frequency, duration, volume and vibrato; Play hands it to the player, here
 * one that records. The sound is pinned from several sides: the sine table, the header bytes,
 * peaks, repetition, fades and golden samples. Further tests cover argument limits, reuse of an
 * unchanged image and damaged input to ParseWave.
 */
#include "sound/bell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace pelmora {
namespace {

class RecordingPlayer final : public SoundPlayer {
  public:
    // Copies the bytes, so a recorded image stays as it was played when the bell later builds
    // another.
    void PlayAsync(const uint8_t* wave, size_t n) override { played.emplace_back(wave, wave + n); }
    std::vector<std::vector<uint8_t>> played;
};

// Samples follow the 44-byte header as unsigned bytes with silence at 128; subtracting it gives a
// signed swing, so byte 41 is -87.
int Deviation(const std::vector<uint8_t>& wave, size_t j) {
    return wave[44 + j] - 128;
}

TEST(BellSineTable, HoldsRoundedSinesOfWholeDegrees) {
    const auto& sine = BellSineTable();
    // Entries are sines times 10000, indexed by degree: sin 30 = 0.5 is held as 5000.
    EXPECT_EQ(sine[0], 0);
    EXPECT_EQ(sine[1], 175);  // 174.52...
    EXPECT_EQ(sine[4], 698);  // 697.56...
    EXPECT_EQ(sine[30], 5000);
    EXPECT_EQ(sine[90], 10000);
    EXPECT_EQ(sine[180], 0);
    EXPECT_EQ(sine[210], -5000);
    EXPECT_EQ(sine[270], -10000);
    EXPECT_EQ(sine[359], -175);
}

TEST(BellSound, HundredMillisecondImageHasTheFixedHeader) {
    RecordingPlayer player;
    BellSound bell(player);
    const std::vector<uint8_t>& wave = bell.Prepare(440, 100, 50, true);
    // 100 ms at 48 samples per ms is 4800 one-byte samples, plus the 44 header bytes.
    ASSERT_EQ(wave.size(), 4844u);
    const uint8_t header[44] = {'R',  'I',  'F',  'F',  0xE4, 0x12, 0x00, 0x00,  // 36 + 4800
                                'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',
                                16,   0,    0,    0,     // fmt chunk size
                                1,    0,    1,    0,     // PCM, mono
                                0x80, 0xBB, 0x00, 0x00,  // 48000 Hz
                                0x80, 0xBB, 0x00, 0x00,  // 48000 bytes per second
                                1,    0,    8,    0,     // 1 byte per frame, 8 bits
                                'd',  'a',  't',  'a',  0xC0, 0x12, 0x00, 0x00};  // 4800 data bytes
    EXPECT_EQ(std::vector<uint8_t>(wave.begin(), wave.begin() + 44),
              std::vector<uint8_t>(header, header + 44));
    // The fades reach zero at both ends, so the wave starts and stops at the silent level.
    EXPECT_EQ(wave[44], 128);
    EXPECT_EQ(wave.back(), 128);

    WaveView view;
    ASSERT_TRUE(ParseWave(wave.data(), wave.size(), view));
    EXPECT_EQ(view.sampleRate, 48000u);
    EXPECT_EQ(view.channels, 1);
    EXPECT_EQ(view.bitsPerSample, 8);
    // The view points into the image and copies nothing, so the image must outlive it.
    EXPECT_EQ(view.pcm, wave.data() + 44);
    EXPECT_EQ(view.pcmBytes, 4800u);
}

TEST(BellSound, LoudnessFollowsVolumeWithinTheByteRange) {
    RecordingPlayer player;
    BellSound bell(player);
    struct Case {
        int volume;
        int lowPeak, highPeak;
    } cases[] = {{100, 100, 110}, {50, 50, 55}, {10, 9, 11}, {0, 0, 0}};
    for (const Case& c : cases) {
        const std::vector<uint8_t>& wave = bell.Prepare(440, 100, c.volume, true);
        int peak = 0;
        for (size_t j = 0; j < 4800; ++j) peak = std::max(peak, std::abs(Deviation(wave, j)));
        EXPECT_GE(peak, c.lowPeak) << "volume " << c.volume;
        EXPECT_LE(peak, c.highPeak) << "volume " << c.volume;
    }
}

// At 480 Hz every partial moves a whole number of degrees per 100 samples, so without vibrato the
// full-level part repeats every 100 samples: this pins the pitch, the locked partials and lets
// the fades be checked against the level they scale.
TEST(BellSound, SteadyToneRepeatsAndFadesScaleItLinearly) {
    RecordingPlayer player;
    BellSound bell(player);
    const std::vector<uint8_t> wave = bell.Prepare(480, 100, 100, false);
    // n is the sample count and r the length of each fade: 480 samples, or 10 ms. Full level
    // covers samples 480 to 4319.
    const int64_t n = 4800, r = 480;
    // Worked by hand: after 481 samples the partials stand at 292, 224 and 18 degrees.
    EXPECT_EQ(wave[44 + 480], 41);  // (-9511 x 20 + -5878 x 20 + 0) x 100 / 350000 = -87
    EXPECT_EQ(wave[44 + 481], 49);  // (-9272 x 20 + -6947 x 20 + 3090 x 15) x 100 / 350000 = -79
    for (int64_t j = r; j + 100 < n - r; ++j)
        ASSERT_EQ(Deviation(wave, j), Deviation(wave, j + 100)) << "sample " << j;
    for (int64_t j = 0; j < r; ++j) {
        // 500 is a multiple of the 100-sample period, so j + 500 has the same phase as j but lies
        // at full level, between 500 and 979. The fade-out below looks back 500 for the same
        // reason, to 3820 up to 4299.
        const int64_t full = Deviation(wave, j + 500);
        ASSERT_EQ(Deviation(wave, j), full * j / r) << "fade-in sample " << j;
    }
    for (int64_t j = n - r; j < n; ++j) {
        const int64_t full = Deviation(wave, j - 500);
        // The factor runs from 479/480 at sample 4320 down to 0 at sample 4799.
        ASSERT_EQ(Deviation(wave, j), full * (n - 1 - j) / r) << "fade-out sample " << j;
    }
}

// Each byte changes the running hash, so the result depends on order as well as content. The
// product is meant to wrap at 32 bits, which is well defined for unsigned values.
uint32_t Fnv1a(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Golden figures of the real bell, computed apart from this code by a plain transcription of the
// synthesis with its step-by-step loops; they pin the phase rounding and the vibrato exactly.
TEST(BellSound, RealBellMatchesGoldenSamples) {
    struct Case {
        int volume;
        bool vibrato;
        uint32_t hash;
        uint8_t samples[9];  // at 479, 480, 481, 1000, 2400, 3333, 4319, 4320, 4321
    } cases[] = {
        {100, true, 0xa0608748u, {143, 151, 154, 230, 212, 127, 178, 179, 177}},
        {50, true, 0xdabffa6du, {135, 139, 141, 179, 170, 128, 153, 153, 152}},
        {100, false, 0x3e529f4du, {98, 108, 120, 189, 128, 102, 137, 147, 158}},
    };
    // 479 and 480 are the last fade-in sample and the first at full level; 4319 and 4320 are the
    // last at full level and the first of the fade-out. The hash covers the samples between these
    // points.
    const size_t at[9] = {479, 480, 481, 1000, 2400, 3333, 4319, 4320, 4321};
    RecordingPlayer player;
    BellSound bell(player);
    for (const Case& c : cases) {
        const std::vector<uint8_t>& wave = bell.Prepare(440, 100, c.volume, c.vibrato);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(wave[44 + at[i]], c.samples[i])
                << "volume " << c.volume << ", vibrato " << c.vibrato << ", sample " << at[i];
        EXPECT_EQ(Fnv1a(wave.data() + 44, 4800), c.hash);
    }
}

TEST(BellSound, VibratoBendsThePitch) {
    RecordingPlayer player;
    BellSound bell(player);
    const std::vector<uint8_t> wave = bell.Prepare(480, 100, 100, true);
    int differing = 0;
    // The same comparison finds no difference without vibrato; here more than 1000 of the 3740
    // pairs must differ.
    for (int64_t j = 480; j + 100 < 4320; ++j)
        differing += Deviation(wave, j) != Deviation(wave, j + 100);
    EXPECT_GT(differing, 1000);
}

TEST(BellSound, ArgumentsAreMadeAbsoluteAndClamped) {
    RecordingPlayer player;
    // Two separate bells, so the one under test builds from the raw arguments and cannot replay an
    // image made from the corrected ones.
    BellSound expected(player), actual(player);
    // The sign is dropped before the limits apply: -440 Hz becomes 440, not the minimum of 20.
    // Durations start at 50 ms and volume ends at 100. INT32_MIN has no positive int counterpart,
    // so a plain abs on it would overflow; it must still come out as volume 100.
    struct Case {
        int f, d, v;     // asked for
        int ef, ed, ev;  // what is built
    } cases[] = {
        {5, 10, 150, 20, 50, 100},
        {-440, -100, -50, 440, 100, 50},
        {0, 0, 0, 20, 50, 0},
        {-INT32_MAX, 200, INT32_MIN, INT32_MAX, 200, 100},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> want = expected.Prepare(c.ef, c.ed, c.ev, true);
        EXPECT_EQ(actual.Prepare(c.f, c.d, c.v, true), want)
            << c.f << " Hz, " << c.d << " ms, volume " << c.v;
    }
    EXPECT_EQ(actual.Prepare(5, 10, 150, true).size(), 44u + 2400u);
}

TEST(BellSound, HugeDurationIsCappedSoTheImageStaysConsistent) {
    RecordingPlayer player;
    BellSound bell(player);
    // Uncapped, this would need about 103 thousand million samples, far beyond the 32-bit sizes in
    // the header.
    const std::vector<uint8_t>& wave = bell.Prepare(440, INT32_MAX, 50, true);
    ASSERT_EQ(wave.size(), 44u + 48u * kBellMaxDurationMs);
    WaveView view;
    ASSERT_TRUE(ParseWave(wave.data(), wave.size(), view));
    EXPECT_EQ(view.pcmBytes, 48u * kBellMaxDurationMs);
}

TEST(BellSound, UnchangedToneIsReplayedWithoutRebuilding) {
    RecordingPlayer player;
    BellSound bell(player);
    bell.Play(440, 100, 50, true);
    bell.Play(440, 100, 50, true);
    // Equal arguments reuse the image, so two plays cost one build; below, a change in a single
    // argument costs one more each time.
    EXPECT_EQ(bell.Builds(), 1u);
    ASSERT_EQ(player.played.size(), 2u);
    EXPECT_EQ(player.played[0], player.played[1]);

    bell.Play(440, 100, 55, true);  // volume
    EXPECT_EQ(bell.Builds(), 2u);
    EXPECT_NE(player.played[2], player.played[1]);
    bell.Play(440, 100, 55, false);  // vibrato
    bell.Play(441, 100, 55, false);  // frequency
    bell.Play(441, 120, 55, false);  // duration
    EXPECT_EQ(bell.Builds(), 5u);
    EXPECT_EQ(player.played[5].size(), 44u + 48u * 120u);
    // Only the latest image is kept, so returning to 100 ms builds again, and the result must
    // equal the earlier one byte for byte.
    bell.Play(441, 100, 55, false);  // back to a duration seen before still rebuilds its image
    EXPECT_EQ(bell.Builds(), 6u);
    EXPECT_EQ(player.played[6], player.played[4]);
}

TEST(ParseWave, RejectsWhatIsNotAPcmWave) {
    RecordingPlayer player;
    BellSound bell(player);
    const std::vector<uint8_t> good = bell.Prepare(440, 100, 50, true);
    WaveView view;
    EXPECT_FALSE(ParseWave(nullptr, 0, view));
    // One byte short of the 12 that hold RIFF, the size and WAVE.
    EXPECT_FALSE(ParseWave(good.data(), 11, view));
    // 12 bytes of RIFF header, 8 of chunk header and 16 of format end exactly here.
    EXPECT_FALSE(ParseWave(good.data(), 36, view));  // no data chunk

    std::vector<uint8_t> bad = good;
    bad[8] = 'X';  // not WAVE
    EXPECT_FALSE(ParseWave(bad.data(), bad.size(), view));
    bad = good;
    bad[20] = 3;  // float samples
    EXPECT_FALSE(ParseWave(bad.data(), bad.size(), view));
    bad = good;
    // With a size of 0xFFFFFFFF, an offset added up in 32 bits would wrap to a small value and
    // seem to lie inside the image.
    bad[16] = 0xFF, bad[17] = 0xFF, bad[18] = 0xFF, bad[19] = 0xFF;  // chunk beyond the image
    EXPECT_FALSE(ParseWave(bad.data(), bad.size(), view));

    // The header still promises 4800 bytes, but 1044 - 44 = 1000 are present. A data chunk that
    // runs past the end is shortened, whereas a format chunk that does so is refused.
    ASSERT_TRUE(ParseWave(good.data(), 1044, view));  // cut short: plays what is there
    EXPECT_EQ(view.pcmBytes, 1000u);
}

}  // namespace
}  // namespace pelmora
