#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/FourCC.h"

// Big-endian reads and writes at byte offsets. Received datagrams are only ever read through
// these, with the caller having checked the length first, so no packed struct is laid over
// received memory.
namespace wire {

inline uint16_t GetU16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

inline uint32_t GetU32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// IPv4 addresses travel exactly as they are held in memory (network order).
inline uint32_t GetAddress(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void PutAddress(uint8_t* p, uint32_t networkOrder) {
    std::memcpy(p, &networkOrder, 4);
}

using ::FourCC;

}  // namespace wire
