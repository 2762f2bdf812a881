/*
 * Drives the format converter in both directions: 48 kHz mono float device audio down to the
 * codec's 8 kHz 16-bit input, and 8 kHz stereo 16-bit codec output up to 44.1 kHz stereo float.
 * Setup is SetConvertors followed by Open. Write and Read take byte counts; Read returns the bytes
 * produced, 0 when nothing is ready, or -1 once closed. The output is judged by its length, its
 * tone amplitude at chosen frequencies, and how it behaves when the input is clipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <vector>

#include "audio/CAudioConverter.h"
#include "tests/audio/audio_test_support.h"

namespace {

const audio_stream_format_t kDevice48kMono{48000, 1, audio_sample_t::kFloat32};
const audio_stream_format_t kDevice44kStereo{44100, 2, audio_sample_t::kFloat32};

// Feeds `input` in 10 ms chunks and reads whatever each chunk makes available.
std::vector<int16_t> ConvertDown(CAudioConverter& converter, const std::vector<float>& input,
                                 int chunkFrames) {
    std::vector<int16_t> output;
    std::vector<int16_t> block(4096);
    // Each chunk holds up to `chunkFrames` mono float frames at 4 bytes each, so 480 frames are
    // 1920 bytes; Read may return up to 8192 bytes, which are halved into int16 samples.
    for (size_t at = 0; at < input.size(); at += size_t(chunkFrames)) {
        const size_t frames = std::min(size_t(chunkFrames), input.size() - at);
        EXPECT_EQ(converter.Write(input.data() + at, int(frames * 4)), int(frames * 4));
        const int got = converter.Read(block.data(), int(block.size() * 2));
        EXPECT_GE(got, 0);
        output.insert(output.end(), block.begin(), block.begin() + std::max(got, 0) / 2);
    }
    return output;
}

TEST(AudioConverter, DeviceToCodecKeepsToneAndDuration) {
    CAudioConverter converter;
    ASSERT_EQ(converter.SetConvertors(kDevice48kMono, CodecInputFormat()), 0);
    ASSERT_EQ(converter.Open(false), 0);
    const auto tone = Sine(48000, 1000, 48000, 0.5);
    const auto out = ConvertDown(converter, tone, 480);
    // One second in; all but the converter's filter delay comes out.
    EXPECT_GT(out.size(), 7600u);
    EXPECT_LE(out.size(), 8000u);
    const size_t skip = 1000;  // past the filter's start-up
    const double at1k = ToneAmplitude(out.data() + skip, out.size() - skip, 1000, 8000);
    const double at2k = ToneAmplitude(out.data() + skip, out.size() - skip, 2000, 8000);
    // A 0.5 full-scale input should come out near 16384, half of int16 full scale, within 5%;
    // energy at 2 kHz would mean distortion.
    EXPECT_NEAR(at1k, 16384, 16384 * 0.05);
    EXPECT_LT(at2k, 100);
}

TEST(AudioConverter, LoudInputSaturatesInsteadOfWrapping) {
    CAudioConverter converter;
    ASSERT_EQ(converter.SetConvertors(kDevice48kMono, CodecInputFormat()), 0);
    ASSERT_EQ(converter.Open(false), 0);
    // Amplitude 1.6 is beyond float full scale; half a second should give about 4000 samples, of
    // which more than 3000 must arrive.
    const auto out = ConvertDown(converter, Sine(24000, 200, 48000, 1.6), 480);
    ASSERT_GT(out.size(), 3000u);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
    // A wrapped sample would jump from one extreme to the other between neighbours.
    int jumps = 0;
    for (size_t i = 1; i < out.size(); ++i)
        jumps += std::abs(int(out[i]) - int(out[i - 1])) > 30000;
    EXPECT_EQ(jumps, 0);
}

TEST(AudioConverter, CodecToDeviceReadsOnlyWhatInputCovers) {
    CAudioConverter converter;
    ASSERT_EQ(converter.SetConvertors(CodecOutputFormat(), kDevice44kStereo), 0);
    ASSERT_EQ(converter.Open(false), 0);
    // Prime comes before the first Read; with no input yet, that read returns 0 bytes.
    converter.Prime();
    std::vector<float> out(2 * 2048);
    EXPECT_EQ(converter.Read(out.data(), int(out.size() * 4)), 0)
        << "nothing written, nothing read";

    // 300 ms of a 440 Hz tone on both channels, in 30 ms blocks as decoders write them.
    size_t produced = 0;
    std::vector<float> left;
    for (int block = 0; block < 10; ++block) {
        // 240 stereo int16 frames are 30 ms at 8 kHz, written as 960 bytes.
        std::vector<int16_t> pcm(2 * 240);
        for (size_t i = 0; i < 240; ++i)
            pcm[2 * i] = pcm[2 * i + 1] =
                int16_t(12000 * std::sin(2 * M_PI * 440 * double(block * 240 + int(i)) / 8000));
        ASSERT_EQ(converter.Write(pcm.data(), int(pcm.size() * 2)), int(pcm.size() * 2));
        // Four 10 ms pulls per 30 ms block ask for more than was written, so the reads must stop
        // at what the input covers; 8 bytes are one stereo float frame.
        for (int pull = 0; pull < 4; ++pull) {
            const int got = converter.Read(out.data(), 441 * 8);  // 10 ms at 44.1 kHz
            ASSERT_GE(got, 0);
            produced += size_t(got) / 8;
            for (int f = 0; f < got / 8; ++f)
                left.push_back(out[2 * size_t(f)]);
        }
    }
    // 300 ms is 13230 frames; the filter holds back a little.
    EXPECT_GT(produced, 12000u);
    // Allows one pull of 441 frames beyond the exact 13230.
    EXPECT_LE(produced, 13230u + 441);
    // 12000 of 32768 is about 0.366 in float; the first 2000 frames are skipped as filter
    // start-up.
    EXPECT_NEAR(ToneAmplitude(left.data() + 2000, left.size() - 2000, 440, 44100), 12000.0 / 32768,
                0.03);
}

TEST(AudioConverter, BlockingReadWaitsAndCloseReleasesIt) {
    CAudioConverter converter;
    ASSERT_EQ(converter.SetConvertors(kDevice48kMono, CodecInputFormat()), 0);
    // Opened blocking, so Read waits until it can fill the whole request.
    ASSERT_EQ(converter.Open(true), 0);
    const auto tone = Sine(4800, 500, 48000, 0.25);
    // 4800 frames are 100 ms, about 800 codec samples, so a 240-sample read completes at once.
    converter.Write(tone.data(), int(tone.size() * 4));
    std::vector<int16_t> block(240);
    EXPECT_EQ(converter.Read(block.data(), 480), 480) << "enough input: a whole block";
    std::promise<void> started;
    // The promise only confirms that the thread began; whether or not Read is already waiting,
    // Close must make it return -1.
    auto reader = std::async(std::launch::async, [&] {
        started.set_value();
        std::vector<int16_t> more(8000);
        return converter.Read(more.data(), 16000);  // a second: more than was written
    });
    started.get_future().wait();
    converter.Close();
    EXPECT_EQ(reader.get(), -1);
    EXPECT_EQ(converter.Read(block.data(), 480), -1);
    EXPECT_EQ(converter.Write(block.data(), 480), -1);
}

TEST(AudioConverter, RefusesSetupWhileOpenAndBadFormats) {
    CAudioConverter converter;
    EXPECT_EQ(converter.Open(false), -1) << "no converter yet";
    // A zero sample rate and zero channels are refused; the formats cannot change while open but
    // can after Close.
    EXPECT_EQ(converter.SetConvertors({0, 1, audio_sample_t::kFloat32}, CodecInputFormat()), -1);
    EXPECT_EQ(converter.SetConvertors(kDevice48kMono, {8000, 0, audio_sample_t::kInt16}), -1);
    ASSERT_EQ(converter.SetConvertors(kDevice48kMono, CodecInputFormat()), 0);
    ASSERT_EQ(converter.Open(false), 0);
    EXPECT_EQ(converter.SetConvertors(kDevice44kStereo, CodecInputFormat()), -1);
    converter.Close();
    EXPECT_EQ(converter.SetConvertors(kDevice44kStereo, CodecInputFormat()), 0);
    EXPECT_EQ(converter.Open(false), 0);
}

}  // namespace
