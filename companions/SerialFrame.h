#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The blocks the companion programs exchange with the client, and the 80 coded bits of a
// G.729A frame in their three shapes: serial bit words, ten packed bytes, eleven parameters.
//
// Serial frame: 82 host-order 16-bit words. Word 0 is the frame sync (anything else marks the
// frame as erased), word 1 the number of bits (80), words 2..81 one word per bit.
// Packed frame: the same 80 bits in ten bytes, the first bit in the top bit of byte 0.

constexpr size_t kBlockSamples = 80;               // 10 ms at 8 kHz
constexpr size_t kBlockBytes = kBlockSamples * 2;  // 160
constexpr size_t kFrameBits = 80;
constexpr size_t kSerialWords = 2 + kFrameBits;    // 82
constexpr size_t kSerialBytes = kSerialWords * 2;  // 164
constexpr size_t kPackedBytes = kFrameBits / 8;    // 10
constexpr uint16_t kFrameSync = 0x6B21;
constexpr uint16_t kBitOne = 0x0081;
constexpr uint16_t kBitZero = 0x007F;

// The eleven parameters in bit-stream order: L0-L1, L2-L3, P1, P0 (parity), C1, S1, GA1-GB1,
// P2, C2, S2, GA2-GB2; each is sent most significant bit first.
constexpr size_t kParameterCount = 11;
constexpr std::array<uint8_t, kParameterCount> kParameterBits = {8, 10, 8,  1, 13, 4,
                                                                 7, 5,  13, 4, 7};
constexpr size_t kPitchDelay1 = 2;
constexpr size_t kPitchParity = 3;

using SerialFrame = std::array<uint16_t, kSerialWords>;
using PackedFrame = std::array<uint8_t, kPackedBytes>;
using FrameParameters = std::array<uint16_t, kParameterCount>;

// Bit i of a packed frame is bit 7 - (i mod 8) of byte i div 8.
void set_packed_bit(PackedFrame& packed, size_t index);
int get_packed_bit(const PackedFrame& packed, size_t index);

// Sync word, bit count and one word per bit.
SerialFrame serial_from_packed(const PackedFrame& packed);
// A bit word equal to kBitOne is a 1, any other value a 0.
PackedFrame packed_from_serial(const SerialFrame& serial);
// The bad-frame indication: 1 when word 0 is not the frame sync, else 0.
int bad_frame_indication(const SerialFrame& serial);

FrameParameters split_parameters(const PackedFrame& packed);
PackedFrame join_parameters(const FrameParameters& parameters);

// The parity bit the encoder sends for the first subframe's pitch delay (over its six most
// significant bits), and the decoder's check of it: 0 when it matches, 1 when it does not.
int pitch_parity(uint16_t pitchDelay1);
int check_pitch_parity(uint16_t pitchDelay1, uint16_t parity);
