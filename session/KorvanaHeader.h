#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The 26-byte header that begins every protocol datagram, decoded into host values.
// Addresses stay in network order (as they are held everywhere in the program); every other
// field is a host-order number.
struct korvana_hdr_t {
    uint16_t dest_kind = 0;     // 2 reflector/peer, 1 one participant, 0 everybody
    uint16_t dest_port = 0;     // conference ID in open/continue records
    uint32_t dest_address = 0;  // network order
    uint16_t src_kind = 0;
    uint16_t src_port = 0;
    uint32_t src_address = 0;  // network order: the sender's identity
    uint32_t seq_num = 0;
    uint16_t message = 0;
    uint16_t data_type = 0;  // low 12 bits type, high 4 bits flags
    uint16_t length = 0;     // whole datagram, header included

    bool operator==(const korvana_hdr_t&) const = default;
};

constexpr size_t kKorvanaHeaderSize = 26;

// Byte offsets of the header fields.
enum : size_t {
    kHdrDestKind = 0,
    kHdrDestPort = 2,
    kHdrDestAddress = 4,
    kHdrSrcKind = 8,
    kHdrSrcPort = 10,
    kHdrSrcAddress = 12,
    kHdrSeqNum = 16,
    kHdrMessage = 20,
    kHdrDataType = 22,
    kHdrLength = 24,
};

// Data types (low 12 bits of `data_type`).
enum : uint16_t {
    kDataTypeAudio = 3,
    kDataTypeShowList = 100,
    kDataTypeOpenContinue = 101,
    kDataTypeRefusal = 104,
    kDataTypeMessageOfTheDay = 105,
    kDataTypeRateQuery = 110,
    kDataTypeRateReply = 111,
    kDataTypeVideo = 200,
    kDataTypeSupervisor = 256,
    kDataTypeChat = 257,
};

constexpr uint16_t kDataTypeMask = 0x0fff;
constexpr uint16_t kDataTypeVideoFlag = 0x8000;  // set on the video fragments we send

// Header message codes.
enum : uint16_t {
    kMessageOpenContinue = 1,
    kMessageClose = 6,
    kMessageLastFragment = 20,
};

constexpr uint16_t kDestReflector = 2;
constexpr uint16_t kDestParticipant = 1;
constexpr uint16_t kDestEverybody = 0;

constexpr uint16_t kKorvanaPort = 7648;

inline uint16_t DataTypeOf(const korvana_hdr_t& header) {
    return header.data_type & kDataTypeMask;
}

// Writes the header's 26 bytes at `out`.
void EncodeHeader(const korvana_hdr_t& header, uint8_t* out);

// Reads the header from the first 26 bytes; nothing when fewer are given.
std::optional<korvana_hdr_t> DecodeHeader(std::span<const uint8_t> bytes);

// What the session puts into every header it builds.
struct header_source_t {
    uint16_t localPort = 0;      // host order
    uint32_t publicAddress = 0;  // network order
    uint32_t sequence = 1;       // the open/continue sequence
};

// Fills every field: dest_kind 2, dest_address 0, src_kind 1, our port, address and sequence,
// the given port, message and type, length 0. Callers overwrite what differs, always `length`.
void BuildHeader(korvana_hdr_t* header, const header_source_t& source, uint16_t dest_port,
                 uint16_t message, uint16_t data_type);
