/*
 * Parses an RTP datagram by growing the header length step by step (fixed part, CSRC list,
 * extension) and checking each step against the size before reading it. Padding is then stripped
 * from the end. The optional overload drops the error reason.
 */
#include "session/RtpPacket.h"

#include "session/WireBytes.h"

ERtpError ParseRtpPacket(std::span<const uint8_t> datagram, rtp_packet_t* packet) {
    const size_t size = datagram.size();
    if (size < kRtpFixedHeaderSize)
        return ERtpError::kShort;
    const uint8_t* p = datagram.data();
    if ((p[0] >> 6) != kRtpVersion)
        return ERtpError::kVersion;
    const bool padding = (p[0] & 0x20) != 0;
    const bool extension = (p[0] & 0x10) != 0;
    // The low four bits count 4-byte CSRC entries. For example, a first byte of 0x92 is version 2
    // with two entries, giving a header of 20 bytes.
    size_t header = kRtpFixedHeaderSize + 4 * size_t(p[0] & 0x0F);
    if (header > size)
        return ERtpError::kCsrcPastEnd;
    if (extension) {
        if (header + 4 > size)
            return ERtpError::kExtensionPastEnd;
        // The extension's second 16-bit word counts its 4-byte words, which follow the extension's
        // own 4-byte head.
        header += 4 + 4 * size_t(wire::GetU16(p + header + 2));
        if (header > size)
            return ERtpError::kExtensionPastEnd;
    }
    size_t end = size;
    if (padding) {
        // The last byte counts the padding, itself included.
        const size_t pad = p[size - 1];
        // For example, with 30 bytes, a header of 20 and a last byte of 4, the payload is the 6
        // bytes from offset 20 to 26.
        if (pad == 0 || pad > size - header)
            return ERtpError::kPaddingPastEnd;
        end -= pad;
    }
    packet->marker = (p[1] & 0x80) != 0;
    packet->payloadType = p[1] & 0x7F;
    packet->sequence = wire::GetU16(p + 2);
    packet->timestamp = wire::GetU32(p + 4);
    packet->ssrc = wire::GetU32(p + 8);
    packet->headerLength = header;
    packet->payload = datagram.subspan(header, end - header);
    return ERtpError::kNone;
}

std::optional<rtp_packet_t> ParseRtpPacket(std::span<const uint8_t> datagram) {
    rtp_packet_t packet;
    if (ParseRtpPacket(datagram, &packet) != ERtpError::kNone)
        return std::nullopt;
    return packet;
}
