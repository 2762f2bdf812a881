/*
 * Converts between the companion's serial word frame and the packed 10-byte frame one bit at a
 * time, with the first bit at the top of byte 0.
 */
#include "audio/g729/CG729Bits.h"

#include <cstring>

void CG729Bits::SetBit(uint8_t* bytes, int index) {
    // Index 10 sets mask 0x20 in byte 1.
    bytes[index / 8] |= static_cast<uint8_t>(0x80 >> (index % 8));
}

int CG729Bits::GetBit(const uint8_t* bytes, int index) {
    return (bytes[index / 8] >> (7 - index % 8)) & 1;
}

void CG729Bits::PackSerialFrame(const uint16_t serial[kSerialWords], uint8_t frame[kPackedBytes]) {
    std::memset(frame, 0, kPackedBytes);
    // Words 0 and 1 are skipped; bit i comes from word 2 + i.
    for (int i = 0; i < kFrameBits; ++i) {
        if (serial[2 + i] == kBitOne)
            SetBit(frame, i);
    }
}

void CG729Bits::MakeSerialFrame(const uint8_t frame[kPackedBytes], uint16_t serial[kSerialWords]) {
    serial[0] = kFrameSync;
    serial[1] = kFrameBits;
    for (int i = 0; i < kFrameBits; ++i)
        serial[2 + i] = GetBit(frame, i) ? kBitOne : kBitZero;
}
