#pragma once

#include <cstddef>
#include <cstdint>

// The video datagram: the 26-byte protocol header followed by 24 bytes describing the fragment,
// then the fragment's bytes. Fields are host-order numbers, except the two addresses, which
// stay in network order as the rest of the program holds them.
struct colorpacket_t {
    // Protocol header.
    uint16_t dest_kind = 0;
    uint16_t dest_port = 0;
    uint32_t dest_address = 0;  // network order
    uint16_t src_kind = 0;
    uint16_t src_port = 0;
    uint32_t src_address = 0;  // network order
    uint32_t seq_num = 0;
    uint16_t message = 0;
    uint16_t data_type = 0;
    uint16_t length = 0;
    // Fragment description.
    uint32_t reserved_a = 0;
    uint16_t frame_number = 0;
    uint32_t frame_size = 0;
    uint16_t frame_flags = 0;
    uint16_t reserved_b = 0;
    uint16_t codec_generation = 0;
    uint16_t sub_length = 0;
    uint16_t sub_header_length = 0;
    uint32_t frame_offset = 0;
};

namespace colorpacket {
constexpr size_t kHeaderSize = 50;
constexpr size_t kProtocolHeaderSize = 26;
constexpr uint16_t kDataType = 0x80C8;
constexpr uint16_t kDataTypeMask = 0x0FFF;
constexpr uint16_t kVideoType = 200;
constexpr uint16_t kLastFragment = 20;
constexpr uint16_t kKeyFrame = 0x0020;
constexpr uint16_t kSubHeaderLength = 14;
constexpr size_t kSeqNumOffset = 16;
}  // namespace colorpacket

// Reads the 50-byte header from `size` received bytes; false (nothing read) when fewer than
// 50 bytes arrived.
bool ParseColorPacket(const uint8_t* data, size_t size, colorpacket_t& packet);
// Writes the 50-byte header into `out`, which holds at least 50 bytes.
void WriteColorPacket(const colorpacket_t& packet, uint8_t* out);
