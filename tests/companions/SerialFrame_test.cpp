/*
 * Unit tests for the frame layout that the companion programs share. They check the bit order
 * inside the ten-byte packed frame, and the serial form: a sync word, a bit count, then one 16-bit
 * word per bit. They also cover how serial words read back as bits, the bad-frame indication, the
 * parameter widths and the pitch parity rule. Each test builds frames with the SerialFrame.h
 * helpers and compares them with hand-written expected values, so any change to the layout fails a
 * case here.
 */
#include "companions/SerialFrame.h"

#include <gtest/gtest.h>

#include <numeric>

TEST(SerialFrame, PackedBitsRunMostSignificantFirst) {
    struct Case {
        size_t index;
        size_t byte;
        uint8_t mask;
    };
    // Bit i lands in byte i/8 under mask 0x80 >> (i%8). For example, bit 9 is in byte 1 with 0x80
    // >> 1 = 0x40, and bit 79 is in byte 9 with mask 0x01.
    const Case cases[] = {{0, 0, 0x80}, {7, 0, 0x01}, {8, 1, 0x80}, {9, 1, 0x40}, {79, 9, 0x01}};
    for (const Case& c : cases) {
        PackedFrame packed{};
        set_packed_bit(packed, c.index);
        PackedFrame expected{};
        expected[c.byte] = c.mask;
        EXPECT_EQ(packed, expected) << "bit " << c.index;
        EXPECT_EQ(get_packed_bit(packed, c.index), 1);
        // index ^ 1 is the neighbouring bit in the same byte, so this checks that setting one bit
        // leaves its neighbour clear.
        EXPECT_EQ(get_packed_bit(packed, c.index ^ 1), 0);
    }
}

TEST(SerialFrame, SerialFrameCarriesSyncCountAndOneWordPerBit) {
    PackedFrame packed{};
    packed[0] = 0x80;
    packed[9] = 0x01;
    SerialFrame serial = serial_from_packed(packed);
    // Word 0 is the sync and word 1 the bit count, and words 2..81 carry packed bits 0..79. Only
    // bits 0 and 79 were set, so only words 2 and 81 hold the one-bit word.
    EXPECT_EQ(serial[0], 0x6B21);
    EXPECT_EQ(serial[1], 80);
    EXPECT_EQ(serial[2], 0x0081);
    EXPECT_EQ(serial[81], 0x0081);
    for (size_t i = 3; i < 81; ++i)
        EXPECT_EQ(serial[i], 0x007F) << "word " << i;
}

TEST(SerialFrame, OnlyTheOneWordReadsAsOne) {
    struct Case {
        uint16_t word;
        int bit;
    };
    // Only the exact value 0x0081 reads as 1. Byte-swapped, single-byte, neighbouring and all-ones
    // words all read as 0.
    const Case cases[] = {{0x0081, 1}, {0x007F, 0}, {0x0000, 0}, {0x0001, 0},
                          {0x0080, 0}, {0x8100, 0}, {0xFFFF, 0}, {0x0181, 0}};
    for (const Case& c : cases) {
        SerialFrame serial{};
        serial.fill(kBitZero);
        // Bit words start at word 2, so word 39 carries packed bit 37.
        serial[2 + 37] = c.word;
        EXPECT_EQ(get_packed_bit(packed_from_serial(serial), 37), c.bit) << std::hex << c.word;
    }
}

TEST(SerialFrame, AllZeroBitWordsAreAValidFrameWithAllParametersZero) {
    SerialFrame serial{};
    serial.fill(kBitZero);
    serial[0] = kFrameSync;
    serial[1] = 80;
    // The frame counts as good because its sync word is right, even though every bit is zero.
    EXPECT_EQ(bad_frame_indication(serial), 0);
    EXPECT_EQ(packed_from_serial(serial), PackedFrame{});
    EXPECT_EQ(split_parameters(packed_from_serial(serial)), FrameParameters{});
}

TEST(SerialFrame, OnlyTheSyncWordDecidesTheBadFrameIndication) {
    struct Case {
        uint16_t sync;
        uint16_t count;
        int bad;
    };
    // The count word plays no part: 0 and 16 with the right sync are both good. Any other sync,
    // including the byte-swapped one, marks the frame bad.
    const Case cases[] = {{0x6B21, 80, 0}, {0x6B21, 0, 0},  {0x6B21, 16, 0}, {0x0000, 80, 1},
                          {0x6B20, 80, 1}, {0x216B, 80, 1}, {0xFFFF, 80, 1}};
    for (const Case& c : cases) {
        SerialFrame serial = serial_from_packed(PackedFrame{});
        serial[0] = c.sync;
        serial[1] = c.count;
        EXPECT_EQ(bad_frame_indication(serial), c.bad) << std::hex << c.sync << " " << c.count;
    }
}

TEST(SerialFrame, ParametersHaveTheStandardWidthsInOrder) {
    // The widths sum to the 80 bits of a frame, so the parameters tile it with no gaps or
    // overlaps.
    EXPECT_EQ(std::accumulate(kParameterBits.begin(), kParameterBits.end(), 0), 80);
    // Each parameter at its largest value sets exactly its own run of bits.
    size_t first = 0;
    for (size_t p = 0; p < kParameterCount; ++p) {
        FrameParameters parameters{};
        // This fills the field with all ones at the parameter's width, e.g. 255 for an 8-bit
        // field, so exactly its own run of bits must be set.
        parameters[p] = static_cast<uint16_t>((1u << kParameterBits[p]) - 1);
        PackedFrame packed = join_parameters(parameters);
        for (size_t bit = 0; bit < kFrameBits; ++bit) {
            bool inside = bit >= first && bit < first + kParameterBits[p];
            EXPECT_EQ(get_packed_bit(packed, bit), inside ? 1 : 0) << "parameter " << p;
        }
        EXPECT_EQ(split_parameters(packed), parameters);
        // Advancing first past this field makes the next parameter's run expected immediately
        // after it.
        first += kParameterBits[p];
    }
    // Most significant bit first: the first pitch delay's top bit is bit 18 of the frame.
    FrameParameters parameters{};
    // Setting only 0x80 in the 8-bit delay checks the order inside a field as well as where the
    // field starts.
    parameters[kPitchDelay1] = 0x80;
    EXPECT_EQ(get_packed_bit(join_parameters(parameters), 18), 1);
}

TEST(SerialFrame, PitchParityCoversTheSixTopBitsOfTheFirstDelay) {
    struct Case {
        uint16_t delay;
        int parity;
    };
    // Even number of ones among bits 2..7 gives 1; bits 0 and 1 do not count.
    const Case cases[] = {{0x00, 1}, {0x03, 1}, {0x04, 0}, {0x80, 0},
                          {0x84, 1}, {0xFC, 1}, {0xFF, 1}, {0x7C, 0}};
    // Worked cases: 0x84 has bits 7 and 2 set, two ones, which is even and gives 1. 0x7C sets bits
    // 2..6, five ones, giving 0. 0xFF has six ones in bits 2..7, giving 1, since its low two bits
    // are ignored.
    for (const Case& c : cases) {
        EXPECT_EQ(pitch_parity(c.delay), c.parity) << std::hex << c.delay;
        // check_pitch_parity gives 0 when the received parity matches the delay and 1 when it does
        // not.
        EXPECT_EQ(check_pitch_parity(c.delay, static_cast<uint16_t>(c.parity)), 0);
        EXPECT_EQ(check_pitch_parity(c.delay, static_cast<uint16_t>(c.parity ^ 1)), 1);
    }
}
