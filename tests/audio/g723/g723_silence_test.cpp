// Silence compression: silent input becomes SID and untransmitted frames, comfort noise keeps
// the background's level, and speech after silence starts without a click.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/audio/g723/G723TestAudio.h"

namespace zorvi::test {
namespace {

constexpr int kFrame = kG723FrameSamples;

int CountSize(const std::vector<int>& sizes, int size, size_t from = 0) {
    return static_cast<int>(std::count(sizes.begin() + from, sizes.end(), size));
}

TEST(G723SilenceTest, SilentInputBecomesSidAndUntransmittedFrames) {
    // A loud background is learnt slowly (about 1 dB in 4 frames), so no word is lost to it.
    struct Case {
        const char* name;
        std::vector<int16_t> input;
        size_t settled;  // frames before the background is known
    };
    const Case cases[] = {
        {"digital silence", std::vector<int16_t>(100 * kFrame, 0), 8},
        {"quiet noise", WhiteNoise(100 * kFrame, 30.0), 8},
        {"louder noise", WhiteNoise(200 * kFrame, 300.0, 3), 130},
    };
    for (const auto& c : cases) {
        for (int rate : {5300, 6300}) {
            std::vector<int> sizes;
            EncodeStream(c.input, rate, {1, 0, 1}, &sizes);
            ASSERT_EQ(sizes.size(), c.input.size() / kFrame);
            const size_t settled = c.settled;
            EXPECT_EQ(CountSize(sizes, 4, settled) + CountSize(sizes, 1, settled),
                      int(sizes.size() - settled))
                << c.name << " " << rate;
            EXPECT_GT(CountSize(sizes, 1), int(sizes.size() - settled) * 2 / 3)
                << c.name << " " << rate;
            EXPECT_GT(CountSize(sizes, 4), 0) << c.name << " " << rate;

            std::vector<int> plain;
            EncodeStream(c.input, rate, {1, 0, 0}, &plain);
            EXPECT_EQ(CountSize(plain, rate == 6300 ? 24 : 20), int(plain.size()))
                << c.name << ": without UseVx every frame is active";
        }
    }
}

// The SID gain reaches an excitation RMS of about 340, so white noise is tested below that.
TEST(G723SilenceTest, ComfortNoiseKeepsTheBackgroundLevel) {
    for (double rms : {30.0, 120.0, 300.0}) {
        const auto input = WhiteNoise(150 * kFrame, rms, 11);
        const auto stream = EncodeStream(input, 5300, {1, 0, 1});
        const auto decoded = DecodeStream(stream, 0);
        ASSERT_EQ(decoded.size(), input.size());
        const size_t from = 50 * kFrame;
        const double level = Rms(decoded.data() + from, decoded.size() - from);
        EXPECT_GT(level, rms / 2) << rms;  // within 6 dB
        EXPECT_LT(level, rms * 2) << rms;
    }
}

// A vowel-like voiced sound (120 Hz pulses through two formant resonators) that fades in
// over 60 ms, so any burst the decoder adds at the switch from comfort noise stands out.
std::vector<int16_t> FadingInVowel(size_t count, double rms) {
    std::vector<double> x(count);
    double y1[2] = {}, y2[2] = {};
    const double freq[2] = {700.0, 1200.0};
    for (size_t n = 0; n < count; ++n) {
        double v = (n % 67 == 0) ? 1000.0 : 0.0;
        for (int f = 0; f < 2; ++f) {
            const double r = 0.97;
            const double c = 2 * r * std::cos(2 * 3.14159265358979 * freq[f] / 8000.0);
            const double out = v + c * y1[f] - r * r * y2[f];
            y2[f] = y1[f];
            y1[f] = out;
            v = out;
        }
        x[n] = v;
    }
    double sum = 0;
    for (double v : x)
        sum += v * v;
    const double scale = rms / std::sqrt(sum / count);
    std::vector<int16_t> out(count);
    for (size_t n = 0; n < count; ++n) {
        const double ramp = std::min(1.0, double(n) / 480.0);
        out[n] = static_cast<int16_t>(std::lround(x[n] * scale * ramp));
    }
    return out;
}

TEST(G723SilenceTest, SpeechAfterSilenceStartsWithoutAClick) {
    const auto vowel = FadingInVowel(30 * kFrame, 3000.0);
    const auto lead = WhiteNoise(40 * kFrame, 50.0, 5);
    for (int rate : {5300, 6300}) {
        std::vector<int16_t> input = lead;
        input.insert(input.end(), vowel.begin(), vowel.end());
        std::vector<int> sizes;
        const auto stream = EncodeStream(input, rate, {1, 0, 1}, &sizes);
        const auto decoded = DecodeStream(stream, 0);
        ASSERT_EQ(decoded.size(), input.size());

        // Silent frames until the vowel, active frames from then on.
        size_t onset = 0;
        for (size_t f = 20; f < sizes.size(); ++f) {
            if (sizes[f] > 4) {
                onset = f;
                break;
            }
        }
        ASSERT_GE(onset, 40u) << rate;
        ASSERT_LE(onset, 43u) << rate;
        EXPECT_EQ(CountSize(sizes, rate == 6300 ? 24 : 20, onset), int(sizes.size() - onset));

        // The coder delays by one subframe. Around the switch, no 5 ms block of the output may
        // be more than 6 dB above the loudest input block within 10 ms of it.
        constexpr int kBlock = 40;
        constexpr int kDelay = 60;
        for (size_t b = (onset - 2) * kFrame; b < (onset + 4) * kFrame; b += kBlock) {
            const double out = Rms(decoded.data() + b + kDelay, kBlock);
            double in = 50.0;
            for (size_t n = b - 2 * kBlock; n <= b + 2 * kBlock; n += kBlock / 2) {
                in = std::max(in, Rms(input.data() + n, kBlock));
            }
            EXPECT_LT(out, 2.0 * in) << "rate " << rate << " block at " << b;
        }
    }
}

}  // namespace
}  // namespace zorvi::test
