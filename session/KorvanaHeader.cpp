/*
 * Converts the 26-byte protocol header between its wire bytes and korvana_hdr_t at the fixed field
 * offsets, and fills the header of datagrams the session sends. Addresses pass through the address
 * helpers unchanged, so they stay in network order on both sides.
 */
#include "session/KorvanaHeader.h"

#include "session/WireBytes.h"

void EncodeHeader(const korvana_hdr_t& header, uint8_t* out) {
    wire::PutU16(out + kHdrDestKind, header.dest_kind);
    wire::PutU16(out + kHdrDestPort, header.dest_port);
    wire::PutAddress(out + kHdrDestAddress, header.dest_address);
    wire::PutU16(out + kHdrSrcKind, header.src_kind);
    wire::PutU16(out + kHdrSrcPort, header.src_port);
    wire::PutAddress(out + kHdrSrcAddress, header.src_address);
    wire::PutU32(out + kHdrSeqNum, header.seq_num);
    wire::PutU16(out + kHdrMessage, header.message);
    wire::PutU16(out + kHdrDataType, header.data_type);
    wire::PutU16(out + kHdrLength, header.length);
}

std::optional<korvana_hdr_t> DecodeHeader(std::span<const uint8_t> bytes) {
    // Only the first 26 bytes are read and a longer span is accepted, so callers compare `length`
    // with the datagram themselves.
    if (bytes.size() < kKorvanaHeaderSize)
        return std::nullopt;
    const uint8_t* p = bytes.data();
    korvana_hdr_t header;
    header.dest_kind = wire::GetU16(p + kHdrDestKind);
    header.dest_port = wire::GetU16(p + kHdrDestPort);
    header.dest_address = wire::GetAddress(p + kHdrDestAddress);
    header.src_kind = wire::GetU16(p + kHdrSrcKind);
    header.src_port = wire::GetU16(p + kHdrSrcPort);
    header.src_address = wire::GetAddress(p + kHdrSrcAddress);
    header.seq_num = wire::GetU32(p + kHdrSeqNum);
    header.message = wire::GetU16(p + kHdrMessage);
    header.data_type = wire::GetU16(p + kHdrDataType);
    header.length = wire::GetU16(p + kHdrLength);
    return header;
}

// `length` is left 0 because only the caller knows the finished size; BuildOpenContinue, for one,
// encodes the header last, once the record's length is known.
void BuildHeader(korvana_hdr_t* header, const header_source_t& source, uint16_t dest_port,
                 uint16_t message, uint16_t data_type) {
    header->dest_kind = kDestReflector;
    header->dest_port = dest_port;
    header->dest_address = 0;
    header->src_kind = 1;
    header->src_port = source.localPort;
    header->src_address = source.publicAddress;
    header->seq_num = source.sequence;
    header->message = message;
    header->data_type = data_type;
    header->length = 0;
}
