// The flat table of what each participant's address sent.
#include <gtest/gtest.h>

#include <set>

#include "participants/CAddressCounts.h"

TEST(AddressCounts, InsertFindEraseFollowAFewAddresses) {
    CAddressCounts counts;
    EXPECT_EQ(counts.Find(0), nullptr);  // an empty table
    EXPECT_TRUE(counts.Insert(0));       // 0 is an address like any other
    EXPECT_TRUE(counts.Insert(0x0100007F));
    EXPECT_FALSE(counts.Insert(0x0100007F));
    counts.Find(0x0100007F)->bytes += 100;
    EXPECT_EQ(counts.Find(0x0100007F)->bytes, 100u);
    EXPECT_EQ(counts.Size(), 2u);
    counts.Erase(0x0100007F);
    counts.Erase(0x0100007F);  // twice is harmless
    EXPECT_EQ(counts.Find(0x0100007F), nullptr);
    EXPECT_NE(counts.Find(0), nullptr);
    // A returning participant starts from nothing.
    EXPECT_TRUE(counts.Insert(0x0100007F));
    EXPECT_EQ(counts.Find(0x0100007F)->bytes, 0u);
    EXPECT_EQ(counts.Size(), 2u);
}

// Many addresses of one network, with churn: every present address is found with its own
// counts, every erased one is gone, through growth and erased slots in probe chains.
TEST(AddressCounts, StaysRightThroughGrowthAndChurn) {
    CAddressCounts counts;
    std::set<uint32_t> present;
    for (uint32_t round = 0; round < 4; ++round) {
        for (uint32_t i = 0; i < 5000; ++i) {
            const uint32_t address = 0x0A000000u + round * 0x100000u + i * 3;
            ASSERT_TRUE(counts.Insert(address));
            counts.Find(address)->packets = address;
            present.insert(address);
        }
        for (uint32_t i = 0; i < 5000; i += 2) {
            const uint32_t address = 0x0A000000u + round * 0x100000u + i * 3;
            counts.Erase(address);
            present.erase(address);
        }
    }
    EXPECT_EQ(counts.Size(), present.size());
    for (uint32_t address : present) {
        ASSERT_NE(counts.Find(address), nullptr) << address;
        EXPECT_EQ(counts.Find(address)->packets, address);
    }
    for (uint32_t i = 0; i < 5000; i += 2)
        EXPECT_EQ(counts.Find(0x0A000000u + i * 3), nullptr);
}
