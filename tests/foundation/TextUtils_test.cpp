/*
 * Checks the length-prefixed string helpers, where byte 0 holds the length and 255 is the most
 * that fits, along with the heap-copy helpers, trim and CompareStrings. The case tables probe the
 * 255 boundary and null input, and AsString turns a length-prefixed string back into a std::string
 * for comparison.
 */
#include "foundation/TextUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The length comes from the first byte and the text from the bytes after it; no terminator is
// read.
std::string AsString(ConstStringPtr p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST(LengthPrefixed, CtopstrCutsAt255) {
    struct Case {
        size_t length;
        size_t expected;
    } cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {300, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'n');
        Str255 out;
        // Filling with 0xAA first shows the length byte and the copied bytes are written, not left
        // over.
        std::memset(out, 0xAA, sizeof out);
        ctopstr(out, text.c_str());
        EXPECT_EQ(out[0], c.expected);
        EXPECT_EQ(AsString(out), text.substr(0, c.expected));
    }
    // Starting from length 9 shows a null source sets the length to 0 rather than keeping the old
    // value.
    Str255 out = {9};
    ctopstr(out, nullptr);
    EXPECT_EQ(out[0], 0);
}

TEST(LengthPrefixed, CopiesAndConversionsRoundTrip) {
    Str255 name;
    ctopstr(name, "Nick");
    char c[256];
    ptocstr(c, name);
    EXPECT_STREQ(c, "Nick");
    ptocstr(c, nullptr);
    EXPECT_STREQ(c, "");

    Str255 copy;
    pstrcpy(copy, name);
    EXPECT_EQ(AsString(copy), "Nick");

    unsigned char* heap = pstrdup(name);
    ASSERT_TRUE(heap);
    EXPECT_EQ(AsString(heap), "Nick");
    // The copy is released with std::free, which the test requires of pstrdup's allocation.
    std::free(heap);
    EXPECT_EQ(pstrdup(nullptr), nullptr);
}

TEST(LengthPrefixed, PstrcatStopsAt255) {
    struct Case {
        size_t first, second, expected;
    } cases[] = {{3, 4, 7}, {0, 0, 0}, {200, 55, 255}, {200, 100, 255}, {255, 1, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "+" << c.second);
        Str255 out, tail;
        ctopstr(out, std::string(c.first, 'a').c_str());
        ctopstr(tail, std::string(c.second, 'b').c_str());
        pstrcat(out, tail);
        EXPECT_EQ(out[0], c.expected);
        EXPECT_EQ(AsString(out),
                  (std::string(c.first, 'a') + std::string(c.second, 'b')).substr(0, c.expected));
    }
}

TEST(HeapCopies, CopyOrGiveNullForNull) {
    char* text = dupstr("abc");
    ASSERT_TRUE(text);
    EXPECT_STREQ(text, "abc");
    std::free(text);
    EXPECT_EQ(dupstr(nullptr), nullptr);

    const unsigned char bytes[] = {1, 0, 2};
    // The source holds a zero byte, so matching copies show both functions copy by count, not up
    // to a terminator.
    for (auto copy : {dupmem(bytes, 3), memdup(bytes, 3)}) {
        ASSERT_TRUE(copy);
        EXPECT_EQ(std::memcmp(copy, bytes, 3), 0);
        std::free(copy);
    }
    EXPECT_EQ(dupmem(nullptr, 3), nullptr);
    EXPECT_EQ(memdup(nullptr, 3), nullptr);
}

TEST(Trim, RemovesWhiteSpaceAtBothEnds) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},           {"    ", ""},     {"a", "a"},           {"  a b  ", "a b"},
        {"\t\r\nx\n", "x"}, {"lead", "lead"}, {"trail  ", "trail"}, {"  lead", "lead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[32];
        std::strcpy(buffer, c.text);
        // trim works in place and returns its argument, so leading blanks are removed by moving
        // the text to the buffer's start.
        EXPECT_EQ(trim(buffer), buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
    EXPECT_EQ(trim(nullptr), nullptr);
}

TEST(CompareStrings, ComparesBytesWithOptionalCaseFolding) {
    struct Case {
        int caseSensitive;
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {1, "abc", "abc", 0},   {1, "abc", "ABC", 1},     {0, "abc", "ABC", 0},
        {0, "abc", "abd", -1},  {0, "ab", "abc", -1},     {1, "", "", 0},
        {0, "\xE9", "\xC9", 1},  // only ASCII letters are folded
        {0, nullptr, "a", -1},  {0, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null"));
        const int result = CompareStrings(c.caseSensitive, c.a, c.b);
        // Only the sign is compared, since the cases fix nothing else; null sorts before text and
        // equals null, and 0xE9 against 0xC9 stays unfolded.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

}  // namespace
