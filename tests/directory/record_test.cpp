/*
 * Tests for the reflector record's stored form and the helpers around it. StoredBytes converts a
 * copy with reflector_hton, giving the byte layout written to the database, and
 * ReadStoredReflector must turn such bytes back into the same record. The tests also pin down
 * bounds on short, long and unterminated values, ASCII-only case-insensitive name comparison,
 * trailing-space trimming, and the three sort comparators.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "directory/ReflectorRecord.h"
#include "directory/ReflectorSort.h"
#include "tests/directory/DirectoryTestSupport.h"

namespace {

// The record is taken by value, so the caller's copy keeps host byte order.
std::string StoredBytes(reflector_t record) {
    reflector_hton(&record);
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

TEST(ReflectorRecord, StoresNumbersBigEndianAndTextsUnchanged) {
    reflector_t record = MakeReflector("R\x8a", "host.example", 7648, 20, 60);
    record.reserved1 = 1;
    record.last_access = 0x01020304;
    record.access_count = -2;
    const std::string bytes = StoredBytes(record);
    struct Field {
        size_t offset;
        std::string expected;
    };
    // The expected bytes are each field's big-endian form: 7648 is 0x1DE0, 20 is 0x14, 60 is 0x3C,
    // and -2 is FF FF FF FE. Name and address texts are copied unchanged.
    const Field fields[] = {
        {0, std::string("R\x8a\0", 3)},
        {256, "host.example"},
        {512, "\x1D\xE0"},
        {516, std::string("\0\0\0\x01", 4)},
        {528, std::string("\0\0\0\x14", 4)},
        {536, std::string("\0\0\0\x3C", 4)},
        {540, "\x01\x02\x03\x04"},
        {544, "\xFF\xFF\xFF\xFE"},
    };
    for (const Field& field : fields)
        EXPECT_EQ(bytes.substr(field.offset, field.expected.size()), field.expected)
            << "offset " << field.offset;

    reflector_t back;
    ReadStoredReflector(bytes.data(), bytes.size(), &back);
    EXPECT_EQ(std::memcmp(&back, &record, sizeof(record)), 0);
}

TEST(ReflectorRecord, ReadsStoredValuesWithBounds) {
    reflector_t full = MakeReflector("Older", "old.example", 5, 30, 90);
    full.last_access = 1700000000;
    full.access_count = 12;
    std::string stored = StoredBytes(full);

    // An entry written without the access fields.
    reflector_t record;
    // 540 bytes end just before last_access, as in records written without the access fields, and
    // those two fields come back as zero.
    ReadStoredReflector(stored.data(), 540, &record);
    EXPECT_STREQ(record.name, "Older");
    EXPECT_EQ(record.max_recv, 90);
    EXPECT_EQ(record.last_access, 0);
    EXPECT_EQ(record.access_count, 0);

    // A longer value: only 548 bytes are taken.
    std::string longer = stored + std::string(100, '\x7F');
    // Bytes past 548, the full record size, are ignored, so the stored access count of 12
    // survives.
    ReadStoredReflector(longer.data(), longer.size(), &record);
    EXPECT_EQ(record.access_count, 12);

    // Texts without terminators end at the field's last byte.
    std::string unterminated(548, 'x');
    ReadStoredReflector(unterminated.data(), unterminated.size(), &record);
    // Every byte is 'x', so the strlen results show the reader always terminates each text inside
    // its field.
    EXPECT_EQ(std::strlen(record.name), kReflectorTextMax);
    EXPECT_EQ(std::strlen(record.address), kReflectorTextMax);
    EXPECT_EQ(ReflectorName(record).size(), kReflectorTextMax);

    // A null value of length zero still yields a cleared record with an empty name.
    ReadStoredReflector(nullptr, 0, &record);
    EXPECT_STREQ(record.name, "");
}

TEST(ReflectorRecord, NamesCompareIgnoringAsciiCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"alpha", "ALPHA", 0}, {"alpha", "beta", -1}, {"Beta", "alpha", 1},
        {"abc", "abcd", -1},   {"", "a", -1},         {"\x8a", "\x80", 1},
    };
    for (const Case& c : cases) {
        const int result = CompareReflectorNames(c.a, c.b);
        // Only the sign of the result is compared. The last case shows bytes above 0x7F are
        // ordered as unsigned values and are not case-folded.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    }
    // Only the first 255 bytes count.
    EXPECT_EQ(CompareReflectorNames(std::string(255, 'n') + "a", std::string(255, 'n') + "b"), 0);
}

TEST(ReflectorRecord, TrimsTrailingWhiteSpaceOnly) {
    reflector_t record = MakeReflector("  Name \t  ", "a");
    TrimReflectorName(&record);
    // Leading spaces stay; only the trailing spaces and tab go.
    EXPECT_STREQ(record.name, "  Name");
    record = MakeReflector("   ", "a");
    TrimReflectorName(&record);
    EXPECT_STREQ(record.name, "");
}

TEST(ReflectorSort, OrdersByCountAndDateWithNamesBreakingTies) {
    reflector_t a = MakeReflector("beta", "x");
    reflector_t b = MakeReflector("Alpha", "x");
    reflector_t home = MakeReflector("** Zorvi Home **", "x");
    a.access_count = b.access_count = 3;
    home.access_count = 100000000;
    // Higher access counts sort first; equal counts fall back to name order, so Alpha precedes
    // beta.
    EXPECT_LT(sortbyaccesscount(&b, &a), 0);
    EXPECT_LT(sortbyaccesscount(&home, &b), 0);
    a.last_access = 200;
    b.last_access = 100;
    // Later access dates sort first; on equal dates the name decides again.
    EXPECT_LT(sortbyaccessdate(&a, &b), 0);
    b.last_access = 200;
    EXPECT_LT(sortbyaccessdate(&b, &a), 0);
    EXPECT_LT(sortbyname(&b, &a), 0);
    EXPECT_EQ(sortbyname(&a, &a), 0);
}

}  // namespace
