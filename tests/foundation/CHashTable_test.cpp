/*
 * Checks hash_32 against fixed values and hash_8 as its folded form, then CHashTable storing
 * copies of values under byte keys. A table takes a compare that gets the searched key and a
 * stored value and returns 0 on a match; the default one matches values that begin with the key's
 * bytes. Equal keys stack so that Find and Delete both reach the newest first, and each Delete
 * uncovers the one entered before it.
 */
#include "foundation/CHashTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The cases cover empty input, whole 12-byte blocks and a tail: 12 bytes is one block, 27 is two
// blocks and 3 bytes.
TEST(Hash, MatchesTheLookup2ReferenceValues) {
    struct Case {
        const char* key;
        uint32_t expected;
    } cases[] = {
        {"", 0xbd49d10d},
        {"a", 0x29eec818},
        {"abc", 0x251e4793},
        {"0123456789ab", 0x92f31ad0},                 // exactly one 12-byte block
        {"0123456789abcdefghijklmnopq", 0x67e335dc},  // two blocks and a tail
        {"Four score and seven years ago", 0x50f2424b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const uint32_t h = hash_32(c.key, std::strlen(c.key));
        EXPECT_EQ(h, c.expected);
        // hash_8 must equal the four bytes of hash_32 XORed together.
        EXPECT_EQ(hash_8(c.key, std::strlen(c.key)),
                  uint8_t((h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24)) & 0xFF));
    }
}

// Values are records that start with their key.
struct Record {
    // Eight bytes; Enter copies at most seven characters into a zeroed record, so the key always
    // ends with NUL.
    char key[8];
    int payload;
};

// Compares at most the eight key bytes of the stored record.
int CompareRecord(const void* key, const void* value) {
    return std::strncmp(static_cast<const char*>(key), static_cast<const Record*>(value)->key,
                        sizeof Record::key);
}

const Record* Find(const CHashTable& table, const char* key) {
    // The key length includes the terminating NUL, which is why the Delete and Exist calls below
    // pass 5 for "same".
    return static_cast<const Record*>(table.Find(key, std::strlen(key) + 1));
}

void Enter(CHashTable& table, const char* key, int payload) {
    Record record{};
    std::strncpy(record.key, key, sizeof record.key - 1);
    record.payload = payload;
    table.Enter(key, std::strlen(key) + 1, &record, sizeof record);
}

TEST(CHashTable, DuplicateKeysStackNewestFirst) {
    CHashTable table(CompareRecord);
    Enter(table, "same", 1);
    Enter(table, "same", 2);
    EXPECT_EQ(table.GetCount(), 2u);
    ASSERT_TRUE(Find(table, "same"));
    EXPECT_EQ(Find(table, "same")->payload, 2);
    // Each Delete removes the entry Find would return, uncovering the older one; a third Delete
    // finds nothing.
    EXPECT_TRUE(table.Delete("same", 5));
    ASSERT_TRUE(Find(table, "same"));
    EXPECT_EQ(Find(table, "same")->payload, 1);
    EXPECT_TRUE(table.Delete("same", 5));
    EXPECT_FALSE(table.Exist("same", 5));
    EXPECT_FALSE(table.Delete("same", 5));
    EXPECT_EQ(table.GetCount(), 0u);
}

TEST(CHashTable, ManyKeysShareBucketsWithoutMixingUp) {
    CHashTable table(CompareRecord);
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i)
        keys.push_back("k" + std::to_string(i));
    for (int i = 0; i < 1000; ++i)
        Enter(table, keys[i].c_str(), i);
    for (int i = 0; i < 1000; i += 2)
        EXPECT_TRUE(table.Delete(keys[i].c_str(), keys[i].size() + 1));
    for (int i = 0; i < 1000; ++i) {
        const Record* found = Find(table, keys[i].c_str());
        if (i % 2 == 0) {
            EXPECT_EQ(found, nullptr) << i;
        } else {
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(found->payload, i);
        }
    }
}

TEST(CHashTable, DefaultCompareMatchesValuesThatStartWithTheKey) {
    CHashTable table;
    // Here the key length 2 leaves out the NUL, so "id" matches the start of "id=7".
    table.Enter("id", 2, "id=7", 5);
    // "x" has a 0-byte value, shorter than its key, so Exist finds nothing.
    table.Enter("x", 1, "", 0);  // a value shorter than its key never matches
    EXPECT_STREQ(static_cast<const char*>(table.Find("id", 2)), "id=7");
    EXPECT_FALSE(table.Exist("x", 1));
    EXPECT_FALSE(table.Exist("iq", 2));
}

}  // namespace
