/*
 * Tests CClientVideo by driving it through a fake host and a decoder factory that records what it
 * is given. They feed it colour-description blocks and datagrams built here, then check its
 * counters, the frames the decoders received and which frame buffer and decoder it holds. Fixture
 * first sets a generation 1, 160 × 120 MJPG description, so datagrams of generation 1 are
 * accepted, and Send turns a Fragment into a datagram for AddVideo. Decoded bytes are compared
 * with the FrameBytes pattern of the expected frame number, so bytes left over from another frame
 * show up as a mismatch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CReference.h"
#include "video/CClientVideo.h"
#include "video/CFrameBuffer.h"
#include "video/CVideoCodec.h"
#include "video/CodecCodes.h"
#include "video/ColorPacket.h"
#include "video/TamlinColorData.h"
#include "video/VideoDecoderFactory.h"
#include "video/VideoLimits.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A decoder that records every frame it is given.
class CRecordingDecoder : public CVideoCodec {
public:
    // Holds references to the factory's frame list and failure flag rather than copies, so the
    // factory must outlive every decoder it makes.
    explicit CRecordingDecoder(uint32_t code, std::vector<Bytes>& frames, bool& failNext)
        : CVideoCodec(code), fFrames(frames), fFailNext(failNext) {}
    // The failure is one-shot: a set flag makes this call return -1 without recording anything and
    // clears itself, so the following frame decodes normally.
    int Decompress(const uint8_t* data, size_t length) override {
        if (fFailNext) {
            fFailNext = false;
            return -1;
        }
        fFrames.emplace_back(data, data + length);
        return 0;
    }

protected:
    // Reports 0; the delivery test expects the decoder to be Started and sized from the
    // description after its first frame.
    int16_t BeginSelf() override { return 0; }

private:
    std::vector<Bytes>& fFrames;
    bool& fFailNext;
};

// Counts every request, including the refused ones, and gives no decoder for FourCC("none"), so
// tests can describe a codec that has none.
class CRecordingFactory : public IVideoDecoderFactory {
public:
    CVideoCodec* CreateDecoder(uint32_t code) override {
        ++created;
        if (code == FourCC("none"))
            return nullptr;
        return new CRecordingDecoder(code, frames, failNext);
    }
    int created = 0;
    std::vector<Bytes> frames;
    bool failNext = false;
};

// Records each host callback. The video window always opens, and WantsVideo follows the public
// flag so a test can turn viewing off.
class CFakeHost : public IClientVideoHost {
public:
    bool WantsVideo() const override { return wantsVideo; }
    bool EnsureVideoWindow() override {
        ++windowsOpened;
        return true;
    }
    void SetWindowImage(CGWorld* image) override { windowImage = image; }
    void RedrawVideo() override { ++redraws; }
    void ShowCodecName(uint32_t name) override { codecName = name; }
    void CodecChanged() override { ++codecChanges; }

    bool wantsVideo = true;
    int windowsOpened = 0;
    CGWorld* windowImage = nullptr;
    int redraws = 0;
    uint32_t codecName = 0;
    int codecChanges = 0;
};

// The argument order is height before width, as in MakeColorData.
Bytes Description(uint16_t generation, uint16_t height, uint16_t width, uint32_t codec) {
    const auto block = EncodeColorData(MakeColorData(generation, height, width, codec));
    return Bytes(block.begin(), block.end());
}

// The bytes of frame f are (f × 31 + i) mod 256.
Bytes FrameBytes(uint16_t frame, uint32_t size) {
    // The pattern depends on the frame number, so the same offset differs between frames: byte 0
    // is 31 for frame 1 and 62 for frame 2. Frame 1 at offset 250 wraps to (31 + 250) mod 256 =
    // 25.
    Bytes bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(frame * 31 + i);
    return bytes;
}

// One datagram: its sequence number, the frame it belongs to, that frame's full size, and where
// and how much of it this datagram carries. Generation defaults to 1, matching the Fixture's
// description.
struct Fragment {
    uint32_t seq;
    uint16_t frame;
    uint32_t frameSize;
    uint32_t offset;
    uint32_t length;
    uint16_t generation = 1;
};

// Lays out a 50-byte header via WriteColorPacket, whose length field counts header plus payload,
// followed by the payload taken from the frame's pattern at the fragment's offset.
Bytes Datagram(const Fragment& f) {
    colorpacket_t p;
    p.seq_num = f.seq;
    p.data_type = colorpacket::kDataType;
    p.length = uint16_t(50 + f.length);
    p.frame_number = f.frame;
    p.frame_size = f.frameSize;
    p.codec_generation = f.generation;
    p.frame_offset = f.offset;
    Bytes d(50 + f.length);
    WriteColorPacket(p, d.data());
    const Bytes frame = FrameBytes(f.frame, f.frameSize);
    // Copying stops at the frame's end. A fragment at offset 250 with length 100 in a 300-byte
    // frame carries 50 real bytes and 50 zeros.
    for (uint32_t i = 0; i < f.length && f.offset + i < frame.size(); ++i)
        d[50 + i] = frame[f.offset + i];
    return d;
}

// Members are built in declaration order and destroyed in reverse, so video is built after host
// and factory and destroyed before them while its decoders still point into the factory.
struct Fixture {
    CFakeHost host;
    CRecordingFactory factory;
    CClientVideo video{host, factory};

    Fixture() {
        const Bytes block = Description(1, 120, 160, codec::kMJPG);
        video.SetColorData(block.data(), block.size());
    }
    void Send(const Fragment& f) {
        const Bytes d = Datagram(f);
        video.AddVideo(d.data(), d.size());
    }
};

TEST(CClientVideo, ReassemblyTable) {
    struct Case {
        std::string name;
        std::vector<Fragment> fragments;
        ClientVideoCounters counters;
        std::vector<uint16_t> decoded;  // frame numbers delivered complete, in order
    };
    // Frame 1 is 300 bytes in three fragments of 100; frame 2 is 50 bytes in one.
    const Fragment a0{1, 1, 300, 0, 100}, a1{2, 1, 300, 100, 100}, a2{3, 1, 300, 200, 100};
    const auto next = [](uint32_t seq) { return Fragment{seq, 2, 50, 0, 50}; };
    // In every case the first two counters are equal loss counts, the third counts dropped frames,
    // the fourth decoded frames and the sixth decoded bytes. "lost run of three": 1 → 5 loses 2,
    // 3, 4 and 5 → 9 loses 6, 7, 8, six in all; frame 1 is dropped and frame 2 decoded. "overlap
    // cannot complete": bytes 0–150 and 200–300 make 250 of 300, so next(4) drops frame 1. A
    // refused fragment past the end counts no loss, and frames of size 0 or above the cap count no
    // drop.
    const std::vector<Case> cases = {
        {"in order", {a0, a1, a2}, {0, 0, 0, 1, 0, 300}, {1}},
        {"in order, fragments out of offset order",
         {{1, 1, 300, 200, 100}, {2, 1, 300, 0, 100}, {3, 1, 300, 100, 100}},
         {0, 0, 0, 1, 0, 300},
         {1}},
        {"duplicated", {a0, a1, a1, a2}, {0, 0, 0, 1, 0, 300}, {1}},
        {"swapped: the later is taken, the earlier is late",
         {a0, a2, a1, next(4)},
         {1, 1, 1, 1, 0, 50},
         {2}},
        {"lost", {a0, a2, next(4)}, {1, 1, 1, 1, 0, 50}, {2}},
        {"lost run of three", {a0, {5, 1, 300, 100, 100}, next(9)}, {6, 6, 1, 1, 0, 50}, {2}},
        {"wrong generation drops the frame and the decoder",
         {a0, {2, 1, 300, 100, 100, 2}, a2, next(4)},
         {0, 0, 0, 0, 0, 0},
         {}},
        {"new frame number mid-frame", {a0, a1, next(3)}, {0, 0, 1, 1, 0, 50}, {2}},
        // Its first fragment would complete the old buffer: none of frame 1's bytes may stay.
        {"new frame of the same size mid-frame",
         {a0, a1, {3, 2, 300, 200, 100}, {4, 2, 300, 0, 100}, {5, 2, 300, 100, 100}},
         {0, 0, 1, 1, 0, 300},
         {2}},
        {"same number, other size",
         {a0, {2, 1, 200, 100, 100}, {3, 1, 200, 0, 100}},
         {0, 0, 1, 1, 0, 200},
         {1}},
        {"first datagram never counts losses", {{100, 2, 50, 0, 50}}, {0, 0, 0, 1, 0, 50}, {2}},
        {"sequence 0 is always ignored", {{0, 2, 50, 0, 50}}, {0, 0, 0, 0, 0, 0}, {}},
        {"overlap cannot complete a frame with a hole",
         {{1, 1, 300, 0, 100}, {2, 1, 300, 50, 100}, {3, 1, 300, 200, 100}, next(4)},
         {0, 0, 1, 1, 0, 50},
         {2}},
        {"fragment past the end is ignored, frame completes",
         {a0, {2, 1, 300, 250, 100}, {3, 1, 300, 100, 100}, {4, 1, 300, 200, 100}},
         {0, 0, 0, 1, 0, 300},
         {1}},
        {"frame size 0 and above the cap are refused",
         {{1, 3, 0, 0, 10}, {2, 4, uint32_t(kVideoMemoryCap) + 1, 0, 10}, next(3)},
         {0, 0, 0, 1, 0, 50},
         {2}},
    };
    // Each case gets a fresh Fixture in an inner scope, so the live count can be checked after it
    // has been destroyed.
    for (const Case& c : cases) {
        const size_t liveBefore = heap_registry::Count();
        {
            Fixture f;
            for (const Fragment& fragment : c.fragments)
                f.Send(fragment);
            EXPECT_EQ(f.video.GetCounters(), c.counters)
                << c.name << ": lost " << f.video.GetCounters().lostDatagrams << " dropped "
                << f.video.GetCounters().droppedFrames << " decoded "
                << f.video.GetCounters().decodedFrames;
            // An ASSERT here leaves the whole test on a count mismatch, which keeps the indexing
            // below within frames.
            ASSERT_EQ(f.factory.frames.size(), c.decoded.size()) << c.name;
            for (size_t i = 0; i < c.decoded.size(); ++i) {
                const Bytes& got = f.factory.frames[i];
                // The pattern is regenerated at the received length, so a 200-byte frame 1 matches
                // FrameBytes(1, 200); the byte total is checked through the counters.
                EXPECT_EQ(got, FrameBytes(c.decoded[i], uint32_t(got.size()))) << c.name;
            }
        }
        EXPECT_EQ(heap_registry::Count(), liveBefore) << c.name << ": buffers or decoders leaked";
    }
}

// A fragment of another generation releases both the buffer and the decoder. A description
// carrying that generation then builds a decoder again even though codec and size are unchanged.
TEST(CClientVideo, WrongGenerationReleasesDecoderUntilNextDescription) {
    Fixture f;
    f.Send({1, 1, 300, 0, 100});
    ASSERT_NE(f.video.GetFrameBuffer(), nullptr);
    f.Send({2, 1, 300, 100, 100, 7});
    EXPECT_EQ(f.video.GetFrameBuffer(), nullptr);
    EXPECT_EQ(f.video.GetDecoder(), nullptr);
    // Same codec and size, new generation: a decoder again, and frames of generation 7 decode.
    const Bytes block = Description(7, 120, 160, codec::kMJPG);
    f.video.SetColorData(block.data(), block.size());
    ASSERT_NE(f.video.GetDecoder(), nullptr);
    f.Send({3, 2, 50, 0, 50, 7});
    EXPECT_EQ(f.video.GetCounters().decodedFrames, 1u);
}

// Only a datagram whose length field matches exactly the bytes received, and which carries at
// least one payload byte, is read at all. The last sequence staying 0 shows that not even the
// sequence number was taken from the rejects.
TEST(CClientVideo, MalformedDatagramsAreIgnoredBeforeAnyFieldIsRead) {
    Fixture f;
    Bytes good = Datagram({5, 2, 50, 0, 50});
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes trailing = good;
    trailing.push_back(0);
    // Bytes 24 and 25 are set as the length, high byte first, to 50: a header with no payload.
    Bytes emptyFragment(good.begin(), good.begin() + 50);
    emptyFragment[24] = 0;
    emptyFragment[25] = 50;  // length 50: no data
    Bytes shortLength = good;
    // The length now says 99 while 100 bytes arrive.
    shortLength[25] = uint8_t(shortLength[25] - 1);
    const Case cases[] = {
        {"shorter than the header", Bytes(good.begin(), good.begin() + 49)},
        {"empty fragment", emptyFragment},
        {"trailing bytes after length", trailing},
        {"length shorter than received", shortLength},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        f.video.AddVideo(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size());
        EXPECT_EQ(f.video.GetLastVideoSequence(), 0u) << c.name;
    }
    // The valid datagram, sequence 5, is a whole 50-byte frame 2 in one piece, so it decodes at
    // once.
    f.video.AddVideo(good.data(), good.size());
    EXPECT_EQ(f.video.GetLastVideoSequence(), 5u);
    EXPECT_EQ(f.video.GetCounters().decodedFrames, 1u);
}

// Sequence 1 then 4 counts 2 and 3 as lost, but no buffer is made and no window opened.
TEST(CClientVideo, WithoutViewingWishOnlySequencesAreCounted) {
    Fixture f;
    f.host.wantsVideo = false;
    f.Send({1, 2, 50, 0, 50});
    f.Send({4, 2, 50, 0, 50});
    EXPECT_EQ(f.video.GetCounters().lostDatagrams, 2u);
    EXPECT_EQ(f.video.GetCounters().decodedFrames, 0u);
    EXPECT_EQ(f.video.GetFrameBuffer(), nullptr);
    EXPECT_EQ(f.host.windowsOpened, 0);
}

// Built without the Fixture, so it starts with no description and a decoder appears only from the
// first accepted block.
TEST(CClientVideo, DescriptionsBuildKeepAndReleaseTheDecoder) {
    CFakeHost host;
    CRecordingFactory factory;
    CClientVideo video(host, factory);
    const auto set = [&](uint16_t generation, uint16_t height, uint16_t width, uint32_t codec) {
        const Bytes block = Description(generation, height, width, codec);
        video.SetColorData(block.data(), block.size());
    };
    set(1, 480, 640, codec::kVX1K);
    ASSERT_NE(video.GetDecoder(), nullptr) << "640 × 480 is accepted";
    // For kVX1K the host is shown the kH263 name, while the decoder code stays kVX1K.
    EXPECT_EQ(host.codecName, codec::kH263);
    EXPECT_EQ(host.codecChanges, 1);
    CVideoCodec* first = video.GetDecoder();

    set(2, 480, 640, codec::kVX1K);
    EXPECT_EQ(video.GetDecoder(), first) << "a new generation alone keeps the decoder";
    EXPECT_EQ(host.codecChanges, 1);

    set(2, 480, 641, codec::kVX1K);
    // 640 × 480 is the largest accepted; one pixel more in either direction releases the decoder
    // and keeps the earlier description.
    EXPECT_EQ(video.GetDecoder(), nullptr) << "641 wide";
    EXPECT_EQ(video.GetDescription().width, 640) << "a refused block is not stored";
    set(2, 481, 640, codec::kVX1K);
    EXPECT_EQ(video.GetDecoder(), nullptr) << "481 high";

    set(3, 240, 320, codec::kVX1K);
    ASSERT_NE(video.GetDecoder(), nullptr);
    EXPECT_EQ(video.GetDecoderCode(), codec::kVX1K);
    // The codec-change count rises only when the codec code changes, not on a new size or
    // generation.
    EXPECT_EQ(host.codecChanges, 1);

    set(3, 240, 320, codec::kMJPG);
    ASSERT_NE(video.GetDecoder(), nullptr);
    EXPECT_EQ(video.GetDecoderCode(), codec::kMJPG);
    EXPECT_EQ(host.codecName, codec::kMJPG);
    EXPECT_EQ(host.codecChanges, 2);

    // A code without a decoder leaves none: frames are only counted.
    set(3, 240, 320, FourCC("none"));
    EXPECT_EQ(video.GetDecoder(), nullptr);
    EXPECT_EQ(host.codecName, FourCC("none"));
    EXPECT_EQ(host.codecChanges, 3);

    const Bytes block = Description(4, 120, 160, codec::kMJPG);
    // Only 23 of the block's bytes are passed, and such a block is ignored: the description stays
    // at "none".
    video.SetColorData(block.data(), 23);
    EXPECT_EQ(video.GetDescription().codec, FourCC("none")) << "a block of 23 bytes is ignored";
}

// The first delivered frame opens the window once, starts the decoder at the description's 160 ×
// 120 and hands the decoder to the host as its image. A decode error then releases the decoder and
// clears that image until the next description.
TEST(CClientVideo, DeliveryStartsTheDecoderOnceAndCountsErrors) {
    Fixture f;
    f.Send({1, 1, 50, 0, 50});
    ASSERT_NE(f.video.GetDecoder(), nullptr);
    EXPECT_TRUE(f.video.GetDecoder()->Started());
    EXPECT_EQ(f.video.GetDecoder()->Width(), 160);
    EXPECT_EQ(f.video.GetDecoder()->Height(), 120);
    EXPECT_EQ(f.host.windowImage, f.video.GetDecoder());
    EXPECT_EQ(f.host.windowsOpened, 1);
    EXPECT_EQ(f.host.redraws, 1);
    f.Send({2, 2, 50, 0, 50});
    EXPECT_EQ(f.host.windowsOpened, 1);
    EXPECT_EQ(f.video.GetCounters().decodedFrames, 2u);
    // Two 50-byte frames: 100 bytes decoded.
    EXPECT_EQ(f.video.GetCounters().decodedBytes, 100u);

    f.factory.failNext = true;
    f.Send({3, 3, 50, 0, 50});
    EXPECT_EQ(f.video.GetCounters().decodeErrors, 1u);
    EXPECT_EQ(f.video.GetDecoder(), nullptr);
    EXPECT_EQ(f.host.windowImage, nullptr);
    // The next description rebuilds it.
    const Bytes block = Description(1, 120, 160, codec::kMJPG);
    f.video.SetColorData(block.data(), block.size());
    f.Send({4, 4, 50, 0, 50});
    EXPECT_EQ(f.video.GetCounters().decodedFrames, 3u);
}

// Sequences 10 and 12 lose 11. Announcing 13, the next number, clears the since-announcement count
// and moves the last sequence to 13, so 14 counts no loss. Announcing 20 after 14 is not the next
// number and leaves the last sequence at 14.
TEST(CClientVideo, OpenContinueSharesTheSequence) {
    Fixture f;
    f.Send({10, 1, 300, 0, 100});
    f.Send({12, 1, 300, 100, 100});
    EXPECT_EQ(f.video.GetCounters().lostSinceAnnouncement, 1u);
    f.video.NoteOpenContinue(13);
    EXPECT_EQ(f.video.GetCounters().lostSinceAnnouncement, 0u);
    EXPECT_EQ(f.video.GetLastVideoSequence(), 13u);
    f.Send({14, 1, 300, 200, 100});
    EXPECT_EQ(f.video.GetCounters().lostDatagrams, 1u) << "no loss for the announcement's number";
    f.video.NoteOpenContinue(20);
    EXPECT_EQ(f.video.GetLastVideoSequence(), 14u);
}

}  // namespace
