#pragma once

#include <cstdint>

// The two shapes of a coded G.729A frame on the client side: the companion programs' serial
// frame (82 host-order 16-bit words: sync word, bit count, one word per bit) and the 10-byte
// packed frame carried in audio datagrams, whose first bit is the top bit of byte 0.
class CG729Bits {
public:
    static constexpr int kFrameBits = 80;
    static constexpr int kPackedBytes = 10;
    static constexpr int kSerialWords = 82;
    static constexpr int kSerialBytes = kSerialWords * 2;
    static constexpr uint16_t kFrameSync = 0x6B21;
    static constexpr uint16_t kBitOne = 0x0081;
    static constexpr uint16_t kBitZero = 0x007F;

    // Bit `index` is bit 7 - (index mod 8) of byte index div 8.
    static void SetBit(uint8_t* bytes, int index);
    static int GetBit(const uint8_t* bytes, int index);

    // A bit word equal to kBitOne is a 1, anything else a 0; the sync and count words are not
    // looked at.
    static void PackSerialFrame(const uint16_t serial[kSerialWords], uint8_t frame[kPackedBytes]);
    // Always a good frame: the client never marks one as erased.
    static void MakeSerialFrame(const uint8_t frame[kPackedBytes], uint16_t serial[kSerialWords]);
};
