#pragma once

#include <cstdint>
#include <span>

#include "session/KorvanaHeader.h"

// What the session thread does with one received datagram, before anything is queued.
enum class EAcceptance : uint8_t {
    kDropForeignSource,  // not from the reflector's address
    kDropHalted,         // the session no longer takes datagrams
    kDropTruncated,      // shorter than a header, or than its own `length`, or `length` < 26
    kRtp,                // from the RTP socket: the RTP path decides from here on
    kRateQuery,          // answered at once on the session thread
    kRateReply,          // evaluated at once on the session thread
    kQueue,              // appended to the input queue for the main thread
    kDropNewSender,      // an announcement from a new participant while the roster is full
};

// Socket a datagram came from (stamped by the receive step).
enum : uint8_t {
    kTransportNone = 0,
    kTransportProtocol = 1,
    kTransportRtp = 2,
};

struct acceptance_context_t {
    uint32_t reflectorAddress = 0;  // network order
    bool halted = false;
};

struct acceptance_t {
    EAcceptance verdict = EAcceptance::kDropForeignSource;
    korvana_hdr_t header;  // valid for kRateQuery, kRateReply and kQueue

    // The datagram counts as received from the reflector (bytes and datagrams).
    bool Counted() const {
        return verdict != EAcceptance::kDropForeignSource && verdict != EAcceptance::kDropHalted;
    }
    // The datagram proves the reflector answers: the session counts as connected.
    bool Connects() const {
        return verdict == EAcceptance::kRateQuery || verdict == EAcceptance::kRateReply ||
               verdict == EAcceptance::kQueue;
    }
    // The sending participant is credited with `header.length` bytes.
    bool CreditsSender() const { return Connects(); }
};

// The acceptance rules for a datagram of `kind` received from `fromAddress` (network order).
// Pure: the caller applies the counting, crediting and queueing the verdict calls for.
acceptance_t AcceptDatagram(const acceptance_context_t& context, uint32_t fromAddress, uint8_t kind,
                            std::span<const uint8_t> received);
