/*
 * Tests CMessageRegister, which records received message numbers as sorted, merged ranges of their
 * magnitudes. It also answers whether a number was received, or falls in a gap above the first
 * item.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "participants/CMessageRegister.h"

namespace {

using range_t = CMessageRegister::range_t;

// Each case registers its numbers in the order given. Consecutive numbers join one range whatever
// the order, duplicates add nothing, and a negative number counts by its magnitude. So INT_MIN
// becomes 2147483648 as an unsigned range.
TEST(MessageRegister, RegisteringMergesAdjacentRanges) {
    struct Case {
        std::vector<int32_t> numbers;
        std::vector<range_t> expected;
    };
    const Case cases[] = {
        {{1, 2, 3, 5, 4}, {{1, 5}}},
        {{5, 3, 1}, {{1, 1}, {3, 3}, {5, 5}}},
        {{10, 12, 11}, {{10, 12}}},
        {{-7, 7, 6}, {{6, 7}}},  // magnitudes
        {{9, 9, 9}, {{9, 9}}},
        {{20, 10, 15, 14, 16}, {{10, 10}, {14, 16}, {20, 20}}},
        {{INT_MIN}, {{2147483648u, 2147483648u}}},
    };
    for (const Case& c : cases) {
        CMessageRegister reg;
        for (int32_t n : c.numbers)
            reg.Register(n);
        EXPECT_EQ(reg.GetRanges(), c.expected);
    }
}

// IsOldItem is false only for an unregistered number above the first registered item. Before
// anything is registered, every number counts as old.
TEST(MessageRegister, GapsAreOnlySeenAboveTheFirstItem) {
    CMessageRegister reg;
    EXPECT_TRUE(reg.IsOldItem(50));  // nothing received yet: nothing is missing
    reg.Register(10);
    reg.Register(12);
    EXPECT_TRUE(reg.IsOldItem(10));
    EXPECT_FALSE(reg.IsOldItem(11));
    EXPECT_TRUE(reg.IsOldItem(12));
    EXPECT_FALSE(reg.IsOldItem(13));
    EXPECT_TRUE(reg.IsOldItem(3));  // below the first item
    EXPECT_TRUE(reg.IsRegistered(-12));
    EXPECT_FALSE(reg.IsRegistered(11));
}

}  // namespace
