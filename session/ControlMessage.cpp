/*
 * Encodes and decodes the control service's framing and parses a list body into conferences, with
 * no I/O; the decoder's length bounds keep BodySize from wrapping and body buffers bounded.
 */
#include "session/ControlMessage.h"

#include <algorithm>

#include "session/WireBytes.h"

std::optional<control_header_t> DecodeControlHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() < kControlHeaderSize)
        return std::nullopt;
    control_header_t header;
    header.type = wire::GetU32(bytes.data());
    header.length = wire::GetU32(bytes.data() + 4);
    // A length of 8 is a header with an empty body; 7 would make BodySize wrap, and anything above
    // 256 KiB is refused.
    if (header.length < kControlHeaderSize || header.length > kControlMaxLength)
        return std::nullopt;
    return header;
}

std::vector<uint8_t> EncodeControlMessage(uint32_t type, std::span<const uint8_t> body) {
    std::vector<uint8_t> message(kControlHeaderSize + body.size());
    wire::PutU32(message.data(), type);
    // The length counts the header, so an empty body gives an 8-byte message whose length reads 8.
    wire::PutU32(message.data() + 4, uint32_t(message.size()));
    std::copy(body.begin(), body.end(), message.begin() + kControlHeaderSize);
    return message;
}

uint16_t scan_cid(std::string_view line) {
    size_t at = 0;
    while (at < line.size() && line[at] == ' ')
        ++at;
    uint16_t id = 0;
    for (size_t digits = 0; digits < 255 && at < line.size(); ++digits, ++at) {
        const char c = line[at];
        if (c < '0' || c > '9')
            break;
        // Wraps in 16 bits at each step: "70000" gives 70000 − 65536 = 4464.
        id = uint16_t(id * 10 + (c - '0'));
    }
    return id;
}

std::vector<conference_t> ParseConferenceList(std::span<const uint8_t> body, size_t capacity) {
    std::vector<conference_t> conferences;
    size_t start = 0;
    // Stops once `capacity` lines are taken; e.g. "12 Chat\r\n7 X" gives one conference, ID 12,
    // description "12 Chat".
    for (size_t at = 0; at < body.size() && conferences.size() < capacity; ++at) {
        if (body[at] != '\n')
            continue;
        std::string_view line(reinterpret_cast<const char*>(body.data()) + start, at - start);
        start = at + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        conferences.push_back({scan_cid(line), std::string(line.substr(0, kMaxDescription))});
    }
    return conferences;
}
