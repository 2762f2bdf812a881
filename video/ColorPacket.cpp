/*
 * Reads and writes the 50-byte video datagram header at fixed big-endian offsets. The 26-byte
 * protocol header ends at offset 26, where the fragment description begins.
 */
#include "video/ColorPacket.h"

#include <cstring>

#include "video/BigEndian.h"

bool ParseColorPacket(const uint8_t* data, size_t size, colorpacket_t& p) {
    // Longer input is accepted: only the first 50 bytes are read, and the fragment bytes after
    // them are left to the caller. On false, `p` is not touched.
    if (!data || size < colorpacket::kHeaderSize)
        return false;
    p.dest_kind = be::Get16(data + 0);
    p.dest_port = be::Get16(data + 2);
    // The address bytes are copied as they are, with no byte swapping, so the field keeps network
    // order.
    std::memcpy(&p.dest_address, data + 4, 4);
    p.src_kind = be::Get16(data + 8);
    p.src_port = be::Get16(data + 10);
    std::memcpy(&p.src_address, data + 12, 4);
    p.seq_num = be::Get32(data + 16);
    p.message = be::Get16(data + 20);
    p.data_type = be::Get16(data + 22);
    p.length = be::Get16(data + 24);
    p.reserved_a = be::Get32(data + 26);
    p.frame_number = be::Get16(data + 30);
    p.frame_size = be::Get32(data + 32);
    p.frame_flags = be::Get16(data + 36);
    p.reserved_b = be::Get16(data + 38);
    p.codec_generation = be::Get16(data + 40);
    p.sub_length = be::Get16(data + 42);
    p.sub_header_length = be::Get16(data + 44);
    p.frame_offset = be::Get32(data + 46);
    return true;
}

// There is no size check here: `out` must hold 50 bytes, and any bytes after them are not written.
void WriteColorPacket(const colorpacket_t& p, uint8_t* out) {
    be::Put16(out + 0, p.dest_kind);
    be::Put16(out + 2, p.dest_port);
    std::memcpy(out + 4, &p.dest_address, 4);
    be::Put16(out + 8, p.src_kind);
    be::Put16(out + 10, p.src_port);
    std::memcpy(out + 12, &p.src_address, 4);
    be::Put32(out + 16, p.seq_num);
    be::Put16(out + 20, p.message);
    be::Put16(out + 22, p.data_type);
    be::Put16(out + 24, p.length);
    be::Put32(out + 26, p.reserved_a);
    be::Put16(out + 30, p.frame_number);
    be::Put32(out + 32, p.frame_size);
    be::Put16(out + 36, p.frame_flags);
    be::Put16(out + 38, p.reserved_b);
    be::Put16(out + 40, p.codec_generation);
    be::Put16(out + 42, p.sub_length);
    be::Put16(out + 44, p.sub_header_length);
    be::Put32(out + 46, p.frame_offset);
}
