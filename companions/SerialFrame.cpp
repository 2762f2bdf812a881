/*
 * Converts a G.729A frame between serial words, packed bytes and parameters, bit by bit. Bit i
 * always sits in byte i/8, counted from the top bit. Packed results start zeroed because setting a
 * bit only ORs it in. Also computes and checks the pitch-delay parity bit.
 */
#include "companions/SerialFrame.h"

void set_packed_bit(PackedFrame& packed, size_t index) {
    // For example, index 10 gives byte 1 with mask 0x80 >> 2 = 0x20.
    packed[index / 8] |= static_cast<uint8_t>(0x80 >> (index % 8));
}

int get_packed_bit(const PackedFrame& packed, size_t index) {
    return (packed[index / 8] >> (7 - index % 8)) & 1;
}

// Words 0 and 1 are always the sync word and 80, so a converted frame never reads as erased.
SerialFrame serial_from_packed(const PackedFrame& packed) {
    SerialFrame serial{};
    serial[0] = kFrameSync;
    serial[1] = kFrameBits;
    for (size_t i = 0; i < kFrameBits; ++i)
        serial[2 + i] = get_packed_bit(packed, i) ? kBitOne : kBitZero;
    return serial;
}

// Words 0 and 1 are ignored here; whether the frame is erased comes from bad_frame_indication.
PackedFrame packed_from_serial(const SerialFrame& serial) {
    PackedFrame packed{};
    for (size_t i = 0; i < kFrameBits; ++i) {
        if (serial[2 + i] == kBitOne)
            set_packed_bit(packed, i);
    }
    return packed;
}

int bad_frame_indication(const SerialFrame& serial) {
    return serial[0] == kFrameSync ? 0 : 1;
}

// The widths add up to 80, so each packed bit feeds exactly one parameter. For example, the first
// parameter is all of byte 0, and the second is byte 1 plus the top two bits of byte 2.
FrameParameters split_parameters(const PackedFrame& packed) {
    FrameParameters parameters{};
    size_t bit = 0;
    for (size_t p = 0; p < kParameterCount; ++p) {
        for (int n = 0; n < kParameterBits[p]; ++n)
            parameters[p] =
                static_cast<uint16_t>(parameters[p] << 1 | get_packed_bit(packed, bit++));
    }
    return parameters;
}

// Only the low kParameterBits[p] bits of each parameter are written; any higher bits are dropped.
PackedFrame join_parameters(const FrameParameters& parameters) {
    PackedFrame packed{};
    size_t bit = 0;
    for (size_t p = 0; p < kParameterCount; ++p) {
        for (int n = kParameterBits[p] - 1; n >= 0; --n, ++bit) {
            if ((parameters[p] >> n) & 1)
                set_packed_bit(packed, bit);
        }
    }
    return packed;
}

int pitch_parity(uint16_t pitchDelay1) {
    // The sum starts at 1 and adds bits 2..7. For example, 4 (only bit 2 set) gives a sum of 2, so
    // the parity is 0.
    int sum = 1;
    for (int bit = 2; bit <= 7; ++bit)
        sum += (pitchDelay1 >> bit) & 1;
    return sum & 1;
}

int check_pitch_parity(uint16_t pitchDelay1, uint16_t parity) {
    // Adding the received bit to the computed parity gives an even sum, and so 0, only when the
    // two match.
    return (pitch_parity(pitchDelay1) + (parity & 1)) & 1;
}
