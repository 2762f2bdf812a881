/*
 * Tests CFrameBuffer on its own: the sizes Create refuses, AddBlock's bounds checks against 32-bit
 * wraparound, byte counting when blocks overlap, and how covered ranges, which include both ends,
 * extend and merge. Owned gives back the caller's reference with RefDel when it leaves scope.
 */
#include <gtest/gtest.h>

#include <vector>

#include "video/CFrameBuffer.h"
#include "video/VideoLimits.h"

namespace {

// Create can return null, so the release is skipped then.
struct Owned {
    CFrameBuffer* buffer;
    ~Owned() {
        if (buffer)
            buffer->RefDel();
    }
};

// Zero and anything above kVideoMemoryCap are refused; exactly the cap is accepted.
TEST(CFrameBuffer, SizeIsRefusedAtZeroAndAboveTheCapAndStartsZeroed) {
    EXPECT_EQ(CFrameBuffer::Create(1, 0), nullptr);
    EXPECT_EQ(CFrameBuffer::Create(1, uint32_t(kVideoMemoryCap) + 1), nullptr);
    EXPECT_EQ(CFrameBuffer::Create(1, 0xFFFFFFFFu), nullptr);
    Owned largest{CFrameBuffer::Create(1, uint32_t(kVideoMemoryCap))};
    ASSERT_NE(largest.buffer, nullptr);
    Owned small{CFrameBuffer::Create(9, 64)};
    ASSERT_NE(small.buffer, nullptr);
    EXPECT_EQ(small.buffer->GetFrameNumber(), 9u);
    EXPECT_EQ(small.buffer->GetSize(), 64u);
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(small.buffer->GetData()[i], 0);
}

// Against a 100-byte buffer, a block is accepted only when its length is above 0 and it ends at or
// before byte 100. {0xFFFFFF9C, 200} is 2^32 − 100 + 200, which wraps to 100 in 32 bits and would
// pass a plain offset + length check.
TEST(CFrameBuffer, BoundsCheckCannotWrap) {
    std::vector<uint8_t> bytes(200, 1);
    struct Case {
        uint32_t offset;
        uint32_t length;
        int expected;
    };
    const Case cases[] = {
        {0, 100, 0},          {99, 1, 0},
        {100, 0, -1},         {100, 1, -1},
        {101, 0, -1},         {0, 101, -1},
        {50, 51, -1},         {0xFFFFFFFFu, 2, -1},
        {2, 0xFFFFFFFFu, -1}, {0xFFFFFF9Cu, 200, -1},
        {10, 0, -1},
    };
    for (const Case& c : cases) {
        Owned b{CFrameBuffer::Create(1, 100)};
        EXPECT_EQ(b.buffer->AddBlock(c.offset, c.length, bytes.data()), c.expected)
            << c.offset << "+" << c.length;
        // A refused block must add nothing.
        if (c.expected != 0) {
            EXPECT_EQ(b.buffer->GetBytesAdded(), 0u);
        }
    }
}

// GetBytesAdded counts only bytes not covered before. "overlap leaves a hole": 40 + 20 + 20 = 80
// with 60–80 empty. "overlap then fill": 40 + 20 + 40 = 100.
TEST(CFrameBuffer, OverlapsCountOnlyNewBytes) {
    struct Block {
        uint32_t offset;
        uint32_t length;
    };
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        uint32_t bytesAdded;
        bool full;
    };
    const Case cases[] = {
        {"in order", {{0, 40}, {40, 40}, {80, 20}}, 100, true},
        {"reversed", {{80, 20}, {40, 40}, {0, 40}}, 100, true},
        {"duplicate", {{0, 40}, {0, 40}, {40, 60}}, 100, true},
        {"inside a merged span", {{0, 40}, {40, 40}, {30, 20}}, 80, false},
        {"overlap leaves a hole", {{0, 40}, {20, 40}, {80, 20}}, 80, false},
        {"overlap then fill", {{0, 40}, {20, 40}, {50, 50}}, 100, true},
        {"covering two ranges", {{0, 10}, {20, 10}, {0, 100}}, 100, true},
    };
    std::vector<uint8_t> bytes(100);
    for (const Case& c : cases) {
        Owned b{CFrameBuffer::Create(1, 100)};
        for (const Block& block : c.blocks) {
            for (uint32_t i = 0; i < block.length; ++i)
                bytes[i] = uint8_t(block.offset + i);
            ASSERT_EQ(b.buffer->AddBlock(block.offset, block.length, bytes.data()), 0) << c.name;
        }
        EXPECT_EQ(b.buffer->GetBytesAdded(), c.bytesAdded) << c.name;
        EXPECT_EQ(b.buffer->BufferIsFull(), c.full) << c.name;
        if (c.full) {
            for (uint32_t i = 0; i < 100; ++i)
                ASSERT_EQ(b.buffer->GetData()[i], uint8_t(i)) << c.name << " byte " << i;
            EXPECT_EQ(b.buffer->GetRanges().size(), 1u) << c.name;
            EXPECT_TRUE(b.buffer->BlockExists(0, 99)) << c.name;
        }
    }
}

// Ranges are inclusive pairs: 19 and 20 touch, so 10–19, 20–29 and 30–39 become 10–39.
TEST(CFrameBuffer, RangesExtendAndMerge) {
    Owned b{CFrameBuffer::Create(1, 100)};
    b.buffer->AddRange(10, 19);
    b.buffer->AddRange(30, 39);
    b.buffer->AddRange(20, 29);  // touches both: one range
    ASSERT_EQ(b.buffer->GetRanges().size(), 1u);
    EXPECT_EQ(b.buffer->GetRanges()[0], std::make_pair(10u, 39u));
    b.buffer->AddRange(0, 4);
    b.buffer->AddRange(5, 9);  // extends the one before and joins the next
    ASSERT_EQ(b.buffer->GetRanges().size(), 1u);
    EXPECT_EQ(b.buffer->GetRanges()[0], std::make_pair(0u, 39u));
    EXPECT_TRUE(b.buffer->BlockExists(3, 37));
    // 40 lies past the range's end at 39, and a reversed pair such as 5, 4 never exists.
    EXPECT_FALSE(b.buffer->BlockExists(30, 40));
    EXPECT_FALSE(b.buffer->BlockExists(5, 4));
}

}  // namespace
