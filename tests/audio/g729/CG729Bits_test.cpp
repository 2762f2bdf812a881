/*
 * Tests the G.729 bit helpers against three layouts: bit numbers in a packed frame, 80-bit packed
 * frames, and serial frames. Bit numbers count from the top bit of byte 0. A packed frame is 10
 * bytes holding those 80 bits. A serial frame is word 0 for sync, word 1 for the bit count, then
 * one word per bit from word 2 on. PackSerialFrame and MakeSerialFrame convert between the last
 * two, and the final test checks that going one way and back returns the original bytes.
 */
#include "audio/g729/CG729Bits.h"

#include <gtest/gtest.h>

#include <array>

#include "audio/g729/CAudioCodecG729.h"

namespace {

using Packed = std::array<uint8_t, CG729Bits::kPackedBytes>;
using Serial = std::array<uint16_t, CG729Bits::kSerialWords>;

// Builds a serial frame whose bit words 2 to 81 all hold `word`, with the sync word in slot 0 and
// the count 80 in slot 1.
Serial serial_with_all_bits(uint16_t word) {
    Serial serial;
    serial.fill(word);
    serial[0] = CG729Bits::kFrameSync;
    serial[1] = 80;
    return serial;
}

}  // namespace

TEST(G729Bits, SetBitCountsFromTheTopOfByteZero) {
    struct Case {
        int index;
        int byte;
        uint8_t mask;
    };
    // Bit n sits in byte n / 8 under mask 0x80 >> (n % 8): for example, 42 gives byte 5 and 42 % 8
    // = 2, so 0x80 >> 2 = 0x20.
    const Case cases[] = {{0, 0, 0x80}, {7, 0, 0x01}, {9, 1, 0x40}, {42, 5, 0x20}, {79, 9, 0x01}};
    for (const Case& c : cases) {
        Packed bytes{};
        CAudioCodecG729::SetBit(bytes.data(), c.index);
        Packed expected{};
        expected[c.byte] = c.mask;
        EXPECT_EQ(bytes, expected) << "bit " << c.index;
        EXPECT_EQ(CAudioCodecG729::GetBit(bytes.data(), c.index), 1);
        // Every other bit must still read 0, which shows SetBit touches exactly one bit.
        for (int other = 0; other < 80; ++other) {
            if (other != c.index) {
                ASSERT_EQ(CAudioCodecG729::GetBit(bytes.data(), other), 0) << other;
            }
        }
    }
}

TEST(G729Bits, SerialFramesPackToTenBytes) {
    struct Case {
        const char* name;
        Serial serial;
        Packed packed;
    };
    Serial firstSet = serial_with_all_bits(CG729Bits::kBitZero);
    firstSet[2] = CG729Bits::kBitOne;
    Serial lastSet = serial_with_all_bits(CG729Bits::kBitZero);
    lastSet[81] = CG729Bits::kBitOne;
    // Sync and count are not looked at, and only the one word is a 1.
    Serial oddWords = serial_with_all_bits(0xFFFF);
    oddWords[0] = 0;
    oddWords[1] = 0;
    oddWords[3] = CG729Bits::kBitOne;
    const Case cases[] = {
        {"all zero words", serial_with_all_bits(CG729Bits::kBitZero), Packed{}},
        {"word 2 set", firstSet, Packed{0x80}},
        {"word 81 set", lastSet, Packed{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}},
        {"all one words", serial_with_all_bits(CG729Bits::kBitOne),
         Packed{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"odd words", oddWords, Packed{0x40}},
    };
    for (const Case& c : cases) {
        Packed packed;
        packed.fill(0xAA);  // every byte is written
        CG729Bits::PackSerialFrame(c.serial.data(), packed.data());
        EXPECT_EQ(packed, c.packed) << c.name;
    }
}

TEST(G729Bits, PackedFramesBecomeGoodSerialFrames) {
    const Packed packed = {0x80, 0x01, 0x55, 0xAA, 0x00, 0xFF, 0x12, 0x34, 0x56, 0x79};
    Serial serial;
    CG729Bits::MakeSerialFrame(packed.data(), serial.data());
    EXPECT_EQ(serial[0], 0x6B21);
    EXPECT_EQ(serial[1], 80);
    // Byte 0 is 0x80, so bit 0 is set and word 2 must be the one word, while bit 1 is clear and
    // word 3 must be the zero word.
    EXPECT_EQ(serial[2], 0x0081);
    EXPECT_EQ(serial[3], 0x007F);
    // Word 17 carries bit 15, the lowest bit of byte 1 (0x01), so it must be a one word as well.
    EXPECT_EQ(serial[2 + 15], 0x0081);
    // Packing the serial frame again must give back all 10 original bytes.
    Packed back{};
    CG729Bits::PackSerialFrame(serial.data(), back.data());
    EXPECT_EQ(back, packed);
}
