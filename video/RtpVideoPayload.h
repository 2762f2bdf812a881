#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The payload formats of video received over RTP: H.263 (payload type 34, RFC 2190) and
// Motion JPEG (payload type 101 here, RFC 2435). Pure functions over one packet's payload,
// each bounded by the payload's size.

constexpr uint8_t kRtpPayloadH263 = 34;
constexpr uint8_t kRtpPayloadJpeg = 101;

// One packet's share of an H.263 picture.
struct h263_piece_t {
    bool pictureStart = false;  // the data begins with a picture start code
    uint8_t sbit = 0;           // bits of the first byte that belong to the previous packet
    uint8_t ebit = 0;           // bits of the last byte that belong to the next packet
    std::span<const uint8_t> data;
};
// Mode A, B or C by the F and P bits; nothing when the payload header is cut or no data follows.
std::optional<h263_piece_t> ParseH263Payload(std::span<const uint8_t> payload);

// What the main JPEG header (and the headers that follow it) say about one fragment.
struct jpeg_piece_t {
    uint32_t offset = 0;  // of this fragment in the scan data
    uint8_t type = 0;     // 0: 4:2:2, 1: 4:2:0 (restart bit removed)
    uint8_t q = 0;
    uint16_t width = 0;  // pixels
    uint16_t height = 0;
    uint16_t restartInterval = 0;
    std::span<const uint8_t> tables;  // in-band quantisation tables (first fragment, q >= 128)
    std::span<const uint8_t> data;    // scan data
};
// Nothing when a header is cut, the type or precision is one we cannot rebuild, the picture
// has no size, or the tables are not whole 64-byte tables.
std::optional<jpeg_piece_t> ParseJpegPayload(std::span<const uint8_t> payload);

// The JPEG headers (SOI to SOS) that the RTP format leaves out, from the first fragment's
// fields; `tables` are the in-band tables, or empty to scale the standard ones by q (< 128).
// Empty when q >= 128 and no tables were given.
std::vector<uint8_t> BuildJpegHeaders(const jpeg_piece_t& first, std::span<const uint8_t> tables);
