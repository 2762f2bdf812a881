/*
 * Checks the 26-byte header's round trip: BuildHeader fills the fields from a source, a
 * destination port, a message and a data type, EncodeHeader writes them most significant byte
 * first in field order, and DecodeHeader gives them back only from at least 26 bytes.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

#include "session/KorvanaHeader.h"

namespace {

uint32_t Ip(const char* dotted) {
    return inet_addr(dotted);
}

TEST(KorvanaHeader, BuildAndEncodeGivesTheWireBytes) {
    header_source_t source{7648, Ip("10.0.0.5"), 7};
    korvana_hdr_t header;
    // In the expected bytes 7648 is 0x1DE0 and 1000 is 0x03E8; 0x80C8 carries a flag bit above the
    // type, which DataTypeOf leaves out to give kDataTypeVideo.
    BuildHeader(&header, source, 7648, 0, 0x80C8);
    header.length = 1000;

    uint8_t bytes[26];
    EncodeHeader(header, bytes);
    const std::vector<uint8_t> expected = {
        0x00, 0x02,              // dest_kind: the reflector
        0x1D, 0xE0,              // dest_port 7648
        0x00, 0x00, 0x00, 0x00,  // dest_address
        0x00, 0x01,              // src_kind
        0x1D, 0xE0,              // src_port 7648
        0x0A, 0x00, 0x00, 0x05,  // src_address 10.0.0.5
        0x00, 0x00, 0x00, 0x07,  // seq_num
        0x00, 0x00,              // message
        0x80, 0xC8,              // video with its flag
        0x03, 0xE8,              // length 1000
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 26), expected);

    auto decoded = DecodeHeader(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, header);
    EXPECT_EQ(DataTypeOf(*decoded), kDataTypeVideo);
}

TEST(KorvanaHeader, DecodeNeedsTwentySixBytes) {
    uint8_t bytes[26] = {};
    // Only the span's length differs between the two calls.
    EXPECT_FALSE(DecodeHeader(std::span<const uint8_t>(bytes, 25)));
    EXPECT_TRUE(DecodeHeader(std::span<const uint8_t>(bytes, 26)));
}

TEST(KorvanaHeader, BuildHeaderClearsWhatCallersOverwrite) {
    korvana_hdr_t header;
    header.dest_address = 99;
    header.length = 55;
    // The source {1, 2, 3} is port, address and sequence number, so seq_num becomes 3; the fields
    // set to 99 and 55 beforehand are reset.
    BuildHeader(&header, {1, 2, 3}, 4, 6, 101);
    EXPECT_EQ(header.dest_kind, 2);
    EXPECT_EQ(header.dest_address, 0u);
    EXPECT_EQ(header.src_kind, 1);
    EXPECT_EQ(header.length, 0);
    EXPECT_EQ(header.message, 6);
    EXPECT_EQ(header.seq_num, 3u);
}

}  // namespace
