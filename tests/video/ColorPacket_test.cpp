/*
 * These tests check the 50-byte video datagram header against a fixed byte vector, the 24-byte
 * colour data block, and how a frame is cut into datagrams. Each datagram is the header followed
 * by at most packet length minus 50 bytes of the frame. The header records the data length, the
 * offset in the frame, a sequence number that rises by one per datagram, and a message code that
 * marks the last fragment. CVideoFragmenter adds frame numbering on top of FragmentFrame:
 * numbering starts at 1, is held in 16 bits and wraps.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <vector>

#include "video/ColorPacket.h"
#include "video/TamlinColorData.h"
#include "video/VideoFragmenter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A video datagram's 50 header bytes as they stand on the wire.
const Bytes kHeaderBytes = {
    0x00, 0x00,              // dest_kind 0
    0x1D, 0xE0,              // dest_port 7648
    0x00, 0x00, 0x00, 0x00,  // dest_address
    0x00, 0x01,              // src_kind 1
    0x1D, 0xE1,              // src_port 7649
    0x0A, 0x00, 0x00, 0x05,  // src_address 10.0.0.5
    0x00, 0x00, 0x01, 0x02,  // seq_num 258
    0x00, 0x14,              // message 20
    0x80, 0xC8,              // data_type
    0x00, 0x35,              // length 53
    0x00, 0x00, 0x00, 0x00,  // reserved_a
    0x00, 0x07,              // frame_number 7
    0x00, 0x00, 0x01, 0x03,  // frame_size 259
    0x00, 0x20,              // frame_flags: key
    0x00, 0x00,              // reserved_b
    0x00, 0x02,              // codec_generation 2
    0x00, 0x11,              // sub_length 17
    0x00, 0x0E,              // sub_header_length 14
    0x00, 0x00, 0x01, 0x00,  // frame_offset 256
};

// Parsing and then writing back must reproduce the vector byte for byte, which pins down the
// order, width and big-endian form of every field, reserved ones included.
TEST(ColorPacket, HeaderBytesParseAndWriteBack) {
    colorpacket_t p;
    ASSERT_TRUE(ParseColorPacket(kHeaderBytes.data(), kHeaderBytes.size(), p));
    EXPECT_EQ(p.dest_kind, 0);
    EXPECT_EQ(p.dest_port, 7648);
    EXPECT_EQ(p.src_kind, 1);
    EXPECT_EQ(p.src_port, 7649);
    // inet_addr returns network byte order, so the parsed address is the four wire bytes unchanged
    // rather than a host-order number.
    EXPECT_EQ(p.src_address, inet_addr("10.0.0.5")) << "addresses stay in network order";
    EXPECT_EQ(p.seq_num, 258u);
    EXPECT_EQ(p.message, 20);
    EXPECT_EQ(p.data_type, 0x80C8);
    // Only the bits under kDataTypeMask identify a video datagram; the other bits of 0x80C8 are
    // not part of that test.
    EXPECT_EQ(p.data_type & colorpacket::kDataTypeMask, colorpacket::kVideoType);
    EXPECT_EQ(p.length, 53);
    EXPECT_EQ(p.frame_number, 7);
    EXPECT_EQ(p.frame_size, 259u);
    EXPECT_EQ(p.frame_flags, colorpacket::kKeyFrame);
    EXPECT_EQ(p.codec_generation, 2);
    EXPECT_EQ(p.sub_length, 17);
    EXPECT_EQ(p.sub_header_length, 14);
    EXPECT_EQ(p.frame_offset, 256u);

    // WriteColorPacket writes exactly the 50 header bytes, so a buffer of that size is enough.
    Bytes written(50);
    WriteColorPacket(p, written.data());
    EXPECT_EQ(written, kHeaderBytes);
}

TEST(ColorPacket, ShorterThanTheHeaderIsNotRead) {
    colorpacket_t p;
    p.seq_num = 99;
    // 49 bytes is one short of the header. Both this and a null pointer are refused before
    // anything is written into `p`, which is why seq_num keeps its 99.
    EXPECT_FALSE(ParseColorPacket(kHeaderBytes.data(), 49, p));
    EXPECT_FALSE(ParseColorPacket(nullptr, 50, p));
    EXPECT_EQ(p.seq_num, 99u);
}

TEST(TamlinColorData, BlockBytes) {
    // Generation 0x12345 keeps only its low 16 bits, 0x2345, at bytes 2–3. Height 240 (0x00F0) and
    // width 320 (0x0140) sit at bytes 8–11, and the codec code is written at bytes 12–15 and again
    // at 20–23.
    const tamlincolordata_t data = MakeColorData(0x12345, 240, 320, 0x4D4A5047);
    const Bytes expected = {0x00, 0x40, 0x23, 0x45, 0x14, 0x00, 0x98, 0x00, 0x00, 0xF0, 0x01, 0x40,
                            'M',  'J',  'P',  'G',  0x00, 0x02, 0x00, 0x01, 'M',  'J',  'P',  'G'};
    const auto encoded = EncodeColorData(data);
    EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), expected);

    tamlincolordata_t parsed;
    ASSERT_TRUE(ParseColorData(expected.data(), expected.size(), parsed));
    EXPECT_EQ(parsed, data);
    EXPECT_EQ(parsed.codec_generation, 0x2345);
    EXPECT_EQ(parsed.height, 240);
    EXPECT_EQ(parsed.width, 320);

    // No source: size and codec 0.
    const auto none = EncodeColorData(MakeColorData(1, 0, 0, 0));
    // Bytes 8–15 hold the size and the first copy of the codec code, so a source with zero size
    // and codec 0 leaves them all zero.
    EXPECT_EQ(Bytes(none.begin() + 8, none.begin() + 16), Bytes(8, 0));

    // The block must be exactly 24 bytes: an empty buffer, one byte short and one byte over are
    // all refused.
    for (size_t length : {size_t(0), size_t(23), size_t(25)})
        EXPECT_FALSE(ParseColorData(expected.data(), length, parsed)) << length;
}

// Frame 7, generation 2 and first sequence 256 are the values in kHeaderBytes. The third fragment
// (sequence 258) of a 259-byte frame therefore reproduces that vector exactly.
VideoFragmentSource Source() {
    VideoFragmentSource s;
    s.reflectorPort = 7648;
    s.srcPort = 7649;
    s.srcAddress = inet_addr("10.0.0.5");
    s.frameNumber = 7;
    s.codecGeneration = 2;
    s.firstSequence = 256;
    return s;
}

TEST(FragmentFrame, CutsIntoConsecutiveDatagrams) {
    Bytes frame(259);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 7);
    const auto datagrams =
        FragmentFrame({frame.data(), uint32_t(frame.size()), true}, Source(), 178);
    ASSERT_EQ(datagrams.size(), 3u);  // 128 + 128 + 3 data bytes
    Bytes joined;
    for (size_t i = 0; i < datagrams.size(); ++i) {
        colorpacket_t p;
        ASSERT_TRUE(ParseColorPacket(datagrams[i].data(), datagrams[i].size(), p));
        const size_t n = datagrams[i].size() - 50;
        // `length` counts the whole datagram, header included: 53 for the last one. sub_length is
        // the data plus 14, the sub-header length.
        EXPECT_EQ(p.length, datagrams[i].size());
        EXPECT_EQ(p.sub_length, n + 14);
        EXPECT_EQ(p.frame_offset, i * 128);
        EXPECT_EQ(p.seq_num, 256 + i);
        // Message 20 appears only on the datagram that ends the frame; every earlier one carries
        // 0.
        EXPECT_EQ(p.message, i == 2 ? 20 : 0);
        EXPECT_EQ(p.dest_kind, 0);
        EXPECT_EQ(p.dest_address, 0u);
        joined.insert(joined.end(), datagrams[i].begin() + 50, datagrams[i].end());
    }
    // Joining the data parts in order must give back the frame exactly. The varied byte pattern (i
    // * 7) would show any misplaced byte.
    EXPECT_EQ(joined, frame);
    // The last fragment is the header vector above with its three data bytes.
    EXPECT_EQ(Bytes(datagrams[2].begin(), datagrams[2].begin() + 50), kHeaderBytes);
}

TEST(FragmentFrame, EdgeSizes) {
    Bytes frame(128, 0xAB);
    // Exactly one datagram's worth: offset 0, message 20.
    auto one = FragmentFrame({frame.data(), 128, false}, Source(), 178);
    ASSERT_EQ(one.size(), 1u);
    colorpacket_t p;
    ParseColorPacket(one[0].data(), one[0].size(), p);
    EXPECT_EQ(p.message, 20);
    EXPECT_EQ(p.frame_offset, 0u);
    EXPECT_EQ(p.frame_flags, 0);
    // One byte per datagram at the smallest usable packet length.
    EXPECT_EQ(FragmentFrame({frame.data(), 5, false}, Source(), 51).size(), 5u);
    // Nothing for an empty frame or a packet length without room for data.
    EXPECT_TRUE(FragmentFrame({frame.data(), 0, false}, Source(), 178).empty());
    // A null data pointer gives no datagrams even with a nonzero size.
    EXPECT_TRUE(FragmentFrame({nullptr, 10, false}, Source(), 178).empty());
    // A packet length of 50 is all header, so no datagram could carry data.
    EXPECT_TRUE(FragmentFrame({frame.data(), 10, false}, Source(), 50).empty());

    auto copy = one[0];
    // SetColorPacketSequence rewrites only the sequence field of a datagram that is already built.
    // Reading it back shows the bytes landed big-endian in that field.
    SetColorPacketSequence(copy, 0x01020304);
    ParseColorPacket(copy.data(), copy.size(), p);
    EXPECT_EQ(p.seq_num, 0x01020304u);
}

TEST(CVideoFragmenter, FrameNumbersStartAtOneAndWrap) {
    Bytes frame(10, 1);
    CVideoFragmenter fragmenter;
    colorpacket_t p;
    auto first = fragmenter.NextFrame({frame.data(), 10, false}, Source(), 1500);
    ParseColorPacket(first[0].data(), first[0].size(), p);
    EXPECT_EQ(p.frame_number, 1);
    // An empty frame is never cut and does not advance the number.
    EXPECT_TRUE(fragmenter.NextFrame({frame.data(), 0, false}, Source(), 1500).empty());
    EXPECT_EQ(fragmenter.GetFrameNumber(), 1);
    // Starting from frame number 1, another 65535 frames give 65536, which a 16-bit counter holds
    // as 0.
    for (int i = 0; i < 65535; ++i)
        fragmenter.NextFrame({frame.data(), 1, false}, Source(), 1500);
    EXPECT_EQ(fragmenter.GetFrameNumber(), 0);
}

}  // namespace
