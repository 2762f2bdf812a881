// Frame format, options, independent instances on threads, and malformed frames.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "audio/g723/G723BitWriter.h"
#include "tests/audio/g723/G723TestAudio.h"

namespace zorvi::test {
namespace {

// Samples per frame; inputs are sized in whole frames, and each g723_encode call reads one such
// slice.
constexpr int kFrame = kG723FrameSamples;

// A tone with a little noise; distinct inputs for distinct instances.
std::vector<int16_t> ToneWithNoise(size_t frames, double freq, uint32_t seed) {
    // The tone is added to the noise sample by sample at 8 kHz. With freq 300 and n = 10 the phase
    // is 0.75π, so the tone adds about 2828. Peaks stay near 4000 plus the noise, well inside
    // int16.
    auto out = WhiteNoise(frames * kFrame, 200.0, seed);
    for (size_t n = 0; n < out.size(); ++n) {
        const double v = out[n] + 4000.0 * std::sin(2 * 3.14159265358979 * freq * n / 8000.0);
        out[n] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

// g723_size reads only the two low bits of the first byte: 0 gives 24, 1 gives 20, 2 gives 4 and 3
// gives 1. Trying all 256 values shows that the upper bits never matter; 0x86, with low bits 2,
// must give 4.
TEST(G723FormatTest, SizeFollowsTheTypeBits) {
    const int sizes[4] = {24, 20, 4, 1};
    for (int b = 0; b < 256; ++b) {
        const uint8_t first = static_cast<uint8_t>(b);
        EXPECT_EQ(g723_size(&first), sizes[b & 3]) << b;
    }
}

TEST(G723FormatTest, EncoderRateGivesTheFrameType) {
    struct Case {
        int rate;
        int type;
        int bytes;
    };
    // Only 6300 selects 24-byte type-0 frames; 5300 and the other listed rates, 5000 and 0, all
    // give 20-byte type-1 frames.
    const Case cases[] = {{6300, 0, 24}, {5300, 1, 20}, {5000, 1, 20}, {0, 1, 20}};
    const auto input = ToneWithNoise(5, 300.0, 1);
    for (const auto& c : cases) {
        // The third option stays off in both sets, so every frame of the tone must be an active
        // frame.
        for (const g723_options_t& options : {g723_options_t{0, 0, 0}, g723_options_t{1, 1, 0}}) {
            g723_state_t* state = g723_init(c.rate, &options);
            ASSERT_NE(state, nullptr);
            for (int f = 0; f < 5; ++f) {
                uint8_t frame[kG723MaxFrameBytes];
                const int bytes = g723_encode(state, input.data() + f * kFrame, frame);
                EXPECT_EQ(bytes, c.bytes) << c.rate;
                EXPECT_EQ(frame[0] & 3, c.type) << c.rate;
                // The size read back from the type bits must match the count the encoder returned,
                // so a stream can be split by its first bytes alone.
                EXPECT_EQ(g723_size(frame), bytes) << c.rate;
            }
            g723_cleanup(state);
        }
    }
}

TEST(G723FormatTest, MixedPayloadDecodesToOneBlockPerFrame) {
    // One frame of each type: 5.3 kbit/s, 6.3 kbit/s, SID, untransmitted (49 bytes).
    const auto speech = ToneWithNoise(4, 440.0, 2);
    const auto at53 = EncodeStream(speech, 5300, {1, 0, 0});
    const auto at63 = EncodeStream(speech, 6300, {1, 0, 0});
    const auto silent = SilenceFrames(5300);
    ASSERT_EQ(silent.size(), 5u);

    // The offsets follow from the sizes: the 20-byte frame at 0, the 24-byte frame at 20, the
    // 4-byte SID at 44 and the 1-byte frame at 48, 49 bytes in all.
    std::vector<uint8_t> payload(at53.end() - 20, at53.end());
    payload.insert(payload.end(), at63.end() - 24, at63.end());
    payload.insert(payload.end(), silent.begin(), silent.begin() + 5);  // SID, untransmitted
    ASSERT_EQ(payload.size(), 49u);
    EXPECT_EQ(payload[0] & 3, 1);
    EXPECT_EQ(payload[20] & 3, 0);
    EXPECT_EQ(payload[44] & 3, 2);
    EXPECT_EQ(payload[48] & 3, 3);

    int blocks = 0;
    // The decoder must split the payload by its type bits and give a full frame of samples for
    // each of the four frames, the untransmitted one included.
    const auto decoded = DecodeStream(payload, 0, &blocks);
    EXPECT_EQ(blocks, 4);
    EXPECT_EQ(decoded.size(), 4u * kFrame);
}

TEST(G723FormatTest, PostfilterOptionChangesOnlyTheDecodedSound) {
    const auto stream = EncodeStream(ToneWithNoise(20, 250.0, 3), 6300, {1, 0, 0});
    const auto plain = DecodeStream(stream, 0);
    const auto filtered = DecodeStream(stream, 1);
    ASSERT_EQ(plain.size(), filtered.size());
    // The two outputs differ, while a second plain decode repeats the first exactly, so the
    // difference comes from the option and not from varying results.
    EXPECT_NE(plain, filtered);
    EXPECT_EQ(DecodeStream(stream, 0), plain) << "decoding is repeatable";
}

TEST(G723FormatTest, HighPassOptionRemovesAnOffset) {
    auto input = ToneWithNoise(60, 300.0, 4);
    for (auto& s : input) {
        // This gives the input a constant offset of 6000, with the tone swinging about ±2000
        // around it, for the high-pass option to remove.
        s = static_cast<int16_t>(s / 2 + 6000);
    }
    double mean[2] = {};
    for (int hp = 0; hp < 2; ++hp) {
        const auto decoded = DecodeStream(EncodeStream(input, 5300, {hp, 0, 0}), 0);
        // Only the last 40 of the 60 frames count, so the mean is divided by 40 * kFrame samples.
        for (size_t n = 20 * kFrame; n < decoded.size(); ++n) {
            mean[hp] += decoded[n];
        }
        mean[hp] /= double(decoded.size() - 20 * kFrame);
    }
    EXPECT_LT(std::fabs(mean[1]), 200.0);
    EXPECT_GT(std::fabs(mean[0]), std::fabs(mean[1]));
}

TEST(G723FormatTest, InstancesOnThreadsGiveTheBytesOfEachAlone) {
    struct Job {
        int rate;
        g723_options_t options;
        std::vector<int16_t> input;
        std::vector<uint8_t> alone = {};
        std::vector<uint8_t> together = {};
        std::vector<int16_t> decodedAlone = {};
        std::vector<int16_t> decodedTogether = {};
    };
    // All jobs are pushed before any thread starts, because the lambdas hold references into the
    // vector, and it must not grow while they run.
    std::vector<Job> jobs;
    jobs.push_back({6300, {1, 0, 0}, ToneWithNoise(40, 200.0, 5)});
    jobs.push_back({5300, {0, 0, 1}, ToneWithNoise(40, 330.0, 6)});
    jobs.push_back({6300, {0, 1, 1}, ToneWithNoise(40, 470.0, 7)});
    jobs.push_back({5300, {1, 1, 0}, ToneWithNoise(40, 610.0, 8)});
    for (auto& job : jobs) {
        // Silence in the middle exercises the SID path of the instances with UseVx.
        std::fill(job.input.begin() + 10 * kFrame, job.input.begin() + 25 * kFrame, 0);
        job.alone = EncodeStream(job.input, job.rate, job.options);
        job.decodedAlone = DecodeStream(job.alone, job.options.UsePf);
    }
    std::vector<std::thread> threads;
    for (auto& job : jobs) {
        threads.emplace_back([&job] {
            job.together = EncodeStream(job.input, job.rate, job.options);
            job.decodedTogether = DecodeStream(job.together, job.options.UsePf);
        });
    }
    // Joining before the comparisons makes every together field complete and visible here.
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& job : jobs) {
        // The threaded results match the sequential ones despite four differently configured
        // instances running at once.
        EXPECT_EQ(job.together, job.alone) << job.rate;
        EXPECT_EQ(job.decodedTogether, job.decodedAlone) << job.rate;
    }
}

// Frames no encoder of ours makes: the decoder conceals or plays them, never crashes, and
// plays the good frames that follow.
TEST(G723FormatTest, MalformedFramesAreDecodedSafely) {
    // G723BitWriter writes the fields in order from bit 0, and the first 2 bits are the frame type
    // that g723_size reads.
    struct Field {
        uint32_t value;
        int bits;
    };
    struct Case {
        const char* name;
        int bytes;
        std::vector<Field> fields;  // written from the first bit on, the rest stays zero
    };
    // The field widths add up to the frame size: all ones at 6.3 kbit/s is 2 + 30 + 5 * 32 = 192
    // bits, or 24 bytes; at 5.3 kbit/s it is 160 bits, or 20 bytes; a SID is 32 bits; 0xff has low
    // bits 3, the 1-byte type.
    const std::vector<Case> cases = {
        {"forbidden first pitch code", 24, {{0, 2}, {0, 24}, {124, 7}}},
        {"forbidden second pitch code", 20, {{1, 2}, {0, 24}, {10, 7}, {0, 2}, {127, 7}}},
        {"pitch gain beyond the short-lag book",
         24,
         {{0, 2}, {0, 24}, {20, 7}, {0, 2}, {20, 7}, {0, 2}, {85 * 24, 12}}},
        {"pitch gain beyond the long-lag book",
         20,
         {{1, 2}, {0, 24}, {80, 7}, {0, 2}, {80, 7}, {0, 2}, {170 * 24 + 3, 12}}},
        {"pulse positions beyond the codebook",
         24,
         {{0, 2},
          {0, 24},
          {60, 7},
          {0, 2},
          {60, 7},
          {0, 2},
          {0, 48},
          {0, 5},
          {8191, 13},
          {0xffff, 16}}},
        {"all ones at 6.3 kbit/s",
         24,
         {{0, 2},
          {0x3fffffff, 30},
          {0xffffffff, 32},
          {0xffffffff, 32},
          {0xffffffff, 32},
          {0xffffffff, 32},
          {0xffffffff, 32}}},
        {"all ones at 5.3 kbit/s",
         20,
         {{1, 2},
          {0x3fffffff, 30},
          {0xffffffff, 32},
          {0xffffffff, 32},
          {0xffffffff, 32},
          {0xffffffff, 32}}},
        {"loudest SID", 4, {{2, 2}, {0x3fffffff, 30}}},
        {"silent SID", 4, {{2, 2}, {0, 30}}},
        {"untransmitted with stray bits", 1, {{0xff, 8}}},
    };
    // Six 24-byte frames. The state below is made for 5300, yet it must play these by their type
    // bits.
    const auto good = EncodeStream(ToneWithNoise(6, 300.0, 9), 6300, {1, 0, 0});
    g723_options_t options{0, 1, 0};
    for (const auto& c : cases) {
        g723_state_t* state = g723_init(5300, &options);
        ASSERT_NE(state, nullptr);
        uint8_t frame[kG723MaxFrameBytes] = {};
        zorvi::g723::G723BitWriter bits(frame, sizeof(frame));
        for (const auto& f : c.fields) {
            bits.Put(f.value, f.bits);
        }
        // Checks that the fields put the intended type into the low two bits.
        ASSERT_EQ(g723_size(frame), c.bytes) << c.name;
        int16_t samples[kFrame];
        // Repeating the bad frame three times lets any state it leaves carry into the next decode;
        // either return value is accepted.
        for (int repeat = 0; repeat < 3; ++repeat) {
            const int result = g723_decode(state, samples, frame, 0);
            EXPECT_TRUE(result == 0 || result == -1) << c.name;
        }
        for (size_t at = 0; at < good.size(); at += 24) {
            EXPECT_EQ(g723_decode(state, samples, &good[at], 0), 0) << c.name;
        }
        // samples now holds the output of the last good frame, so an RMS above 100 shows that the
        // bad frames left no lasting silence.
        EXPECT_GT(Rms(samples, kFrame), 100.0) << c.name << ": good frames play again";
        g723_cleanup(state);
    }
}

TEST(G723FormatTest, ErasureAndArgumentErrors) {
    const auto good = EncodeStream(ToneWithNoise(6, 300.0, 10), 5300, {1, 0, 0});
    g723_state_t* state = g723_init(5300, nullptr);  // coder defaults
    ASSERT_NE(state, nullptr);
    int16_t samples[kFrame];
    for (size_t at = 0; at < good.size(); at += 20) {
        ASSERT_EQ(g723_decode(state, samples, &good[at], 0), 0);
    }
    // A lost frame after speech is concealed from the history.
    EXPECT_EQ(g723_decode(state, samples, nullptr, 1), 0);
    EXPECT_GT(Rms(samples, kFrame), 100.0);
    // With the flag set, the call still returns 0 when a frame is passed.
    EXPECT_EQ(g723_decode(state, samples, &good[0], 1), 0);

    uint8_t frame[kG723MaxFrameBytes];
    // Without the flag a null frame is an argument error, as is a null state or sample buffer;
    // each returns -1.
    EXPECT_EQ(g723_decode(state, samples, nullptr, 0), -1);
    EXPECT_EQ(g723_decode(nullptr, samples, &good[0], 0), -1);
    EXPECT_EQ(g723_encode(nullptr, samples, frame), -1);
    EXPECT_EQ(g723_encode(state, nullptr, frame), -1);
    g723_cleanup(state);
    g723_cleanup(nullptr);
}

}  // namespace
}  // namespace zorvi::test
