/*
 * Tests the Mac Roman conversions in both directions: every one of the 256 bytes must map to a
 * distinct Unicode character and come back unchanged, both through whole UTF-8 strings and through
 * single code points. Sample bytes are checked against fixed characters. UTF-8 input that is
 * malformed, or that has no Mac Roman form, must become question marks rather than being dropped.
 */
#include "foundation/MacRoman.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Walks all 256 byte values: each must round-trip through UTF-8 and through one code point, and
// the code points are gathered to prove no two bytes collide.
TEST(MacRoman, EveryByteSurvivesTheRoundTripThroughUtf8) {
    std::set<char32_t> seen;
    for (int value = 0; value < 256; ++value) {
        const std::string byte(1, char(value));
        const std::string utf8 = MacRomanToUtf8(byte);
        EXPECT_EQ(Utf8ToMacRoman(utf8), byte) << "byte " << value;

        const char32_t codePoint = MacRomanToUnicode(uint8_t(value));
        // Starts at 0 so a call that never writes the out-parameter shows as a mismatch for every
        // byte but 0.
        uint8_t back = 0;
        EXPECT_TRUE(UnicodeToMacRoman(codePoint, back)) << "byte " << value;
        EXPECT_EQ(back, value);
        seen.insert(codePoint);
    }
    // A bijection: no two bytes share a character.
    EXPECT_EQ(seen.size(), 256u);
}

TEST(MacRoman, BytesBecomeTheirCharacters) {
    struct Case {
        uint8_t byte;
        const char* utf8;
    };
    const Case cases[] = {
        {0x41, "A"},      {0x80, "\u00C4"}, {0x8E, "\u00E9"}, {0xA5, "\u2022"}, {0xAA, "\u2122"},
        {0xBD, "\u03A9"}, {0xCA, "\u00A0"}, {0xD2, "\u201C"}, {0xDB, "\u20AC"}, {0xDE, "\uFB01"},
        {0xF0, "\uF8FF"}, {0xF5, "\u0131"}, {0xFF, "\u02C7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacRomanToUtf8(std::string(1, char(c.byte))), c.utf8) << int(c.byte);
    EXPECT_EQ(MacRomanToUtf8("Caf\x8E \xA5 na\x95ve"), "Caf\u00E9 \u2022 na\u00EFve");
}

TEST(MacRoman, UnmappableAndMalformedTextBecomesQuestionMarks) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string macRoman;
    };
    const Case cases[] = {
        {"plain", "hello", "hello"},
        {"accented", "\u00C9t\u00E9", "\x83t\x8E"},
        {"no Mac Roman form", "\u65E5\u672C", "??"},
        {"outside the BMP", "a\U0001F600b", "a?b"},
        {"stray continuation", "a\x80z", "a?z"},
        {"truncated at the end", "ok\xC3", "ok?"},
        {"truncated before ASCII", "\xE2\x82x", "??x"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"invalid lead", "\xFF\xFE", "??"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToMacRoman(c.utf8), c.macRoman) << c.name;

    uint8_t byte = 0;
    // The call returns false yet still writes '?' into the out-parameter, the same replacement the
    // string conversion uses.
    EXPECT_FALSE(UnicodeToMacRoman(0x00A4, byte));
    EXPECT_EQ(byte, '?');
}

}  // namespace
