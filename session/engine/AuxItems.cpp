/*
 * Turns chat items and supervisor datagrams into and out of their big-endian wire layout. Decoders
 * first check the header and the declared length, then read fixed offsets and return views into
 * the received buffer, so a result is only valid while that buffer lives. Builders zero the whole
 * output before writing, so any field they leave alone goes out as zero, and they return the
 * length they wrote into the header.
 */
#include "session/engine/AuxItems.h"

#include <algorithm>
#include <cstring>

#include "session/WireBytes.h"

using namespace wire;

std::optional<chat_check_t> DecodeChatItem(std::span<const uint8_t> datagram) {
    auto header = DecodeHeader(datagram);
    // Both the declared length and the bytes received must reach the end of the item header, so
    // every fixed-offset read below stays in bounds.
    if (!header || header->length < kChatPayloadOffset || datagram.size() < kChatPayloadOffset)
        return std::nullopt;
    // Acceptance already guarantees length <= received bytes; read only within `length`.
    const uint8_t* p = datagram.data();
    const size_t length = std::min<size_t>(header->length, datagram.size());

    chat_check_t check;
    chat_item_t& item = check.item;
    item.header = *header;
    item.opcode = p[kItemOpcode];
    item.status = p[kItemStatus];
    item.segmentLength = GetU16(p + kItemSegmentLength);
    item.type = GetU32(p + kItemType);
    item.itemNumber = int32_t(GetU32(p + kItemNumber));
    item.itemId = GetU32(p + kItemId);
    item.itemLength = GetU32(p + kItemLength);
    item.segmentOffset = GetU32(p + kItemSegmentOffset);

    // The segment must fit inside the smaller of the declared and received lengths. With 100
    // bytes, a SegmentLength of up to 42 passes, because 58 + 42 = 100.
    check.acceptable = length >= kChatPayloadOffset + item.segmentLength &&
                       item.type == kItemTypeChat && item.segmentOffset == 0;
    if (!check.acceptable)
        return check;
    const uint8_t* payload = p + kChatPayloadOffset;
    // The payload is a name-length byte, then the name, then the text. With SegmentLength 10 and a
    // name byte of 4, the sender is the 4 bytes after that byte and the text is the remaining 5. A
    // name byte of 10 fails, since only 9 bytes follow it.
    const size_t nameLength = item.segmentLength >= 1 ? payload[0] : 0;
    check.payloadValid = item.segmentLength >= 1 && nameLength <= size_t(item.segmentLength) - 1;
    if (!check.payloadValid)
        return check;
    item.sender = {reinterpret_cast<const char*>(payload + 1), nameLength};
    item.text = {reinterpret_cast<const char*>(payload + 1 + nameLength),
                 size_t(item.segmentLength) - 1 - nameLength};
    return check;
}

size_t ChatTextRoom(size_t nicknameLength) {
    // With an 8-byte nickname this is 1472 - 58 - 1 - 8 = 1405. A nickname longer than 255 counts
    // as 255, to match the one-byte name length.
    return kMaxChatDatagram - kChatPayloadOffset - 1 - std::min<size_t>(nicknameLength, 255);
}

size_t BuildChatItem(const chat_build_t& build, std::span<uint8_t, kMaxChatDatagram> out) {
    std::fill(out.begin(), out.end(), 0);
    uint8_t* p = out.data();
    const size_t nameLength = std::min<size_t>(build.nickname.size(), 255);
    const size_t textLength = std::min(build.text.size(), ChatTextRoom(nameLength));
    // The segment is at most 1 + 255 + 1158 = 1414 bytes, so both the segment and the header
    // length (58 + segment, at most 1472) fit in 16 bits.
    const uint16_t segment = uint16_t(1 + nameLength + textLength);

    korvana_hdr_t header = build.header;
    header.length = uint16_t(kChatPayloadOffset + segment);
    EncodeHeader(header, p);
    p[kItemVersion] = 0;
    p[kItemHdrLen] = kChatItemHeaderSize;
    p[kItemOpcode] = build.isPrivate ? kChatOpcodePrivate : kChatOpcodePublic;
    p[kItemPriority] = 0;
    PutU32(p + kItemPrune, 1);
    PutU16(p + kItemSegmentLength, segment);
    PutU32(p + kItemType, kItemTypeChat);
    PutU32(p + kItemNumber, uint32_t(build.itemNumber));
    PutU32(p + kItemId, build.itemId);
    // The item length equals the segment and the offset is 0, so the item always goes whole, which
    // DecodeChatItem's acceptance requires.
    PutU32(p + kItemLength, segment);
    PutU32(p + kItemSegmentOffset, 0);
    p[kChatPayloadOffset] = uint8_t(nameLength);
    std::memcpy(p + kChatPayloadOffset + 1, build.nickname.data(), nameLength);
    std::memcpy(p + kChatPayloadOffset + 1 + nameLength, build.text.data(), textLength);
    return header.length;
}

std::optional<supervisor_t> DecodeSupervisor(std::span<const uint8_t> datagram) {
    auto header = DecodeHeader(datagram);
    if (!header || datagram.size() < kSupervisorEntriesOffset ||
        header->length < kSupervisorEntriesOffset)
        return std::nullopt;
    const size_t length = std::min<size_t>(header->length, datagram.size());
    supervisor_t supervisor;
    supervisor.header = *header;
    // Bytes 28 and 29 are where PutSupervisorHeader writes the opcode and the entry count.
    supervisor.opcode = datagram[28];
    supervisor.count = datagram[29];
    // The entries must lie inside the datagram before any of them is read.
    const size_t needed =
        kSupervisorEntriesOffset + size_t(supervisor.count) * kItemReportEntrySize;
    // The count is at most 255, so `needed` stays below 4110. A count claiming more entries than
    // `length` holds rejects the whole datagram.
    if (needed > length)
        return std::nullopt;
    supervisor.entries =
        datagram.subspan(kSupervisorEntriesOffset, size_t(supervisor.count) * kItemReportEntrySize);
    return supervisor;
}

item_report_entry_t DecodeItemReportEntry(const uint8_t* entry) {
    // An entry holds the type, the item number, the item length and then a 16-bit status. Its last
    // two bytes are not read.
    return {GetU32(entry), int32_t(GetU32(entry + 4)), GetU32(entry + 8), GetU16(entry + 12)};
}

hole_entry_t DecodeHoleEntry(const uint8_t* entry) {
    // Only the first 8 of the 16 bytes are used: the item number, then the type, in the order
    // BuildHoleReport writes them.
    return {int32_t(GetU32(entry)), GetU32(entry + 4)};
}

namespace {

void PutSupervisorHeader(std::vector<uint8_t>& out, korvana_hdr_t header, size_t length,
                         uint8_t opcode, uint8_t count) {
    // assign resizes and zeros the vector, so a reused vector keeps nothing from an earlier
    // datagram.
    out.assign(length, 0);
    header.length = uint16_t(length);
    EncodeHeader(header, out.data());
    // These are the same positions the chat builder uses for its version and header-length bytes.
    out[26] = 0;
    out[27] = kSupervisorHeaderSize;
    out[28] = opcode;
    out[29] = count;
}

}  // namespace

size_t BuildItemReport(korvana_hdr_t header, std::span<const item_report_entry_t> entries,
                       std::vector<uint8_t>& out) {
    // Entries beyond kMaxReportEntries, (1472 - 30) / 16 = 90, are dropped from the end. This
    // keeps the report within 1470 bytes and its count within one byte.
    const size_t count = std::min(entries.size(), kMaxReportEntries);
    const size_t length = kSupervisorEntriesOffset + count * kItemReportEntrySize;
    PutSupervisorHeader(out, header, length, kSupervisorItemList, uint8_t(count));
    for (size_t i = 0; i < count; ++i) {
        uint8_t* e = out.data() + kSupervisorEntriesOffset + i * kItemReportEntrySize;
        PutU32(e, entries[i].type);
        PutU32(e + 4, uint32_t(entries[i].itemNumber));
        PutU32(e + 8, entries[i].itemLength);
        PutU16(e + 12, entries[i].status);
    }
    return length;
}

size_t BuildHoleReport(korvana_hdr_t header, int32_t itemNumber, uint32_t type, uint32_t itemLength,
                       std::vector<uint8_t>& out) {
    PutSupervisorHeader(out, header, kHoleReportSize, kSupervisorHoleReport, 1);
    // The hole entry at 30 is the item number, then the type. Bytes 38 to 45 stay zero, and the
    // remaining fields sit at the chat item header's ItemID, length and segment offset positions.
    uint8_t* e = out.data() + kSupervisorEntriesOffset;
    PutU32(e, uint32_t(itemNumber));
    PutU32(e + 4, type);
    PutU32(out.data() + 46, 0);  // ItemID
    PutU32(out.data() + 50, itemLength);
    PutU32(out.data() + 54, 0);  // from the start
    return kHoleReportSize;
}

size_t BuildAcknowledgement(korvana_hdr_t header, uint32_t type, int32_t itemNumber,
                            std::vector<uint8_t>& out) {
    PutSupervisorHeader(out, header, kAckSize, kSupervisorAck, 1);
    // The type at 30 and the item number at 34 fill the 38-byte acknowledgement exactly.
    PutU32(out.data() + 30, type);
    PutU32(out.data() + 34, uint32_t(itemNumber));
    return kAckSize;
}
