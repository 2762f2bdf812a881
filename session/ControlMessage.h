#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The reflector's TCP control service (conference lists, RTP registration): every message in
// both directions is an 8-byte header, type and length (header included, big-endian), and a
// body. Pure functions, so the parsing is tested and fuzzed apart from the socket.

constexpr size_t kControlHeaderSize = 8;
// No message the client waits for comes near this: a list of 256 lines of 255 characters is
// 64 KiB. A longer one is a broken or hostile peer, and ends the exchange.
constexpr uint32_t kControlMaxLength = 256 * 1024;

enum : uint32_t {
    kControlRtpOpen = 2,
    kControlEnd = 5,
    kControlListRequest = 6,  // ours: asks for the list; theirs: skipped
    kControlList = 7,
    kControlRtpAccepted = 24,
    kControlRtpRequest = 48,
};

struct control_header_t {
    uint32_t type = 0;
    uint32_t length = 0;  // header included
    size_t BodySize() const { return length - kControlHeaderSize; }
};

// The header of the first 8 bytes; nothing when fewer are given or the length is below 8 or
// above kControlMaxLength (the exchange cannot go on then).
std::optional<control_header_t> DecodeControlHeader(std::span<const uint8_t> bytes);
// A message of `type` with `body`.
std::vector<uint8_t> EncodeControlMessage(uint32_t type, std::span<const uint8_t> body = {});

// One conference of a reflector's list.
struct conference_t {
    uint16_t id = 0;
    std::string description;  // the whole line, Mac Roman, at most 255 bytes
};

constexpr size_t kMaxConferences = 256;
constexpr size_t kMaxDescription = 255;

// The ID of a list line: the decimal digits after any leading spaces (at most 255 looked
// at), kept to 16 bits as the ID field keeps them; 0 when there are none.
uint16_t scan_cid(std::string_view line);
// The body of a list message: one conference per line ended by a line feed (a last line
// without one is not taken), at most `capacity`. A carriage return before the line feed is
// not part of the description; a description longer than 255 bytes is cut there.
std::vector<conference_t> ParseConferenceList(std::span<const uint8_t> body,
                                              size_t capacity = kMaxConferences);
