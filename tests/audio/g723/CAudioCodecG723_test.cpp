// The G.723.1 codec class on its worker thread: frame sizes, flushing every third frame,
// time stamps, byte-stream decoding by type bits, reopening, and many instances at once.
#include "audio/g723/CAudioCodecG723.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

#include "audio/CAudioSinkSlot.h"
#include "tests/audio/audio_test_support.h"
#include "tests/audio/g723/G723TestAudio.h"

namespace {

using zorvi::test::DecodeStream;
using zorvi::test::EncodeStream;
using zorvi::test::WhiteNoise;

constexpr int kFrame = CAudioCodecG723::kFrameSamples;

// A sine of amplitude 5000 at freq Hz sampled at 8 kHz, covering whole frames; at 400 Hz one
// period is 20 samples.
std::vector<int16_t> Tone(size_t frames, double freq) {
    std::vector<int16_t> out(frames * kFrame);
    for (size_t n = 0; n < out.size(); ++n)
        out[n] = static_cast<int16_t>(std::lround(5000.0 * std::sin(2 * M_PI * freq * n / 8000.0)));
    return out;
}

class G723Codec : public ::testing::Test {
protected:
    void SetUp() override {
        fSlot = new CAudioSinkSlot;
        fSlot->Set(&fSink);
    }
    void TearDown() override {
        fSlot->Set(nullptr);
        fSlot->RefDel();
    }
    CAudioCodecG723* Make(int mode, int rate, const g723_options_t* options = nullptr) {
        auto* codec = new CAudioCodecG723(mode, rate, options);
        codec->SetSink(fSlot);
        return codec;
    }

    CCollectingSink fSink;
    CAudioSinkSlot* fSlot = nullptr;
};

TEST_F(G723Codec, EncoderFramesFlushEveryThirdFrame) {
    struct Case {
        int rate;
        int bytes;
    };
    // A request for 5000 is expected to run at 5300 with 20-byte frames, as GetRate and the byte
    // counts below check; 6300 gives 24-byte frames.
    const Case cases[] = {{5300, 20}, {6300, 24}, {5000, 20}};
    const auto input = Tone(7, 400.0);
    for (const auto& c : cases) {
        CCollectingSink sink;
        fSlot->Set(&sink);
        auto* codec = Make(kAudioCodecEncode, c.rate);
        EXPECT_EQ(codec->GetRate(), c.rate == 6300 ? 6300 : 5300);
        ASSERT_EQ(codec->Open(), 0);
        ASSERT_EQ(codec->Write(input.data(), int(input.size() * 2)), 0);
        ASSERT_TRUE(sink.WaitForFrames(7)) << c.rate;
        EXPECT_EQ(codec->Close(), 0);
        codec->RefDel();

        // Without options the class runs the coder with every option off.
        const auto expected = EncodeStream(input, c.rate, {0, 0, 0});
        const auto frames = sink.Frames();
        ASSERT_EQ(frames.size(), 7u);
        for (size_t f = 0; f < frames.size(); ++f) {
            ASSERT_EQ(int(frames[f].bytes.size()), c.bytes) << c.rate;
            EXPECT_TRUE(std::equal(frames[f].bytes.begin(), frames[f].bytes.end(),
                                   expected.begin() + f * c.bytes))
                << c.rate << " frame " << f;
            EXPECT_EQ(frames[f].timestamp, 480u * (f + 1));
            // Seven frames give flushes on the third and sixth only; the seventh starts a group of
            // three that never completes.
            EXPECT_EQ(frames[f].flush, f == 2 || f == 5) << "frame " << f;
        }
    }
    fSlot->Set(&fSink);
}

TEST_F(G723Codec, SilenceCompressionStillFlushesEveryThirdFrame) {
    // The same options that SilenceFrames uses for its SID frames.
    const g723_options_t options{1, 0, 1};
    auto* codec = Make(kAudioCodecEncode, 5300, &options);
    ASSERT_EQ(codec->Open(), 0);
    const std::vector<int16_t> silence(15 * kFrame, 0);
    ASSERT_EQ(codec->Write(silence.data(), int(silence.size() * 2)), 0);
    ASSERT_TRUE(fSink.WaitForFrames(15));
    codec->Close();
    codec->RefDel();
    const auto frames = fSink.Frames();
    int shortFrames = 0;
    for (size_t f = 0; f < frames.size(); ++f) {
        const size_t bytes = frames[f].bytes.size();
        // The detector starts with a short hangover.
        if (f >= 3) {
            // After the first three frames each frame on silence is either 4 bytes or 1 byte, the
            // pair SilenceFrames looks for.
            EXPECT_TRUE(bytes == 4 || bytes == 1) << "frame " << f;
        }
        shortFrames += bytes == 1;
        // Flushing follows the frame count, not the frame size, so short frames still flush on
        // every third.
        EXPECT_EQ(frames[f].flush, f % 3 == 2) << "frame " << f;
    }
    // More than 6 of the 15 frames must be the 1-byte kind.
    EXPECT_GT(shortFrames, 6);
}

TEST_F(G723Codec, ReopeningResetsTheFrameCounterButNotTheClock) {
    auto* codec = Make(kAudioCodecEncode, 6300);
    const auto input = Tone(2, 300.0);
    ASSERT_EQ(codec->Open(), 0);
    ASSERT_EQ(codec->Write(input.data(), int(input.size() * 2)), 0);
    ASSERT_TRUE(fSink.WaitForFrames(2));
    ASSERT_EQ(codec->Open(), 0);
    ASSERT_EQ(codec->Write(input.data(), int(input.size() * 2)), 0);
    ASSERT_TRUE(fSink.WaitForFrames(4));
    codec->Close();
    codec->RefDel();
    const auto frames = fSink.Frames();
    ASSERT_EQ(frames.size(), 4u);
    for (size_t f = 0; f < 4; ++f) {
        // Timestamps run 480, 960, 1440, 1920 across the reopen, so the clock carries on.
        EXPECT_EQ(frames[f].timestamp, 480u * (f + 1));
        // The frame counter restarts at Open, so two frames before and two after never reach a
        // third and none is flushed.
        EXPECT_FALSE(frames[f].flush) << "frame " << f;
    }
}

TEST_F(G723Codec, DecoderFindsFramesInTheByteStream) {
    const auto speech = Tone(4, 500.0);
    const auto at53 = EncodeStream(speech, 5300, {1, 0, 0});
    const auto at63 = EncodeStream(speech, 6300, {1, 0, 0});
    const auto silent = zorvi::test::SilenceFrames(5300);
    ASSERT_EQ(silent.size(), 5u);
    std::vector<uint8_t> payload(at53.begin(), at53.begin() + 20);
    payload.insert(payload.end(), at63.begin(), at63.begin() + 24);
    payload.insert(payload.end(), silent.begin(), silent.begin() + 5);
    // 20 bytes at 5.3 kbps, 24 at 6.3 kbps, then 4 + 1 silence bytes: four frames whose lengths
    // the decoder has to read from each first byte.
    ASSERT_EQ(payload.size(), 49u);

    auto* codec = Make(kAudioCodecDecode, 5300);
    ASSERT_EQ(codec->Open(), 0);
    // A frame split over two writes is still read as one frame.
    ASSERT_EQ(codec->Write(payload.data(), 10), 0);
    ASSERT_EQ(codec->Write(payload.data() + 10, int(payload.size() - 10)), 0);
    ASSERT_TRUE(fSink.WaitForBlocks(4));
    codec->Close();
    codec->RefDel();

    const auto blocks = fSink.Blocks();
    ASSERT_EQ(blocks.size(), 4u);
    // The reference decode runs with usePf 0, and the class's output is expected to match it
    // sample for sample.
    const auto expected = DecodeStream(payload, 0);
    for (size_t b = 0; b < blocks.size(); ++b) {
        ASSERT_EQ(blocks[b].size(), 2u * kFrame);
        for (int i = 0; i < kFrame; ++i) {
            // Each block is stereo, left and right carrying the same sample.
            ASSERT_EQ(blocks[b][2 * i], blocks[b][2 * i + 1]);
            ASSERT_EQ(blocks[b][2 * i], expected[b * kFrame + i]) << "block " << b;
        }
    }
}

TEST_F(G723Codec, ManyDecodersAtOnceMatchEachAlone) {
    constexpr int kCodecs = 8;
    std::vector<std::vector<uint8_t>> streams;
    for (int c = 0; c < kCodecs; ++c) {
        // Each stream gets its own tone frequency and noise seed, and the rates alternate by c %
        // 2, yet every decoder below is opened at 5300 and reads each frame's length from the
        // stream.
        auto input = Tone(12, 200.0 + 90.0 * c);
        const auto noise = WhiteNoise(input.size(), 300.0, c + 1);
        for (size_t n = 0; n < input.size(); ++n)
            input[n] = static_cast<int16_t>(input[n] / 2 + noise[n]);
        streams.push_back(EncodeStream(input, c % 2 ? 6300 : 5300, {1, 0, c % 3 == 0}));
    }
    std::vector<std::unique_ptr<CCollectingSink>> sinks;
    std::vector<CAudioSinkSlot*> slots;
    std::vector<CAudioCodecG723*> codecs;
    for (int c = 0; c < kCodecs; ++c) {
        sinks.push_back(std::make_unique<CCollectingSink>());
        slots.push_back(new CAudioSinkSlot);
        slots[c]->Set(sinks[c].get());
        codecs.push_back(new CAudioCodecG723(kAudioCodecDecode, 5300));
        codecs[c]->SetSink(slots[c]);
        ASSERT_EQ(codecs[c]->Open(), 0);
    }
    // All streams are written before any wait, so the eight decoders work at the same time.
    for (int c = 0; c < kCodecs; ++c)
        ASSERT_EQ(codecs[c]->Write(streams[c].data(), int(streams[c].size())), 0);
    for (int c = 0; c < kCodecs; ++c) {
        ASSERT_TRUE(sinks[c]->WaitForBlocks(12)) << c;
        codecs[c]->Close();
        codecs[c]->RefDel();
        // The codec is closed and released before its slot is cleared and released.
        slots[c]->Set(nullptr);
        slots[c]->RefDel();
        const auto alone = DecodeStream(streams[c], 0);
        const auto blocks = sinks[c]->Blocks();
        for (size_t b = 0; b < blocks.size(); ++b)
            for (int i = 0; i < kFrame; ++i)
                ASSERT_EQ(blocks[b][2 * i], alone[b * kFrame + i]) << "codec " << c;
    }
}

}  // namespace
