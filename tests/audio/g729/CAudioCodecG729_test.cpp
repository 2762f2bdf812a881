/*
 * Tests CAudioCodecG729, which codes through a separate companion process and passes its output to
 * a collecting sink. The expected results come from running the companion programs directly with
 * run_filter, so the codec is checked byte for byte and sample for sample against them. Tests open
 * a codec, write samples or packed frames, wait on the sink, then close and release it. The last
 * three tests remove, replace or kill the voxpack companion and check that Open, Write and Close
 * still return and that the process is reaped.
 */
#include "audio/g729/CAudioCodecG729.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <vector>

#include "audio/CAudioSinkSlot.h"
#include "tests/audio/audio_test_support.h"
#include "tests/audio/g729/G729TestBundle.h"
#include "tests/companions/CFilterProcess.h"
#include "tests/companions/TestSignal.h"

namespace {

using Clock = std::chrono::steady_clock;
// Samples per frame: 80, as the timestamps and block sizes below show.
constexpr int kSamples = CAudioCodecG729::kFrameSamples;

class G729Codec : public ::testing::Test {
protected:
    // The slot is reference counted: the fixture holds one reference and releases it only after
    // clearing the sink, so the slot no longer points at fSink once the fixture is torn down.
    void SetUp() override {
        fSlot = new CAudioSinkSlot;
        fSlot->Set(&fSink);
    }
    void TearDown() override {
        fSlot->Set(nullptr);
        fSlot->RefDel();
    }
    // The caller owns the returned reference and releases it with RefDel; every codec writes to
    // the fixture's one slot.
    CAudioCodecG729* Make(int mode, int timeoutMs = CG729Companion::kDefaultTimeoutMs) {
        auto* codec = new CAudioCodecG729(mode, timeoutMs, /*exitGraceMs=*/200);
        codec->SetSink(fSlot);
        return codec;
    }
    void RequirePrograms() {
        if (!CG729TestBundle::HasPrograms())
            GTEST_SKIP() << "the companion programs are not part of this build";
    }

    CG729TestBundle fBundle;
    CCollectingSink fSink;
    CAudioSinkSlot* fSlot = nullptr;
};

// Repacks each serial frame written by voxpack into CG729Bits::kPackedBytes, the 10 bytes per
// frame the codec sends, and joins them in order.
std::vector<uint8_t> packed_frames(const std::vector<uint8_t>& serialBytes) {
    std::vector<uint8_t> packed;
    for (const SerialFrame& serial : as_frames(serialBytes)) {
        uint8_t frame[CG729Bits::kPackedBytes];
        CG729Bits::PackSerialFrame(serial.data(), frame);
        packed.insert(packed.end(), frame, frame + sizeof frame);
    }
    return packed;
}

}  // namespace

TEST_F(G729Codec, EncoderSendsTenByteFramesEightToADatagram) {
    RequirePrograms();
    const std::vector<int16_t> speech = make_voiced_signal(17 * kSamples);
    auto* codec = Make(kAudioCodecEncode);
    ASSERT_EQ(codec->Open(), 0);
    EXPECT_GT(codec->GetHelperPid(), 0);
    // Write takes a byte count, two bytes per sample.
    ASSERT_EQ(codec->Write(speech.data(), int(speech.size() * 2)), 0);
    ASSERT_TRUE(fSink.WaitForFrames(17));
    EXPECT_EQ(codec->Close(), 0);
    EXPECT_EQ(codec->GetHelperPid(), -1);
    codec->RefDel();

    const std::vector<uint8_t> expected =
        packed_frames(run_filter(VOXPACK_PATH, as_bytes(speech)).out);
    const auto frames = fSink.Frames();
    ASSERT_EQ(frames.size(), 17u);
    for (size_t f = 0; f < frames.size(); ++f) {
        ASSERT_EQ(frames[f].bytes.size(), 10u);
        EXPECT_TRUE(
            std::equal(frames[f].bytes.begin(), frames[f].bytes.end(), expected.begin() + f * 10))
            << "frame " << f;
        // Frame f carries the timestamp at its end, 80 * (f + 1); the flush flag marks every
        // eighth frame, f = 7 and 15, so the 17th frame is not flushed.
        EXPECT_EQ(frames[f].timestamp, 80u * (f + 1));
        EXPECT_EQ(frames[f].flush, f == 7 || f == 15) << "frame " << f;
    }
}

TEST_F(G729Codec, DecoderPlaysWholeFramesOnBothChannelsAndKeepsTheRest) {
    RequirePrograms();
    const std::vector<int16_t> speech = make_voiced_signal(3 * kSamples);
    const std::vector<uint8_t> serial = run_filter(VOXPACK_PATH, as_bytes(speech)).out;
    const std::vector<uint8_t> payload = packed_frames(serial);
    const std::vector<int16_t> expected = as_samples(run_filter(VOXUNPACK_PATH, serial).out);
    ASSERT_EQ(payload.size(), 30u);

    auto* codec = Make(kAudioCodecDecode);
    ASSERT_EQ(codec->Open(), 0);
    // 25 bytes hold two whole 10-byte frames and 5 bytes of the third, so only two blocks may
    // arrive until the last 5 bytes are written.
    ASSERT_EQ(codec->Write(payload.data(), 25), 0);  // two frames and half of the third
    ASSERT_TRUE(fSink.WaitForBlocks(2));
    EXPECT_EQ(fSink.Blocks().size(), 2u);
    ASSERT_EQ(codec->Write(payload.data() + 25, 5), 0);
    ASSERT_TRUE(fSink.WaitForBlocks(3));
    EXPECT_EQ(codec->Close(), 0);
    codec->RefDel();

    const auto blocks = fSink.Blocks();
    ASSERT_EQ(blocks.size(), 3u);
    for (size_t b = 0; b < blocks.size(); ++b) {
        ASSERT_EQ(blocks[b].size(), 160u);  // 320 bytes: 80 stereo samples
        for (int i = 0; i < kSamples; ++i) {
            // Each mono sample from voxunpack must appear on both channels of the interleaved
            // block.
            ASSERT_EQ(blocks[b][2 * i], expected[b * kSamples + i]) << b << " " << i;
            ASSERT_EQ(blocks[b][2 * i + 1], expected[b * kSamples + i]) << b << " " << i;
        }
    }
}

TEST_F(G729Codec, WithoutItsCompanionTheCodecSendsNothingAndClosesAtOnce) {
    // This test has no RequirePrograms check, because it needs the companion to be absent.
    std::filesystem::remove(fBundle.HelpersFolder() / "voxpack");
    auto* codec = Make(kAudioCodecEncode);
    EXPECT_EQ(codec->Open(), 0);  // the codec is open; its steps fail
    EXPECT_EQ(codec->GetHelperPid(), -1);
    // Starting the helper again by its path fails with -1, while Write and Close still return 0
    // and nothing reaches the sink.
    EXPECT_EQ(codec->StartHelper("Contents:Helpers:voxpack"), -1);
    std::vector<int16_t> silence(8 * kSamples);
    ASSERT_EQ(codec->Write(silence.data(), int(silence.size() * 2)), 0);
    EXPECT_EQ(codec->Close(), 0);
    codec->RefDel();
    EXPECT_TRUE(fSink.Frames().empty());
}

TEST_F(G729Codec, ClosingDoesNotWaitForAHungCompanion) {
    // The worker is stuck waiting for an answer that never comes (ten minutes of time-out):
    // closing must cut that wait short.
    std::filesystem::remove(fBundle.HelpersFolder() / "voxpack");
    // Linking hang under the voxpack name makes the codec start a companion that never answers.
    std::filesystem::create_symlink(fBundle.HelpersFolder() / "hang",
                                    fBundle.HelpersFolder() / "voxpack");
    auto* codec = Make(kAudioCodecEncode, /*timeoutMs=*/600'000);
    ASSERT_EQ(codec->Open(), 0);
    pid_t pid = codec->GetHelperPid();
    std::vector<int16_t> block(kSamples);
    ASSERT_EQ(codec->Write(block.data(), int(block.size() * 2)), 0);
    ASSERT_TRUE(CG729TestBundle::IsHanging(pid));  // the worker now waits for the answer
    Clock::time_point start = Clock::now();
    EXPECT_EQ(codec->Close(), 0);
    // Close must return within 10 seconds despite the 600-second time-out, and the companion must
    // be reaped.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.0);
    codec->RefDel();
    EXPECT_TRUE(fSink.Frames().empty());
    EXPECT_TRUE(CG729TestBundle::IsCollected(pid));
}

TEST_F(G729Codec, SurvivesItsCompanionBeingKilledMidStream) {
    RequirePrograms();
    const std::vector<int16_t> speech = make_voiced_signal(12 * kSamples);
    auto* codec = Make(kAudioCodecEncode);
    ASSERT_EQ(codec->Open(), 0);
    ASSERT_EQ(codec->Write(speech.data(), 4 * kSamples * 2), 0);
    ASSERT_TRUE(fSink.WaitForFrames(4));
    pid_t first = codec->GetHelperPid();
    ASSERT_EQ(kill(first, SIGKILL), 0);
    // Frames after the death are lost; the process is still here to see it.
    ASSERT_EQ(codec->Write(speech.data() + 4 * kSamples, 4 * kSamples * 2), 0);
    EXPECT_EQ(codec->Close(), 0);
    EXPECT_TRUE(CG729TestBundle::IsCollected(first));
    const size_t sentBefore = fSink.Frames().size();
    EXPECT_EQ(sentBefore, 4u);

    // Opening again starts a new companion and the coding resumes.
    ASSERT_EQ(codec->Open(), 0);
    EXPECT_GT(codec->GetHelperPid(), 0);
    // A different pid shows that Open started a new companion; the sink count then grows from 4 to
    // 8.
    EXPECT_NE(codec->GetHelperPid(), first);
    ASSERT_EQ(codec->Write(speech.data() + 8 * kSamples, 4 * kSamples * 2), 0);
    ASSERT_TRUE(fSink.WaitForFrames(sentBefore + 4));
    EXPECT_EQ(codec->Close(), 0);
    codec->RefDel();
}
