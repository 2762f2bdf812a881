/*
 * Tests the video encoders end to end: a compressor encodes a drawn test picture, sends each frame
 * to a collecting sender, and a decoder from the factory decodes it so that the mean picture error
 * can be checked. Other tests cover the quality mappings, the default settings blocks, how often
 * H.264 frames carry the parameter block and how they are laid out, the 3003 stamp grid and the
 * codec settings dialog. The fixture installs a fake clock in SetUp and removes it in TearDown.
 * Tests advance that clock between frames because parameter-block cadence and stamps depend on
 * elapsed time.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "VideoTestSupport.h"
#include "foundation/CClock.h"
#include "video/BigEndian.h"
#include "video/CFrameStamper.h"
#include "video/CGWorld.h"
#include "video/CImageCompression.h"
#include "video/CImageCompressionQT.h"
#include "video/CImageCompressionQT7.h"
#include "video/CVideoCodec.h"
#include "video/CodecCodes.h"
#include "video/CodecSettings.h"
#include "video/ICodecSettingsRunner.h"
#include "video/VideoDecoderFactory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stands in for the session: keeps every frame and key flag it is given and returns a fixed
// answer, so tests can inspect the output and control what the compressor hears back.
class CCollectingSender : public IFrameSender {
public:
    // Copies the bytes so the test still holds each frame after the call returns.
    int SendFrame(const uint8_t* data, uint32_t size, bool key) override {
        frames.emplace_back(data, data + size);
        keys.push_back(key);
        return answer;
    }
    std::vector<Bytes> frames;
    std::vector<bool> keys;
    // Returned from every SendFrame; the answer-passing test sets it to -1 and then 1.
    int answer = 0;
};

// Holds one reference and releases it through RefDel when the scope ends, including after an early
// return or a failed ASSERT; a null object is skipped.
template <class T>
struct Ref {
    T* object;
    ~Ref() {
        if (object)
            object->RefDel();
    }
    T* operator->() const { return object; }
};

class VideoEncoder : public ::testing::Test {
protected:
    // Silences libav's logging and routes time through the fixture's fake clock, which only moves
    // when a test advances it.
    void SetUp() override {
        av_log_set_level(AV_LOG_QUIET);
        SetClock(&clock);
    }
    // Unhooks the clock so nothing keeps pointing at the fixture's clock after the test.
    void TearDown() override { SetClock(nullptr); }

    // Encodes `count` frames of a moving picture, one every `frameMillis`, and decodes each
    // with the receiving decoder for `wireCode`; the mean error of the last picture.
    double RoundTrip(uint32_t codecType, uint32_t wireCode, int width, int height, int quality,
                     int count, int frameMillis, CCollectingSender& sender) {
        // The rectangle takes height before width, the same order the decoder's Begin uses below.
        Ref<CGWorld> picture{new CGWorld(MakeRect(0, 0, height, width))};
        Ref<CImageCompression> compressor{CreateImageCompression(codecType)};
        compressor->Initialise(&sender, picture.object, quality);
        // Only Motion JPEG also gets the quality through a settings block, copied from its
        // defaults with spatialQuality replaced; the other types rely on the quality given to
        // Initialise.
        if (codecType == codec::kMjpa) {
            CodecSettings settings = *GetCodecDefaultSettings(codec::kMjpa);
            settings.spatialQuality = uint32_t(quality);
            compressor->ApplySettings(&settings);
        }
        EXPECT_EQ(compressor->Begin(), 0);
        Ref<CVideoCodec> decoder{CVideoDecoderFactory().CreateDecoder(wireCode)};
        EXPECT_NE(decoder.object, nullptr);
        // 1e9 is far above any case's maxError, so a missing decoder fails the comparison instead
        // of crashing.
        if (!decoder.object)
            return 1e9;
        EXPECT_EQ(decoder->Begin(height, width), 0);
        for (int i = 0; i < count; ++i) {
            videotest::DrawTestPicture(*picture.object, i * 3);
            EXPECT_EQ(compressor->CompressAndSend(), 0);
            // Each CompressAndSend must deliver exactly one frame; otherwise bail out before
            // back() reads the wrong frame or an empty list.
            if (sender.frames.size() != size_t(i + 1))
                return 1e9;
            const Bytes& frame = sender.frames.back();
            EXPECT_EQ(decoder->Decompress(frame.data(), frame.size()), 0) << "frame " << i;
            // Spacing the frames in time matters because the H.264 encoder's parameter-block
            // cadence depends on elapsed time.
            clock.AdvanceMillis(frameMillis);
        }
        compressor->End();
        // Only the final picture is compared, against what the decoder last produced.
        return videotest::MeanDifference(*picture.object, *decoder.object);
    }

    CFakeClock clock;
};

TEST(Menu2Quality, MenuItems) {
    // Menu items 1 to 5 map to 0 to 1024 in steps of 256; out-of-range items 0 and 9 fall back to
    // 256, the same as item 2.
    const int expected[][2] = {{1, 0}, {2, 256}, {3, 512}, {4, 768}, {5, 1024}, {0, 256}, {9, 256}};
    for (const auto& row : expected)
        EXPECT_EQ(Menu2Quality(row[0]), row[1]) << row[0];
    // Quality endpoints: 1024 maps to qscale 2 and 0 to 31; 1024 gives CRF 18.
    EXPECT_EQ(QualityToQscale(1024), 2);
    EXPECT_EQ(QualityToQscale(0), 31);
    EXPECT_EQ(QualityToCrf(1024), 18);
}

// Motion JPEG defaults are spatial quality 256 at 8 frames with no temporal quality or key-frame
// rate; an unknown FourCC gets no block.
TEST(CodecDefaults, OnlyKnownTypes) {
    const auto mjpeg = GetCodecDefaultSettings(codec::kMjpa);
    ASSERT_TRUE(mjpeg);
    EXPECT_EQ(mjpeg->spatialQuality, 256u);
    EXPECT_EQ(mjpeg->temporalQuality, 0u);
    EXPECT_EQ(mjpeg->frameRate, 8u);
    EXPECT_EQ(mjpeg->keyFrameRate, 0u);
    EXPECT_TRUE(GetCodecDefaultSettings(codec::kH263));
    EXPECT_TRUE(GetCodecDefaultSettings(codec::kAvc1));
    EXPECT_FALSE(GetCodecDefaultSettings(FourCC("zzzz")));
}

TEST_F(VideoEncoder, RoundTripsWithinCodecError) {
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t wire;
        int width;
        int height;
        int quality;
        double maxError;
    };
    // Each case runs 12 frames 66 ms apart; the allowed error is looser for odd sizes and the
    // default quality 768 than for 1024.
    const Case cases[] = {
        {"Motion JPEG", codec::kMjpa, codec::kMJPG, 320, 240, 768, 6.0},
        {"Motion JPEG, best", codec::kMjpa, codec::kMJPG, 320, 240, 1024, 3.5},
        {"Motion JPEG, odd size", codec::kMjpa, codec::kMJPG, 161, 121, 768, 6.0},
        {"H.263 baseline size", codec::kH263, codec::kVX1K, 176, 144, 768, 8.0},
        {"H.263 baseline, best", codec::kH263, codec::kVX1K, 176, 144, 1024, 5.0},
        {"H.263+ for other sizes", codec::kH263, codec::kVX1K, 320, 240, 768, 8.0},
        {"H.263+, odd size", codec::kH263, codec::kVX1K, 161, 121, 768, 9.0},
        {"H.264", codec::kAvc1, codec::kAvc1, 320, 240, 768, 6.0},
        {"H.264, best", codec::kAvc1, codec::kAvc1, 320, 240, 1024, 4.5},
        {"H.264, odd size", codec::kAvc1, codec::kAvc1, 161, 121, 768, 7.0},
    };
    for (const Case& c : cases) {
        CCollectingSender sender;
        const double error =
            RoundTrip(c.type, c.wire, c.width, c.height, c.quality, 12, 66, sender);
        // The first frame's size is printed for inspection; it is guarded because an early
        // bail-out can leave the list empty.
        std::printf("%-24s mean error %.2f, first frame %zu bytes\n", c.name, error,
                    sender.frames.empty() ? size_t(0) : sender.frames[0].size());
        EXPECT_LT(error, c.maxError) << c.name;
        // Every frame from every codec must be flagged as a key frame.
        for (bool key : sender.keys)
            EXPECT_TRUE(key) << c.name;
    }
}

TEST_F(VideoEncoder, QualityChangesTheFrameSize) {
    CCollectingSender low, high;
    RoundTrip(codec::kMjpa, codec::kMJPG, 320, 240, 0, 1, 66, low);
    RoundTrip(codec::kMjpa, codec::kMJPG, 320, 240, 1024, 1, 66, high);
    ASSERT_EQ(low.frames.size(), 1u);
    ASSERT_EQ(high.frames.size(), 1u);
    // One frame at quality 1024 must be more than twice the size of one at quality 0.
    EXPECT_LT(low.frames[0].size() * 2, high.frames[0].size());
}

// Which frames of an H.264 stream carry the parameter block, at a given frame interval.
std::vector<int> ParameterBlockFrames(CFakeClock& clock, int frames, int frameMillis) {
    CCollectingSender sender;
    Ref<CGWorld> picture{new CGWorld(MakeRect(0, 0, 120, 160))};
    Ref<CImageCompression> compressor{CreateImageCompression(codec::kAvc1)};
    compressor->Initialise(&sender, picture.object, 512);
    EXPECT_EQ(compressor->Begin(), 0);
    std::vector<int> withBlock;
    // Frames are numbered from 1, so the returned list reads as first frame = 1.
    for (int i = 1; i <= frames; ++i) {
        videotest::DrawTestPicture(*picture.object, i);
        EXPECT_EQ(compressor->CompressAndSend(), 0);
        const Bytes& frame = sender.frames.back();
        // A frame with the block is laid out as the avcC tag, a big-endian length n, n block bytes
        // starting with version 1, then the avc1 tag and the payload length. With n = 30 in a
        // 100-byte frame, the payload length must be 100 - 16 - 30 = 54.
        if (frame.size() >= 8 && be::Get32(frame.data()) == codec::kAvcC) {
            withBlock.push_back(i);
            const uint32_t n = be::Get32(frame.data() + 4);
            EXPECT_EQ(frame[8], 1) << "configuration version";
            EXPECT_EQ(be::Get32(frame.data() + 8 + n), codec::kAvc1);
            EXPECT_EQ(be::Get32(frame.data() + 12 + n), frame.size() - 16 - n);
        } else {
            // A frame without the block has just an 8-byte header: the avc1 tag and the length of
            // the rest.
            EXPECT_EQ(be::Get32(frame.data()), codec::kAvc1);
            EXPECT_EQ(be::Get32(frame.data() + 4), frame.size() - 8);
        }
        clock.AdvanceMillis(frameMillis);
    }
    return withBlock;
}

TEST_F(VideoEncoder, H264ParameterBlockCadence) {
    // At 5 frames a second every frame carries the block; at 30, 15 or 60 it comes at least
    // every 6 ticks (a tenth of a second) and on every tenth frame, never on every frame.
    EXPECT_EQ(ParameterBlockFrames(clock, 5, 200), (std::vector<int>{1, 2, 3, 4, 5}));
    // Intervals of 17, 33 and 66 ms stand for about 60, 30 and 15 frames a second.
    for (int frameMillis : {17, 33, 66}) {
        SCOPED_TRACE(frameMillis);
        const int frames = 60;
        const std::vector<int> blocks = ParameterBlockFrames(clock, frames, frameMillis);
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks.front(), 1);
        for (int tenth = 10; tenth <= frames; tenth += 10)
            EXPECT_NE(std::find(blocks.begin(), blocks.end(), tenth), blocks.end()) << tenth;
        for (size_t i = 1; i < blocks.size(); ++i)
            EXPECT_LE((blocks[i] - blocks[i - 1]) * frameMillis, 6 * 1000 / 60 + frameMillis);
        EXPECT_LT(blocks.size(), size_t(frames));
    }
}

TEST_F(VideoEncoder, H264JoinsMidStreamAtTheNextParameterBlock) {
    CCollectingSender sender;
    RoundTrip(codec::kAvc1, codec::kAvc1, 320, 240, 768, 12, 33, sender);
    ASSERT_EQ(sender.frames.size(), 12u);
    const auto hasBlock = [&](size_t i) {
        return sender.frames[i].size() >= 8 && be::Get32(sender.frames[i].data()) == codec::kAvcC;
    };
    // A receiver that starts on a frame without the block cannot decode it; one that starts
    // on the next frame with it decodes on.
    size_t without = 1;
    // Starts at the second frame because the first always carries the block, then skips any
    // further frames with it to find the first frame without.
    while (without < 12 && hasBlock(without))
        ++without;
    size_t with = without;
    // Then looks for the next frame that carries the block again; the ASSERT below requires one
    // within the 12 frames.
    while (with < 12 && !hasBlock(with))
        ++with;
    ASSERT_LT(with, 12u);
    Ref<CVideoCodec> late{CVideoDecoderFactory().CreateDecoder(codec::kAvc1)};
    ASSERT_EQ(late->Begin(240, 320), 0);
    // A fresh decoder given a frame without the block must report failure (non-zero).
    EXPECT_NE(late->Decompress(sender.frames[without].data(), sender.frames[without].size()), 0)
        << "no parameter block in frame " << without + 1;
    Ref<CVideoCodec> joined{CVideoDecoderFactory().CreateDecoder(codec::kAvc1)};
    ASSERT_EQ(joined->Begin(240, 320), 0);
    // Starting from the block frame, every later frame must decode.
    for (size_t i = with; i < 12; ++i)
        EXPECT_EQ(joined->Decompress(sender.frames[i].data(), sender.frames[i].size()), 0) << i;
}

TEST_F(VideoEncoder, StampsRunOnThe3003Grid) {
    CFrameStamper stamper;
    struct Step {
        int advanceMicros;  // before the frame
        int64_t time;
        int64_t duration;
    };
    const Step steps[] = {
        {0, 3003, 3003},            // the first frame
        {10'000, 6006, 3003},       // within the first slot: pushed one slot on
        {1'000, 9009, 3003},        // still early: pushed again
        {89'000, 12012, 3003},      // 100 ms: e = 9000 → slot 2 → 9009, not above 9009
        {1'000'000, 99099, 87087},  // 1.1 s: e = 99000 → 32 × 3003 + 3003
        {33'367, 102102, 3003},     // e = 102003 → 33 × 3003 + 3003
    };
    // The clock moves before each Next because the stamp depends on the time elapsed. Duration is
    // the gap from the previous stamp, for example 99099 - 12012 = 87087.
    for (const Step& s : steps) {
        clock.AdvanceMicros(s.advanceMicros);
        const CFrameStamper::Stamp stamp = stamper.Next();
        EXPECT_EQ(stamp.time, s.time);
        EXPECT_EQ(stamp.duration, s.duration);
    }
}

TEST_F(VideoEncoder, CompressAndSendPassesTheSessionsAnswer) {
    CCollectingSender sender;
    sender.answer = -1;
    Ref<CGWorld> picture{new CGWorld(MakeRect(0, 0, 96, 128))};
    Ref<CImageCompression> compressor{CreateImageCompression(codec::kH263)};
    compressor->Initialise(&sender, picture.object, 512);
    // Before Begin, CompressAndSend fails and hands nothing to the sender.
    EXPECT_NE(compressor->CompressAndSend(), 0) << "not started";
    EXPECT_TRUE(sender.frames.empty());
    ASSERT_EQ(compressor->Begin(), 0);
    // After Begin, the sender's answer comes back unchanged, whether -1 or 1.
    EXPECT_EQ(compressor->CompressAndSend(), -1);
    sender.answer = 1;
    EXPECT_EQ(compressor->CompressAndSend(), 1);
    int width = 0, height = 0;
    compressor->GetImageSize(width, height);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 96);
    EXPECT_EQ(compressor->GetCodecType(), codec::kH263);
    EXPECT_EQ(compressor->GetDescription(), "H.263");
    // The cast relies on CreateImageCompression returning a CImageCompressionQT7 for H.263.
    EXPECT_EQ(static_cast<CImageCompressionQT7*>(compressor.object)->GetSessionQuality(), 512);

    // Without a picture nothing starts.
    Ref<CImageCompression> empty{CreateImageCompression(codec::kMjpa)};
    // Without Initialise there is no picture, so Begin and ApplySettings(nullptr) fail while the
    // codec type is still reported.
    EXPECT_NE(empty->Begin(), 0);
    EXPECT_NE(empty->ApplySettings(nullptr), 0);
    EXPECT_EQ(empty->GetCodecType(), codec::kMjpa);
    // An unknown type cannot begin.
    Ref<CImageCompression> unknown{CreateImageCompression(FourCC("zzzz"))};
    unknown->Initialise(&sender, picture.object, 512);
    // An unknown type still yields a compressor, but it refuses to begin.
    EXPECT_NE(unknown->Begin(), 0);
}

// A dialog that answers with a fixed block (none: cancelled) and remembers what it showed.
class CScriptedSettings : public ICodecSettingsRunner {
public:
    // Records the block it was shown and returns the scripted answer; an empty answer stands for
    // cancel.
    std::optional<CodecSettings> RunCodecSettings(const CodecSettings& current) override {
        shown = current;
        return answer;
    }
    std::optional<CodecSettings> answer;
    std::optional<CodecSettings> shown;
};

TEST(CodecSettingsDialog, TheMotionJpegCompressorAppliesOnlyMotionJpegBlocks) {
    CodecSettings current = *GetCodecDefaultSettings(codec::kMjpa);
    current.spatialQuality = 700;
    CodecSettings jpeg = current;
    jpeg.spatialQuality = 900;
    CodecSettings h263 = PresetCodecSettings(codec::kH263, 512);
    struct Case {
        const char* name;
        bool runner;
        std::optional<CodecSettings> answer;
        int result;
        uint32_t typeAfter;           // what the caller's codec type becomes
        CodecSettings settingsAfter;  // the compressor's own settings afterwards
    } cases[] = {
        {"no dialog", false, jpeg, -1, codec::kMjpa, current},
        {"cancelled", true, std::nullopt, kCodecSettingsCancelled, codec::kMjpa, current},
        {"confirmed", true, jpeg, 0, codec::kMjpa, jpeg},
        // Another codec goes back to the caller, who makes its compressor; this one must not
        // label JPEG pictures as H.263.
        {"other codec", true, h263, 0, codec::kH263, current},
    };
    // Each case gets a fresh compressor holding `current` (quality 700), so settingsAfter can be
    // compared exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageCompressionQT compressor;
        ASSERT_EQ(compressor.ApplySettings(&current), 0);
        CScriptedSettings dialog;
        dialog.answer = c.answer;
        if (c.runner)
            compressor.SetSettingsRunner(&dialog);
        uint32_t type = codec::kMjpa;
        std::optional<CodecSettings> block = *GetCodecDefaultSettings(codec::kMjpa);
        // The result is -1 with no runner, kCodecSettingsCancelled on cancel, and 0 on confirm. In
        // the other-codec case only the caller's type and block change, while the compressor keeps
        // its settings and stays Motion JPEG.
        EXPECT_EQ(compressor.DoCodecSettings(type, 256, block), c.result);
        EXPECT_EQ(type, c.typeAfter);
        EXPECT_EQ(compressor.GetSettings(), c.settingsAfter);
        EXPECT_EQ(compressor.GetCodecType(), codec::kMjpa);
        // The caller's block is replaced by the answer only on success; otherwise it keeps the
        // defaults it went in with.
        const std::optional<CodecSettings> expected =
            c.result == 0 ? c.answer : GetCodecDefaultSettings(codec::kMjpa);
        EXPECT_EQ(block, expected);
        // It shows its own state, not the caller's block.
        EXPECT_EQ(dialog.shown, c.runner ? std::optional(current) : std::nullopt);
    }
    CImageCompressionQT compressor;
    // A Motion JPEG compressor rejects an H.263 block and its type stays kMjpa.
    EXPECT_NE(compressor.ApplySettings(&h263), 0);
    EXPECT_EQ(compressor.GetCodecType(), codec::kMjpa);
}

TEST(CodecSettingsDialog, TheSessionCompressorStartsFromTheCallersBlockOrAPreset) {
    CodecSettings avc = PresetCodecSettings(codec::kAvc1, 1024);
    CImageCompressionQT7 compressor(codec::kH263);
    CScriptedSettings dialog;
    compressor.SetSettingsRunner(&dialog);

    uint32_t type = codec::kH263;
    std::optional<CodecSettings> block;
    // With no block from the caller, the dialog is shown the H.263 preset for quality 300;
    // cancelling leaves the type unchanged and the block empty.
    EXPECT_EQ(compressor.DoCodecSettings(type, 300, block), kCodecSettingsCancelled);
    const CodecSettings preset{codec::kH263, 16, 300, 300, 2, 4, 0};
    EXPECT_EQ(dialog.shown, preset);
    EXPECT_EQ(type, codec::kH263);
    EXPECT_FALSE(block.has_value());

    // With a block from the caller, the dialog is shown that block; confirming AVC switches the
    // compressor's own type and description to H.264.
    block = avc;
    dialog.answer = avc;
    EXPECT_EQ(compressor.DoCodecSettings(type, 300, block), 0);
    EXPECT_EQ(dialog.shown, avc);
    EXPECT_EQ(type, codec::kAvc1);
    EXPECT_EQ(compressor.GetCodecType(), codec::kAvc1);
    EXPECT_EQ(compressor.GetDescription(), "H.264");
}

}  // namespace
