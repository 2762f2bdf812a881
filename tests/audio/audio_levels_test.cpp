/*
 * Checks the pure level helpers: the mapping from a 0..100 level to a gain factor and a squelch
 * threshold, at four points and per step, the rms, scale and squelch buffer operations, and
 * float-to-16-bit conversion with saturation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "audio/AudioLevels.h"

namespace {

TEST(AudioLevels, GainAndSquelchOfLevels) {
    struct level_case_t {
        int level;
        double gain;
        double squelch;
    };
    // Level 71 is about unity gain, and levels 0 to 100 span 2.7596/0.0862, about 30.1 dB, which
    // is 100 steps of 0.301 dB.
    const level_case_t cases[] = {
        {0, 0.0862, 4.77e-6},
        {50, 0.4878, 0.02763},
        {71, 1.0100, 1.051},
        {100, 2.7596, 160.04},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_NEAR(GainForLevel(c.level), c.gain, c.gain * 1e-3);
        EXPECT_NEAR(SquelchForLevel(c.level), c.squelch, c.squelch * 1e-3);
    }
    // Each step is about 0.301 dB of gain and 1.505 dB of squelch.
    EXPECT_NEAR(20 * std::log10(GainForLevel(51) / GainForLevel(50)), 0.301, 1e-3);
    // The squelch step is five times the gain step, so levels 0 to 100 cover about 150.5 dB, from
    // 4.77e-6 up to 160.04.
    EXPECT_NEAR(20 * std::log10(SquelchForLevel(51) / SquelchForLevel(50)), 1.505, 1e-3);
}

TEST(AudioLevels, ScaleRmsSquelch) {
    std::vector<float> samples = {0.5f, -0.5f, 0.5f, -0.5f};
    EXPECT_FLOAT_EQ(rms(samples.data(), 4), 0.5f);
    scale(samples.data(), 4, 2.0f);
    EXPECT_FLOAT_EQ(samples[1], -1.0f);
    squelch(samples.data(), 4);
    EXPECT_FLOAT_EQ(rms(samples.data(), 4), 0.0f);
    // A count of 0 gives 0 rather than a division by zero.
    EXPECT_FLOAT_EQ(rms(samples.data(), 0), 0.0f);
}

TEST(AudioLevels, FloatToInt16Saturates) {
    struct conversion_case_t {
        float in;
        int16_t out;
    };
    // Conversion scales by 32768: 0.5 becomes 16384 and 100/32768 comes back as exactly 100,
    // results past the int16 range clamp to its ends, and NaN gives 0.
    const conversion_case_t cases[] = {
        {0.0f, 0},
        {0.5f, 16384},
        {-0.5f, -16384},
        {-1.0f, -32768},
        {1.0f, 32767},  // +1.0 is one step beyond the largest sample
        {1.7f, 32767},
        {-2.76f, -32768},
        {1e30f, 32767},
        {-1e30f, -32768},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32768},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {100.0f / 32768.0f, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToInt16(c.in), c.out) << c.in;
    EXPECT_FLOAT_EQ(Int16ToFloat(-32768), -1.0f);
}

}  // namespace
