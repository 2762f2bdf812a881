// Our encoder's frames of both rates, and its SID frames, decoded by the ffmpeg command line;
// speech quality compared with FFmpeg's own 6.3 kbit/s encoder on the same spoken file.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/audio/g723/G723TestAudio.h"
#include "tests/audio/g723/SegmentalSnr.h"

namespace zorvi::test {
namespace {

// The fixture makes a scratch folder and synthesized speech for each test, requires more than 3
// seconds at 8 kHz (24000 samples), and removes the folder afterwards while ignoring errors.
class G723QualityTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ScratchFolder();
        ASSERT_FALSE(m_dir.empty());
        m_speech = SpokenSpeech(m_dir, kSpokenText);
        ASSERT_GT(m_speech.size(), 8000u * 3) << "espeak-ng or sox failed";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Decodes a .g723 stream with the ffmpeg command line; errors must stay silent.
    std::vector<int16_t> FfmpegDecode(const std::vector<uint8_t>& stream, const std::string& name) {
        // Each stream gets its own file names, so several decodes in one test never overwrite each
        // other's input, output or error text.
        const fs::path in = m_dir / (name + ".g723");
        const fs::path out = m_dir / (name + ".raw");
        const fs::path err = m_dir / (name + ".err");
        WriteBytes(in, stream.data(), stream.size());
        const int status =
            RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "g723_1", "-i",
                        in.string(), "-f", "s16le", "-ac", "1", "-ar", "8000", out.string()},
                       m_dir / (name + ".out"), err);
        EXPECT_EQ(status, 0) << name;
        // A zero exit status is not enough: any error-level text that ffmpeg writes to the .err
        // file fails the test.
        EXPECT_EQ(ReadText(err), "") << name;
        return ReadSamples(out);
    }

    std::vector<uint8_t> FfmpegEncode63() {
        const fs::path in = m_dir / "input.raw";
        const fs::path out = m_dir / "ffmpeg63.g723";
        // The sample count times 2 is the byte length of the 16-bit samples.
        WriteBytes(in, m_speech.data(), m_speech.size() * 2);
        const int status =
            RunProgram({"ffmpeg", "-nostdin", "-v",   "error", "-y",     "-f",        "s16le",
                        "-ar",    "8000",     "-ac",  "1",     "-i",     in.string(), "-c:a",
                        "g723_1", "-b:a",     "6300", "-f",    "g723_1", out.string()},
                       m_dir / "ffenc.out", m_dir / "ffenc.err");
        // The bytes are returned even if ffmpeg failed; the caller's size check then stops the
        // test.
        EXPECT_EQ(status, 0) << ReadText(m_dir / "ffenc.err");
        return ReadBytes(out);
    }

    fs::path m_dir;
    std::vector<int16_t> m_speech;
};

TEST_F(G723QualityTest, BothRatesDecodeWithFfmpegNearItsOwnEncoderQuality) {
    // With the third option off, every frame is active, so the stream is exactly frames times the
    // frame size.
    const g723_options_t options{1, 0, 0};
    // Integer division drops a partial last frame, which the size checks below expect to stay
    // uncoded.
    const size_t frames = m_speech.size() / kG723FrameSamples;
    struct Case {
        const char* name;
        int rate;
        size_t frameBytes;
    };
    const Case cases[] = {{"ours63", 6300, 24}, {"ours53", 5300, 20}};
    double snr[2] = {};
    for (int i = 0; i < 2; ++i) {
        const auto stream = EncodeStream(m_speech, cases[i].rate, options);
        ASSERT_EQ(stream.size(), frames * cases[i].frameBytes) << cases[i].name;
        const auto decoded = FfmpegDecode(stream, cases[i].name);
        ASSERT_EQ(decoded.size(), frames * kG723FrameSamples) << cases[i].name;
        snr[i] = SegmentalSnr(m_speech, decoded).segmentalSnr;
    }
    const auto reference = FfmpegEncode63();
    ASSERT_GE(reference.size(), frames * 24);  // FFmpeg pads a last partial frame
    const double referenceSnr =
        SegmentalSnr(m_speech, FfmpegDecode(reference, "ffmpeg63")).segmentalSnr;

    std::printf(
        "segmental SNR: FFmpeg 6.3 kbit/s %.2f dB, ours 6.3 kbit/s %.2f dB, ours 5.3 "
        "kbit/s %.2f dB\n",
        referenceSnr, snr[0], snr[1]);
    EXPECT_GT(referenceSnr, 3.0) << "the reference itself must be sane";
    // Our 6.3 kbit/s stream may fall at most 1 dB, and our 5.3 kbit/s stream at most 2 dB, below
    // FFmpeg's own encoder, all decoded by the same ffmpeg.
    EXPECT_GE(snr[0], referenceSnr - 1.0);
    EXPECT_GE(snr[1], referenceSnr - 2.0);
}

TEST_F(G723QualityTest, SilenceCompressedStreamDecodesWithFfmpeg) {
    // One second of quiet noise, then the speech, then two seconds of noise put background both
    // before and after the speech.
    std::vector<int16_t> input = WhiteNoise(8000, 40.0);
    input.insert(input.end(), m_speech.begin(), m_speech.end());
    const auto noise = WhiteNoise(16000, 40.0, 7);
    input.insert(input.end(), noise.begin(), noise.end());

    for (int rate : {5300, 6300}) {
        std::vector<int> sizes;
        // With the third option set, sizes records each frame's length, 4 for SID and 1 for
        // untransmitted.
        const auto stream = EncodeStream(input, rate, {1, 0, 1}, &sizes);
        int sid = 0;
        int untransmitted = 0;
        for (int size : sizes) {
            sid += size == 4;
            untransmitted += size == 1;
        }
        EXPECT_GT(sid, 0) << rate;
        EXPECT_GT(untransmitted, 0) << rate;
        const auto decoded = FfmpegDecode(stream, "vx" + std::to_string(rate));
        // ffmpeg must give a full frame of samples for every frame, the 1-byte ones included.
        EXPECT_EQ(decoded.size(), sizes.size() * kG723FrameSamples) << rate;
        EXPECT_GT(SegmentalSnr(input, decoded).segmentalSnr, 3.0) << rate;
    }
}

}  // namespace
}  // namespace zorvi::test
