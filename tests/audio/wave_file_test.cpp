/*
 * Checks the WAV reader and writer against sox as an outside tool, and feeds the parser damaged
 * byte blocks. Each fixture test gets its own temporary folder, made in SetUp and removed in
 * TearDown. Parts that need sox skip when it is not on the path. The reader is fed files written
 * by sox, and the writer's file is read back both by ReadWaveFile and by sox's raw conversion. The
 * parse tests patch a BuildWave block at fixed header offsets before calling ParseWave.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/CWaveFile.h"
#include "tests/audio/audio_test_support.h"

namespace {

class WaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array,
        // not a string literal.
        char templ[] = "/tmp/zorvi-wave-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        fDir = templ;
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(fDir, ignored);
    }
    // Runs a command of fixed words (paths we made); its exit status.
    static int Run(const std::string& command) { return WEXITSTATUS(std::system(command.c_str())); }
    // The shell builtin command -v exits 0 only when sox is found on the path.
    static bool HaveSox() { return Run("command -v sox >/dev/null 2>&1") == 0; }

    std::string fDir;
};

TEST_F(WaveFileTest, ReadsWhatSoxWrites) {
    if (!HaveSox())
        GTEST_SKIP() << "sox is not installed";
    struct sox_case_t {
        const char* options;
        int rate;
        int channels;
    };
    const sox_case_t cases[] = {
        {"-r 8000 -c 1 -b 16 -e signed-integer", 8000, 1},
        {"-r 22050 -c 2 -b 16 -e signed-integer", 22050, 2},
        {"-r 48000 -c 1 -b 32 -e floating-point", 48000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string path = fDir + "/tone.wav";
        ASSERT_EQ(
            Run("sox -n " + std::string(c.options) + " " + path + " synth 0.5 sine 1000 vol 0.5"),
            0);
        wave_t wave;
        ASSERT_EQ(ReadWaveFile(path, &wave), 0);
        EXPECT_EQ(wave.sampleRate, c.rate);
        EXPECT_EQ(wave.channels, c.channels);
        // synth 0.5 lasts half a second, so 22050 Hz gives 11025 frames; the channel count does
        // not change the frame count.
        EXPECT_EQ(wave.Frames(), size_t(c.rate / 2));
        // vol 0.5 halves full scale, so the 1000 Hz component should come out near 16384 in 16-bit
        // units, within 2% (about 328), whether sox wrote integers or floats.
        EXPECT_NEAR(ToneAmplitude(wave.samples.data(), wave.samples.size(), 1000, c.rate,
                                  size_t(c.channels)),
                    0.5 * 32768, 0.5 * 32768 * 0.02);
    }
}

TEST_F(WaveFileTest, WriterOutputIsReadBySox) {
    const std::string path = fDir + "/out.wav";
    CWaveWriter writer;
    ASSERT_EQ(writer.Open(path, 8000, 2), 0);
    // One block holds 240 interleaved stereo frames, with left and right given the same sample.
    std::vector<int16_t> block(2 * 240);
    for (int b = 0; b < 10; ++b) {
        for (size_t i = 0; i < 240; ++i)
            block[2 * i] = block[2 * i + 1] =
                int16_t(10000 * std::sin(2 * M_PI * 500 * double(b * 240 + int(i)) / 8000));
        ASSERT_EQ(writer.Append(block.data(), 240), 0);
    }
    ASSERT_EQ(writer.Flush(), 0);
    wave_t partial;
    // After Flush the header must already count all 2400 frames appended (10 blocks of 240), so a
    // reader sees the whole file while the writer is still open.
    ASSERT_EQ(ReadWaveFile(path, &partial), 0) << "readable before Close";
    EXPECT_EQ(partial.Frames(), 2400u);
    ASSERT_EQ(writer.Close(), 0);
    // Once closed, the writer refuses further frames with -1.
    EXPECT_EQ(writer.Append(block.data(), 1), -1);

    wave_t wave;
    ASSERT_EQ(ReadWaveFile(path, &wave), 0);
    EXPECT_EQ(wave.Frames(), 2400u);
    // Frame 7's left sample must match between the flushed read and the closed read, so Close
    // leaves data that was already flushed as it was.
    EXPECT_EQ(wave.samples[2 * 7], partial.samples[2 * 7]);
    if (!HaveSox())
        GTEST_SKIP() << "sox is not installed: no independent reader";
    // sox converts our file to raw samples; they must be ours.
    const std::string raw = fDir + "/out.raw";
    ASSERT_EQ(Run("sox " + path + " -t raw -e signed-integer -b 16 -c 2 " + raw), 0);
    FILE* file = std::fopen(raw.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Eight spare slots let fread report any samples sox produced beyond ours, which the exact
    // count check below then catches.
    std::vector<int16_t> soxSamples(wave.samples.size() + 8);
    const size_t got = std::fread(soxSamples.data(), 2, soxSamples.size(), file);
    std::fclose(file);
    ASSERT_EQ(got, wave.samples.size());
    soxSamples.resize(got);
    EXPECT_EQ(soxSamples, wave.samples);
}

TEST(WaveParse, MalformedInputs) {
    const std::vector<int16_t> pcm = {1, -2, 3, -4};
    const auto good = BuildWave(pcm.data(), 4, 1, 8000);
    struct malformed_case_t {
        const char* name;
        std::vector<uint8_t> bytes;
        int expect;
        size_t frames;
    };
    // Copies the good block and overwrites bytes at offset; the patch must lie within the block.
    auto with = [&](size_t offset, std::vector<uint8_t> patch) {
        auto bytes = good;
        std::memcpy(bytes.data() + offset, patch.data(), patch.size());
        return bytes;
    };
    auto truncated = [&](size_t size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + long(size));
    };
    // Four mono 16-bit samples make 8 data bytes after a 44-byte header. Cutting at 49 leaves 5 of
    // them: the data length is clipped to the file and the odd byte dropped, giving 2 frames.
    const malformed_case_t cases[] = {
        {"well-formed", good, 0, 4},
        {"empty", {}, -1, 0},
        {"not RIFF", with(0, {'R', 'I', 'F', 'X'}), -1, 0},
        {"not WAVE", with(8, {'A', 'V', 'I', ' '}), -1, 0},
        {"no data chunk", truncated(36), -1, 0},
        {"fmt chunk cut short", truncated(30), -1, 0},
        {"data longer than the file: cut", truncated(44 + 5), 0, 2},
        {"zero channels", with(22, {0, 0}), -1, 0},
        {"8-bit samples", with(34, {8, 0}), -1, 0},
        {"compressed format", with(20, {2, 0}), -1, 0},
        {"zero rate", with(24, {0, 0, 0, 0}), -1, 0},
        {"fmt length below 16", with(16, {8, 0, 0, 0}), -1, 0},
        {"huge chunk size before data", with(12, {'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xFF}), -1,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wave_t wave;
        EXPECT_EQ(ParseWave(c.bytes.data(), c.bytes.size(), &wave), c.expect);
        if (c.expect == 0) {
            EXPECT_EQ(wave.Frames(), c.frames);
        }
    }
}

TEST(WaveParse, FloatSamplesSaturate) {
    // A float wave file with samples beyond full scale.
    const float values[3] = {2.0f, -3.0f, 0.25f};
    // Six 16-bit samples reserve the 12 data bytes that the three floats then overwrite.
    std::vector<int16_t> dummy(6);
    auto bytes = BuildWave(dummy.data(), 6, 1, 8000);  // 12 data bytes
    bytes[20] = 3;                                     // IEEE float
    bytes[34] = 32;                                    // bits per sample
    std::memcpy(bytes.data() + 44, values, 12);
    wave_t wave;
    ASSERT_EQ(ParseWave(bytes.data(), bytes.size(), &wave), 0);
    // 2.0 and -3.0 lie beyond full scale and clamp to 32767 and -32768, while 0.25 times 32768
    // gives 8192.
    EXPECT_EQ(wave.samples, (std::vector<int16_t>{32767, -32768, 8192}));
}

}  // namespace
