#include "session/DatagramAcceptance.h"

acceptance_t AcceptDatagram(const acceptance_context_t& context, uint32_t fromAddress, uint8_t kind,
                            std::span<const uint8_t> received) {
    acceptance_t result;
    // Only the source address matters: a reflector may answer from another port.
    if (fromAddress != context.reflectorAddress) {
        result.verdict = EAcceptance::kDropForeignSource;
        return result;
    }
    if (context.halted) {
        result.verdict = EAcceptance::kDropHalted;
        return result;
    }
    if (kind == kTransportRtp) {
        result.verdict = EAcceptance::kRtp;
        return result;
    }
    auto header = DecodeHeader(received);
    // A `length` below the header's own size would let handlers read a header that is not
    // part of the datagram; one above the received size would let them read past it.
    if (!header || header->length < kKorvanaHeaderSize || header->length > received.size()) {
        result.verdict = EAcceptance::kDropTruncated;
        return result;
    }
    result.header = *header;
    switch (DataTypeOf(*header)) {
        case kDataTypeRateQuery:
            result.verdict = EAcceptance::kRateQuery;
            break;
        case kDataTypeRateReply:
            result.verdict = EAcceptance::kRateReply;
            break;
        default:
            result.verdict = EAcceptance::kQueue;
            break;
    }
    return result;
}
