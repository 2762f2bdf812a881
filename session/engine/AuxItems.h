#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "session/KorvanaHeader.h"

// Auxiliary data items: chat messages (data type 257) with a 32-byte item header, and the
// supervisor datagrams (data type 256) that advertise, request and acknowledge them.

constexpr uint32_t kItemTypeChat = 0x4B56746B;  // 'KVtk'
constexpr size_t kChatItemHeaderSize = 32;
constexpr size_t kChatPayloadOffset = kKorvanaHeaderSize + kChatItemHeaderSize;  // 58
constexpr size_t kMaxChatDatagram = 1472;

enum : uint8_t { kChatOpcodePublic = 0, kChatOpcodePrivate = 1 };

// Offsets of the item header fields.
enum : size_t {
    kItemVersion = 26,
    kItemHdrLen = 27,
    kItemOpcode = 28,
    kItemPriority = 29,
    kItemPrune = 30,
    kItemStatus = 34,
    kItemSegmentLength = 36,
    kItemType = 38,
    kItemNumber = 42,
    kItemId = 46,
    kItemLength = 50,
    kItemSegmentOffset = 54,
};

struct chat_item_t {
    korvana_hdr_t header;
    uint8_t opcode = 0;
    uint8_t status = 0;  // first byte of `Status`: 1 on repeats and retransmissions
    uint16_t segmentLength = 0;
    uint32_t type = 0;
    int32_t itemNumber = 0;
    uint32_t itemId = 0;
    uint32_t itemLength = 0;
    uint32_t segmentOffset = 0;
    std::string_view sender;  // bytes of the payload's name (views into the datagram)
    std::string_view text;

    bool IsPrivate() const {
        return header.dest_kind != 0 && header.dest_address != 0 && itemNumber < 0;
    }
};

// What a chat datagram says before its payload is trusted: header, item header, and whether
// it passes the checks that do not depend on the sender (length, type, unsegmented).
struct chat_check_t {
    chat_item_t item;
    bool acceptable = false;    // length >= 58 + SegmentLength, type 'KVtk', offset 0
    bool payloadValid = false;  // SegmentLength >= 1 and the name fits inside it
};

// Nothing below 58 bytes. The sender and text views are set only when `payloadValid`.
std::optional<chat_check_t> DecodeChatItem(std::span<const uint8_t> datagram);

struct chat_build_t {
    korvana_hdr_t header;  // from BuildHeader; dest fields set for a private message
    bool isPrivate = false;
    int32_t itemNumber = 0;
    uint32_t itemId = 0;
    std::string_view nickname;  // cut to 255 bytes
    std::string_view text;      // cut so the datagram fits 1472 bytes
};

// How many bytes of text one chat datagram carries beside a nickname of that length.
size_t ChatTextRoom(size_t nicknameLength);

// Builds a chat datagram; returns its length.
size_t BuildChatItem(const chat_build_t& build, std::span<uint8_t, kMaxChatDatagram> out);

// Supervisor datagrams.
enum : uint8_t {
    kSupervisorHoleReport = 1,
    kSupervisorItemList = 2,
    kSupervisorAck = 3,
};
constexpr size_t kSupervisorHeaderSize = 4;
constexpr size_t kSupervisorEntriesOffset = kKorvanaHeaderSize + kSupervisorHeaderSize;  // 30
constexpr size_t kItemReportEntrySize = 16;
constexpr size_t kHoleReportSize = 58;
constexpr size_t kAckSize = 38;
// The one-byte count and the largest datagram bound a report.
constexpr size_t kMaxReportEntries =
    (kMaxChatDatagram - kSupervisorEntriesOffset) / kItemReportEntrySize;

struct item_report_entry_t {
    uint32_t type = 0;
    int32_t itemNumber = 0;
    uint32_t itemLength = 0;
    uint16_t status = 0;
};

struct hole_entry_t {
    int32_t itemNumber = 0;
    uint32_t type = 0;
};

struct supervisor_t {
    korvana_hdr_t header;
    uint8_t opcode = 0;
    uint8_t count = 0;
    std::span<const uint8_t> entries;  // count × 16 bytes, all within `length`
};

// Nothing when the datagram cannot hold its header, or its entries do not fit in `length`.
std::optional<supervisor_t> DecodeSupervisor(std::span<const uint8_t> datagram);
item_report_entry_t DecodeItemReportEntry(const uint8_t* entry);  // 16 bytes
hole_entry_t DecodeHoleEntry(const uint8_t* entry);               // 16 bytes

// Builders; each returns the datagram's length. `header` comes from BuildHeader.
size_t BuildItemReport(korvana_hdr_t header, std::span<const item_report_entry_t> entries,
                       std::vector<uint8_t>& out);
size_t BuildHoleReport(korvana_hdr_t header, int32_t itemNumber, uint32_t type, uint32_t itemLength,
                       std::vector<uint8_t>& out);
size_t BuildAcknowledgement(korvana_hdr_t header, uint32_t type, int32_t itemNumber,
                            std::vector<uint8_t>& out);
