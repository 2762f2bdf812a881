#pragma once

#include <cstddef>
#include <cstdint>

#include "session/DatagramAcceptance.h"

constexpr size_t kTransportDataSize = 1500;

// One received datagram as the session's receive step leaves it: which socket it came from,
// how many bytes arrived and the bytes themselves (the rest of the buffer is zero).
struct transport_t {
    uint8_t kind = kTransportNone;  // kTransportProtocol, kTransportRtp, or none
    int32_t length = 0;             // bytes received
    uint8_t data[kTransportDataSize] = {};
};

// Bytes of a record up to the end of its received data: what the input queue keeps.
inline size_t TransportUsedSize(const transport_t& record) {
    const size_t length = record.length > 0 ? size_t(record.length) : 0;
    return offsetof(transport_t, data) +
           (length < kTransportDataSize ? length : kTransportDataSize);
}
