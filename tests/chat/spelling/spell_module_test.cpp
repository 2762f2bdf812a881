// The spelling module as the program speaks to it: Mac Roman in, byte offsets out.
#include <gtest/gtest.h>

#include <algorithm>

#include "SpellFixture.h"

namespace {

// One expectation for Check. Offset and length count bytes of the Mac Roman text, and a length of
// 0 means nothing is misspelt.
struct CheckCase {
    const char* what;
    std::string text;  // Mac Roman
    std::size_t offset;
    std::size_t length;
};

// Offset and length start at 99, so a case passes only if Check writes them. For example, in "\xA9
// \xD0 \xC9 recieve" each symbol and each space is one byte, which puts "recieve" at byte 6.
TEST_F(SpellModuleTest, FindsTheFirstMisspeltWordAtItsByteOffset) {
    const CheckCase cases[] = {
        {"correct sentence", "This sentence is spelled correctly, isn't it? Don\xD5t worry.", 0, 0},
        {"empty", "", 0, 0},
        {"plain", "I recieve mail", 2, 7},
        {"first of two", "teh cat and teh dog", 0, 3},
        // Mac Roman bytes that are several UTF-8 bytes each still count one.
        {"an accented word", "a caf\x8E", 2, 4},  // no American word
        {"after symbols", "\xA9 \xD0 \xC9 recieve", 6, 7},
        {"after curly quotes", "\xD2hello\xD3 \xD2wrold\xD3", 9, 5},
        {"after bullets", "\xA5 \xA5 \xA5 wrold", 6, 5},
        {"quotes are not part of the word", "'helo'", 1, 4},
        {"numbers are not words", "room 101b at 10h30 OK", 0, 0},
    };
    for (const CheckCase& c : cases) {
        std::size_t offset = 99;
        std::size_t length = 99;
        ASSERT_EQ(fModule.Check(c.text, &offset, &length), 0) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        // Offset is compared only when a word was found, because a length of 0 leaves no position
        // worth checking.
        if (c.length != 0) {
            EXPECT_EQ(offset, c.offset) << c.what;
        }
    }
}

// The string is built with an explicit size of 8 so that the NUL byte is kept. Text that contains
// a NUL and a null offset pointer must both return -1.
TEST_F(SpellModuleTest, RefusesTextItCannotPass) {
    std::size_t offset = 0;
    std::size_t length = 0;
    EXPECT_EQ(fModule.Check(std::string("ok\0wrold", 8), &offset, &length), -1);
    EXPECT_EQ(fModule.Check("ok", nullptr, &length), -1);
}

TEST_F(SpellModuleTest, GuessesContainTheRightWord) {
    std::vector<std::string> guesses = fModule.Guesses("recieve");
    EXPECT_NE(std::find(guesses.begin(), guesses.end(), "receive"), guesses.end());
    EXPECT_TRUE(fModule.Guesses("").empty());
    // A guess with an accent comes back in Mac Roman.
    guesses = fModule.Guesses("naive");
    // 0xC3 leads the UTF-8 form of accented Latin letters, so finding it in a guess would mean the
    // guess came back unconverted.
    for (const std::string& guess : guesses)
        EXPECT_EQ(guess.find('\xC3'), std::string::npos) << guess;
}

// Before Ignore, only the first of the two occurrences is reported, at byte 4 with length 6. After
// Ignore neither is reported, so one call covers every later occurrence. An empty word cannot be
// ignored.
TEST_F(SpellModuleTest, IgnoredWordsAreNoLongerReported) {
    std::size_t offset = 0;
    std::size_t length = 0;
    ASSERT_EQ(fModule.Check("say zorvix twice: zorvix", &offset, &length), 0);
    EXPECT_EQ(offset, 4u);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(fModule.Ignore("zorvix"), 0);
    ASSERT_EQ(fModule.Check("say zorvix twice: zorvix", &offset, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(fModule.Ignore(""), -1);
}

}  // namespace
