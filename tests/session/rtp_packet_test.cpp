/*
 * Tests the RTP datagram parser and the 16-bit sequence helpers against tables of cases. Rtp
 * builds one fixed 12-byte header, so each case varies only the first two bytes and what follows
 * them. MalformedDatagrams checks both forms of ParseRtpPacket: the one that fills a packet and
 * returns an ERtpError, and the one that returns an optional, which must be empty.
 * FieldsAndPayloadBounds checks the decoded fields, the header length and the payload span.
 * RtpSequence checks ordering and gap counting across the wrap from 65535 to 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "session/RtpPacket.h"

namespace {

// A version-2 datagram: first byte, payload type with marker, sequence 0x1234, timestamp
// 0x01020304, SSRC 0xCAFEBABE, then `tail`.
std::vector<uint8_t> Rtp(uint8_t first, uint8_t second, std::vector<uint8_t> tail) {
    // The sequence, timestamp and SSRC are stored big-endian, which is what the checks on 0x1234,
    // 0x01020304 and 0xCAFEBABE in FieldsAndPayloadBounds expect.
    std::vector<uint8_t> bytes = {first, second, 0x12, 0x34, 1, 2, 3, 4, 0xCA, 0xFE, 0xBA, 0xBE};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

TEST(RtpPacket, MalformedDatagrams) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ERtpError error;
    };
    const std::vector<uint8_t> csrc = {0, 0, 0, 1};
    // In the first byte, the top two bits are the version (0x80 is version 2), 0x20 is padding,
    // 0x10 is extension and the low four bits count CSRCs. For example, 0x8F asks for 15 CSRCs, or
    // 60 bytes, but only 4 follow. An extension length of 2 words needs 8 bytes after its 4-byte
    // header, but only 4 are there. A padding count of 0 is refused, as is a count larger than the
    // payload.
    const Case cases[] = {
        {"empty", {}, ERtpError::kShort},
        {"eleven bytes", std::vector<uint8_t>(11, 0x80), ERtpError::kShort},
        {"version 1", Rtp(0x40, 4, {1, 2, 3}), ERtpError::kVersion},
        {"version 0", Rtp(0x00, 4, {1, 2, 3}), ERtpError::kVersion},
        {"version 3", Rtp(0xC0, 4, {1, 2, 3}), ERtpError::kVersion},
        {"one CSRC, none there", Rtp(0x81, 4, {}), ERtpError::kCsrcPastEnd},
        {"fifteen CSRCs, one there", Rtp(0x8F, 4, csrc), ERtpError::kCsrcPastEnd},
        {"extension header cut", Rtp(0x90, 4, {0xBE, 0xDE, 0}), ERtpError::kExtensionPastEnd},
        {"extension length past end", Rtp(0x90, 4, {0xBE, 0xDE, 0, 2, 1, 2, 3, 4}),
         ERtpError::kExtensionPastEnd},
        {"extension length 0xFFFF", Rtp(0x90, 4, {0xBE, 0xDE, 0xFF, 0xFF}),
         ERtpError::kExtensionPastEnd},
        {"extension after CSRC past end", Rtp(0x91, 4, {0, 0, 0, 1, 0xBE, 0xDE, 0, 1}),
         ERtpError::kExtensionPastEnd},
        {"padding count 0", Rtp(0xA0, 4, {1, 2, 0}), ERtpError::kPaddingPastEnd},
        {"padding past payload", Rtp(0xA0, 4, {1, 2, 4}), ERtpError::kPaddingPastEnd},
        {"padding into the header", Rtp(0xA0, 4, {}), ERtpError::kPaddingPastEnd},
    };
    for (const Case& c : cases) {
        rtp_packet_t packet;
        // Each malformed case must fail through both overloads, so neither overload may accept a
        // datagram the other rejects.
        EXPECT_EQ(ParseRtpPacket(c.bytes, &packet), c.error) << c.name;
        EXPECT_FALSE(ParseRtpPacket(c.bytes).has_value()) << c.name;
    }
}

TEST(RtpPacket, FieldsAndPayloadBounds) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool marker;
        uint8_t payloadType;
        size_t headerLength;
        std::vector<uint8_t> payload;
    };
    // headerLength is 12 plus 4 per CSRC, plus 4 and 4 per extension word. For example, one CSRC
    // and an empty extension give 12 + 4 + 4 = 20. Second byte 0xA2 sets the marker bit and leaves
    // type 0x22 = 34. A final padding byte of 3 strips {0, 0, 3} and leaves {1, 2}.
    const Case cases[] = {
        {"plain", Rtp(0x80, 0x04, {9, 8, 7}), false, 4, 12, {9, 8, 7}},
        {"marker, header only", Rtp(0x80, 0xA2, {}), true, 34, 12, {}},
        {"two CSRCs", Rtp(0x82, 101, {0, 0, 0, 1, 0, 0, 0, 2, 5}), false, 101, 20, {5}},
        {"extension of one word",
         Rtp(0x90, 4, {0xBE, 0xDE, 0, 1, 1, 2, 3, 4, 6}),
         false,
         4,
         20,
         {6}},
        {"CSRC then empty extension",
         Rtp(0x91, 4, {0, 0, 0, 9, 0xBE, 0xDE, 0, 0, 7}),
         false,
         4,
         20,
         {7}},
        {"padding removed", Rtp(0xA0, 4, {1, 2, 0, 0, 3}), false, 4, 12, {1, 2}},
        {"padding is the whole payload", Rtp(0xA0, 4, {0, 2}), false, 4, 12, {}},
    };
    for (const Case& c : cases) {
        const auto packet = ParseRtpPacket(c.bytes);
        ASSERT_TRUE(packet.has_value()) << c.name;
        EXPECT_EQ(packet->marker, c.marker) << c.name;
        EXPECT_EQ(packet->payloadType, c.payloadType) << c.name;
        EXPECT_EQ(packet->sequence, 0x1234) << c.name;
        EXPECT_EQ(packet->timestamp, 0x01020304u) << c.name;
        EXPECT_EQ(packet->ssrc, 0xCAFEBABEu) << c.name;
        EXPECT_EQ(packet->headerLength, c.headerLength) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(packet->payload.begin(), packet->payload.end()), c.payload)
            << c.name;
    }
}

// a is after b when (a - b) mod 65536 lies in 1..0x7FFF, and the gap is then that distance minus
// one, else 0. For example, 3 after 65534 is 5 steps, so the gap is 4. 100 after 65500 is 136
// steps, so the gap is 135. 0x8000 ahead counts as not after.
TEST(RtpSequence, SerialArithmeticAcrossTheWrap) {
    struct Case {
        uint16_t a, b;
        bool after;
        uint16_t gap;
    };
    const Case cases[] = {
        {2, 1, true, 0},           {1, 2, false, 0},      {5, 5, false, 0},
        {0, 65535, true, 0},       {3, 65534, true, 4},   {65535, 0, false, 0},
        {0x7FFF, 0, true, 0x7FFE}, {0x8000, 0, false, 0}, {100, 65500, true, 135},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RtpSeqAfter(c.a, c.b), c.after) << c.a << " after " << c.b;
        EXPECT_EQ(RtpSeqGap(c.a, c.b), c.gap) << c.a << " after " << c.b;
    }
}

}  // namespace
