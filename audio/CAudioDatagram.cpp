/*
 * Reads and writes audio datagrams whose multi-byte fields are big-endian at fixed offsets.
 * Parsing checks the declared length against the buffer and the extension words. The payload span
 * points into the caller's buffer, so it is only valid while that buffer is. The writer copies the
 * common header, fills the audio fields, and splits the data over as many datagrams as maxPacket
 * allows.
 */
#include "audio/CAudioDatagram.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace audio_datagram;

namespace {

uint16_t GetU16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t GetU32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void PutU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

}  // namespace

int ParseAudioDatagram(const uint8_t* data, size_t size, audio_datagram_t* out) {
    if (!data || !out || size < kHeaderBytes)
        return -1;
    const size_t length = GetU16(data + kOffsetLength);
    // The declared length may be shorter than the buffer; bytes past it are ignored.
    if (length > size || length < kHeaderBytes)
        return -1;
    // Each extension word adds 4 bytes, so one word puts the payload 4 bytes past the fixed
    // header.
    const size_t payloadOffset = kFixedHeaderBytes + 4 * size_t(data[kOffsetExtWords]);
    if (payloadOffset > length)
        return -1;
    out->srcAddress = 0;
    // Copied as raw bytes in wire order, not converted like the other fields.
    std::memcpy(&out->srcAddress, data + kOffsetSrcAddress, 4);
    out->seqNum = GetU32(data + kOffsetSeqNum);
    out->extWords = data[kOffsetExtWords];
    out->codec = data[kOffsetCodec] & 0x1F;
    out->confId = GetU16(data + kOffsetConfId);
    out->timestamp = GetU32(data + kOffsetTimestamp);
    out->payload = std::span<const uint8_t>(data + payloadOffset, length - payloadOffset);
    return 0;
}

int CAudioDatagramWriter::Send(std::span<const uint8_t> commonHeader, size_t maxPacket,
                               std::span<const uint8_t> data, int codec, uint16_t confId,
                               uint32_t timestamp, const Emit& emit) {
    if (commonHeader.size() < kCommonHeaderBytes || !emit)
        return -1;
    maxPacket = std::min(maxPacket, kMaxPacketBytes);
    if (maxPacket <= kHeaderBytes)
        return -1;
    std::vector<uint8_t> datagram(maxPacket, 0);
    std::memcpy(datagram.data(), commonHeader.data(), kCommonHeaderBytes);
    PutU16(datagram.data() + kOffsetDestKind, 0);
    // The sequence number advances once per Send, so every piece of one call carries the same
    // number and the same timestamp.
    PutU32(datagram.data() + kOffsetSeqNum, fAudioSeq++);
    datagram[kOffsetExtWords] = 1;
    datagram[kOffsetCodec] = uint8_t(codec & 0x1F);
    PutU16(datagram.data() + kOffsetConfId, confId);
    PutU32(datagram.data() + kOffsetExtension, 0);

    const size_t pieceMax = maxPacket - kHeaderBytes;
    int count = 0;
    // With empty data no datagram is emitted and 0 is returned. Otherwise 250 bytes with pieceMax
    // 100 go out as pieces of 100, 100 and 50.
    for (size_t offset = 0; offset < data.size(); offset += pieceMax) {
        const size_t piece = std::min(pieceMax, data.size() - offset);
        std::memcpy(datagram.data() + kHeaderBytes, data.data() + offset, piece);
        PutU32(datagram.data() + kOffsetTimestamp, timestamp);
        PutU16(datagram.data() + kOffsetLength, uint16_t(kHeaderBytes + piece));
        // The buffer is reused, but only the header and the current piece are emitted, so stale
        // bytes from a longer earlier piece never go out.
        emit(datagram.data(), kHeaderBytes + piece);
        ++count;
    }
    return count;
}
