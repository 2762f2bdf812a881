// RTP video assembly: H.263 and Motion JPEG packets become whole frames, and losses, late
// packets and the sequence wrap are counted as a viewer of the participant's statistics
// expects.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "session/RtpPacket.h"
#include "session/WireBytes.h"
#include "video/CRtpVideoAssembler.h"
#include "video/RtpVideoPayload.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Packet {
    Bytes bytes;
    rtp_packet_t parsed() const { return *ParseRtpPacket(bytes); }
};

Packet Rtp(uint8_t payloadType, uint16_t sequence, bool marker, const Bytes& payload) {
    Packet p;
    p.bytes = {0x80, uint8_t((marker ? 0x80 : 0) | payloadType), 0, 0, 0, 0, 0, 9, 0, 0, 0, 7};
    wire::PutU16(&p.bytes[2], sequence);
    p.bytes.insert(p.bytes.end(), payload.begin(), payload.end());
    return p;
}

// Mode A H.263 payload: picture start or continuation.
Bytes H263(bool start, uint8_t fill, uint8_t sbit = 0, uint8_t ebit = 0) {
    Bytes b = {uint8_t(sbit << 3 | ebit), 0x40, 0, 0};
    if (start)
        b.insert(b.end(), {0x00, 0x00, 0x80});
    b.insert(b.end(), {fill, fill});
    return b;
}

// One H.263 frame of `packets` packets from `sequence` on.
std::vector<Packet> H263Frame(uint16_t sequence, int packets, uint8_t fill) {
    std::vector<Packet> frame;
    for (int i = 0; i < packets; ++i)
        frame.push_back(Rtp(34, uint16_t(sequence + i), i == packets - 1, H263(i == 0, fill)));
    return frame;
}

struct Totals {
    uint32_t lost = 0, dropped = 0;
    std::vector<Bytes> frames;
};

void Feed(CRtpVideoAssembler& assembler, const std::vector<Packet>& packets, Totals& totals,
          bool receiving = true) {
    for (const Packet& p : packets) {
        const rtp_video_step_t step =
            assembler.Add(p.parsed(), receiving, uint32_t(totals.frames.size()));
        totals.lost += step.lostDatagrams;
        totals.dropped += step.droppedFrames;
        if (!step.frame.empty())
            totals.frames.emplace_back(step.frame.begin(), step.frame.end());
    }
}

TEST(RtpVideoAssembler, H263PacketsMakeOneFrameJoiningSplitBytes) {
    CRtpVideoAssembler assembler;
    Totals totals;
    // The second packet begins 3 bits into the first one's last byte.
    Feed(assembler,
         {Rtp(34, 10, false, {0x00, 0x40, 0, 0, 0x00, 0x00, 0x80, 0xA0}),
          Rtp(34, 11, false, {uint8_t(3 << 3), 0x40, 0, 0, 0x1F, 0x55}),
          Rtp(34, 12, true, H263(false, 0x66))},
         totals);
    ASSERT_EQ(totals.frames.size(), 1u);
    EXPECT_EQ(totals.frames[0], (Bytes{0x00, 0x00, 0x80, 0xBF, 0x55, 0x66, 0x66}));
    EXPECT_EQ(totals.lost, 0u);
    EXPECT_EQ(totals.dropped, 0u);
}

TEST(RtpVideoAssembler, LossesDropFramesAndAFrameWithoutItsStartIsDiscarded) {
    CRtpVideoAssembler assembler;
    Totals totals;
    // Four frames of four packets: the average the estimate works from.
    for (int f = 0; f < 4; ++f)
        Feed(assembler, H263Frame(uint16_t(100 + 4 * f), 4, uint8_t(f)), totals);
    ASSERT_EQ(totals.frames.size(), 4u);

    // Ten packets lost at four per frame: three frames. The frame after the gap lost its
    // start, so it is discarded whole.
    std::vector<Packet> next = H263Frame(124, 4, 9);
    Feed(assembler, {next[2], next[3]}, totals);
    EXPECT_EQ(totals.lost, 10u);
    EXPECT_EQ(totals.dropped, 3u);
    EXPECT_EQ(totals.frames.size(), 4u);

    // A gap inside a frame abandons it; the next whole frame decodes.
    std::vector<Packet> broken = H263Frame(128, 4, 5);
    Feed(assembler, {broken[0], broken[1], broken[3]}, totals);
    EXPECT_EQ(totals.frames.size(), 4u);
    Feed(assembler, H263Frame(132, 4, 6), totals);
    ASSERT_EQ(totals.frames.size(), 5u);
    EXPECT_EQ(totals.frames.back().back(), 6);
    EXPECT_EQ(totals.lost, 11u);
}

TEST(RtpVideoAssembler, SequencePassing65535KeepsFlowingAndLatePacketsAreRefused) {
    CRtpVideoAssembler assembler;
    Totals totals;
    Feed(assembler, H263Frame(65533, 4, 1), totals);  // 65533 .. 0
    Feed(assembler, H263Frame(1, 4, 2), totals);
    Feed(assembler, H263Frame(5, 4, 3), totals);
    EXPECT_EQ(totals.frames.size(), 3u);
    EXPECT_EQ(totals.lost, 0u);
    EXPECT_EQ(assembler.GetLastSequence(), 8);

    // A repeated or older packet abandons the frame it interrupts.
    std::vector<Packet> frame = H263Frame(9, 3, 4);
    Feed(assembler, {frame[0], Rtp(34, 2, false, H263(false, 0))}, totals);
    EXPECT_EQ(totals.dropped, 1u);
    Feed(assembler, H263Frame(10, 3, 5), totals);
    EXPECT_EQ(totals.frames.size(), 4u);
}

TEST(RtpVideoAssembler, NothingIsKeptWhileNotReceiving) {
    CRtpVideoAssembler assembler;
    Totals totals;
    Feed(assembler, H263Frame(1, 3, 1), totals, false);
    EXPECT_TRUE(totals.frames.empty());
    EXPECT_FALSE(assembler.HasFrame());
    Feed(assembler, H263Frame(4, 3, 1), totals);
    EXPECT_EQ(totals.frames.size(), 1u);
    EXPECT_EQ(totals.lost, 0u);
}

// Main JPEG header: offset, type 1 (4:2:0), q, 16 x 16 pixels.
Bytes Jpeg(uint32_t offset, uint8_t q, const Bytes& rest) {
    Bytes b = {0, uint8_t(offset >> 16), uint8_t(offset >> 8), uint8_t(offset), 1, q, 2, 2};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

TEST(RtpVideoAssembler, JpegFragmentsGetTheHeadersTheFormatLeavesOut) {
    CRtpVideoAssembler assembler;
    Totals totals;
    Bytes first = {0, 0, 0, 64};  // one in-band table of 64 bytes
    first.insert(first.end(), 64, 3);
    first.insert(first.end(), {0x11, 0x22});
    Feed(assembler,
         {Rtp(101, 1, false, Jpeg(0, 255, first)), Rtp(101, 2, true, Jpeg(2, 255, {0x33}))},
         totals);
    ASSERT_EQ(totals.frames.size(), 1u);
    const Bytes& jpeg = totals.frames[0];
    EXPECT_EQ(Bytes(jpeg.begin(), jpeg.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xDB}));
    EXPECT_EQ(Bytes(jpeg.end() - 5, jpeg.end()), (Bytes{0x11, 0x22, 0x33, 0xFF, 0xD9}));
    const Bytes headers = BuildJpegHeaders(*ParseJpegPayload(Jpeg(0, 255, first)), Bytes(64, 3));
    EXPECT_EQ(Bytes(jpeg.begin(), jpeg.begin() + long(headers.size())), headers);

    // A fragment that does not continue the frame exactly abandons it.
    Feed(assembler,
         {Rtp(101, 3, false, Jpeg(0, 255, first)), Rtp(101, 4, true, Jpeg(5, 255, {0x33}))},
         totals);
    EXPECT_EQ(totals.frames.size(), 1u);
    EXPECT_EQ(totals.dropped, 1u);

    // q below 128: the standard tables scaled, two of them.
    Feed(assembler, {Rtp(101, 5, true, Jpeg(0, 50, {0x44}))}, totals);
    ASSERT_EQ(totals.frames.size(), 2u);
    EXPECT_EQ(totals.frames[1][4 + 2 + 1], 16);  // the first luma entry at q 50
}

TEST(RtpVideoPayload, MalformedPayloadsAreRefused) {
    struct Case {
        const char* name;
        Bytes payload;
        bool jpeg;
    };
    const Case cases[] = {
        {"H.263 empty", {}, false},
        {"H.263 mode A header only", {0x00, 0x40, 0, 0}, false},
        {"H.263 mode B cut", {0x80, 0x40, 0, 0, 0, 0, 0}, false},
        {"H.263 mode C cut", {0xC0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"JPEG main header cut", {0, 0, 0, 0, 1, 255, 2}, true},
        {"JPEG type 2", {0, 0, 0, 0, 2, 50, 2, 2, 1}, true},
        {"JPEG type 200", {0, 0, 0, 0, 200, 50, 2, 2, 1}, true},
        {"JPEG width 0", {0, 0, 0, 0, 1, 50, 0, 2, 1}, true},
        {"JPEG q 0", {0, 0, 0, 0, 1, 0, 2, 2, 1}, true},
        {"JPEG restart header cut", {0, 0, 0, 0, 65, 50, 2, 2, 0, 1}, true},
        {"JPEG table header cut", {0, 0, 0, 0, 1, 255, 2, 2, 0, 0}, true},
        {"JPEG tables past the end", {0, 0, 0, 0, 1, 255, 2, 2, 0, 0, 0, 64, 1}, true},
        {"JPEG 16-bit tables", {0, 0, 0, 0, 1, 255, 2, 2, 0, 1, 0, 0}, true},
        {"JPEG partial table", {0, 0, 0, 0, 1, 255, 2, 2, 0, 0, 0, 3, 1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        if (c.jpeg)
            EXPECT_FALSE(ParseJpegPayload(c.payload).has_value()) << c.name;
        else
            EXPECT_FALSE(ParseH263Payload(c.payload).has_value()) << c.name;
    }
    // In-band tables may be left out once sent: without any, no headers can be made.
    const auto piece = ParseJpegPayload(Bytes{0, 0, 0, 0, 1, 255, 2, 2, 0, 0, 0, 0, 1});
    ASSERT_TRUE(piece.has_value());
    EXPECT_TRUE(BuildJpegHeaders(*piece, {}).empty());
}

}  // namespace
