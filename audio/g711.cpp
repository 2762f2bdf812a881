/*
 * Converts between 16-bit linear samples and 8-bit A-law or µ-law codes. A table search finds the
 * segment, an exponent, and four bits of the scaled value give the step inside it. The decoders
 * rebuild the middle of that step, so 0 encodes to A-law 0xD5 and comes back as 8.
 */
#include "audio/g711.h"

namespace {

constexpr int16_t kSegmentEndsA[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
constexpr int16_t kSegmentEndsU[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};

constexpr int kQuantMask = 0x0F;
constexpr int kSegmentShift = 4;
constexpr int kSegmentMask = 0x70;
constexpr int kSignBit = 0x80;
constexpr int kUlawBias = 0x84;  // 132, before the 2-bit shift: 33
constexpr int kUlawClip = 8159;

}  // namespace

// This is a linear scan, which is fine for the 8-entry tables. A value above every end returns
// `size`, which the encoders turn into their largest code.
int search(int value, const int16_t* table, int size) {
    for (int i = 0; i < size; ++i) {
        if (value <= table[i])
            return i;
    }
    return size;
}

uint8_t linear2alaw(int16_t sample) {
    // A-law works on 13 bits, so the 16-bit sample drops 3 bits. Both -1 and 0 land on magnitude 0
    // and differ only in the mask.
    int value = sample >> 3;
    int mask;
    if (value >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        value = -value - 1;  // one's complement of the negative value
    }
    const int segment = search(value, kSegmentEndsA, 8);
    if (segment >= 8)
        return uint8_t(0x7F ^ mask);
    int code = segment << kSegmentShift;
    // Segments 0 and 1 share a step size, so both shift by 1; higher segments shift by their own
    // number.
    code |= segment < 2 ? (value >> 1) & kQuantMask : (value >> segment) & kQuantMask;
    return uint8_t(code ^ mask);
}

int16_t alaw2linear(uint8_t code) {
    const int value = code ^ 0x55;
    int magnitude = (value & kQuantMask) << 4;
    const int segment = (value & kSegmentMask) >> kSegmentShift;
    switch (segment) {
        case 0:
            // Each case adds half a step: 8 in segment 0, and 0x108 (a 0x100 segment base plus
            // half a step) from segment 1 on. Segment 7 with step 15 gives ((15<<4)+0x108)<<6 =
            // 32256.
            magnitude += 8;
            break;
        case 1:
            magnitude += 0x108;
            break;
        default:
            magnitude += 0x108;
            magnitude <<= segment - 1;
    }
    return int16_t((value & kSignBit) ? magnitude : -magnitude);
}

uint8_t linear2ulaw(int16_t sample) {
    // µ-law works on 14 bits. Magnitudes are clipped to 8159 before the bias of 33 is added, so
    // the sum never exceeds 8192.
    int value = sample >> 2;
    int mask;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    } else {
        mask = 0xFF;
    }
    if (value > kUlawClip)
        value = kUlawClip;
    value += kUlawBias >> 2;
    const int segment = search(value, kSegmentEndsU, 8);
    // 8159+33 = 8192 is past the last end, 0x1FFF, so a clipped positive sample gives 0x7F^0xFF =
    // 0x80, the same code that 8158 produces.
    if (segment >= 8)
        return uint8_t(0x7F ^ mask);
    const int code = (segment << 4) | ((value >> (segment + 1)) & 0xF);
    return uint8_t(code ^ mask);
}

int16_t ulaw2linear(uint8_t code) {
    // Codes are stored inverted. 0xFF gives value 0, magnitude 132-132 = 0, and 0x80 gives
    // ((15<<3)+132)<<7 - 132 = 32124.
    const int value = ~code & 0xFF;
    int magnitude = ((value & kQuantMask) << 3) + kUlawBias;
    magnitude <<= (value & kSegmentMask) >> kSegmentShift;
    return int16_t((value & kSignBit) ? (kUlawBias - magnitude) : (magnitude - kUlawBias));
}
