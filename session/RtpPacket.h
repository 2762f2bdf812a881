#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// One received RTP datagram (RFC 3550 fixed header), as the reception paths read it. Pure
// functions, so the bounds are tested and fuzzed apart from the sockets.

constexpr size_t kRtpFixedHeaderSize = 12;
constexpr uint8_t kRtpVersion = 2;

// Why a datagram was refused; kNone when it parsed.
enum class ERtpError : uint8_t {
    kNone,
    kShort,             // fewer bytes than the fixed header
    kVersion,           // not version 2
    kCsrcPastEnd,       // the CSRC list runs past the datagram
    kExtensionPastEnd,  // the header extension runs past the datagram
    kPaddingPastEnd,    // a padding count of 0, or more than the payload holds
};

struct rtp_packet_t {
    bool marker = false;
    uint8_t payloadType = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    size_t headerLength = 0;  // fixed header, CSRC list and extension
    // The payload without header and padding; it lies inside the datagram given.
    std::span<const uint8_t> payload;
};

// Reads the header, CSRC list, extension and padding, each checked against the datagram's
// size before it is read.
ERtpError ParseRtpPacket(std::span<const uint8_t> datagram, rtp_packet_t* packet);
std::optional<rtp_packet_t> ParseRtpPacket(std::span<const uint8_t> datagram);

// RTP sequence numbers wrap at 65536: `a` follows `b` when it is less than half the number
// space ahead of it (serial number arithmetic, RFC 1982).
inline bool RtpSeqAfter(uint16_t a, uint16_t b) {
    return a != b && uint16_t(a - b) < 0x8000;
}
// How many numbers lie strictly between `b` and a later `a` (0 when `a` is not after `b`).
inline uint16_t RtpSeqGap(uint16_t a, uint16_t b) {
    return RtpSeqAfter(a, b) ? uint16_t(a - b - 1) : 0;
}
