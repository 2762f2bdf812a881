// The program's wrappers and the chat input's service over the module that
// ZORVI_SPELL_MODULE names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "SpellFixture.h"
#include "chat/spelling/CSpellService.h"
#include "chat/spelling/SpellCheck.h"

namespace {

using ServiceTest = SpellModuleTest;

// The chat input's walk: check the rest of the text after each word found.
std::vector<std::pair<std::size_t, std::size_t>> MisspeltRanges(const char* text) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t start = 0;
    std::size_t size = std::strlen(text);
    while (start < size) {
        std::size_t offset = 0;
        std::size_t length = 0;
        if (SpellCheckString(text + start, &offset, &length) != 0 || length == 0)
            break;
        ranges.emplace_back(start + offset, length);
        start += offset + length;
    }
    return ranges;
}

TEST_F(ServiceTest, WrappersWalkATextWordByWord) {
    ASSERT_EQ(InitSpellCheck(), 0);
    EXPECT_EQ(InitSpellCheck(), 0);
    auto ranges = MisspeltRanges("I recieve teh caf\x8E mail\xC9 wrold");
    // 0x8E is é ("café" is no American word) and 0xC9 an ellipsis.
    std::vector<std::pair<std::size_t, std::size_t>> expected = {{2, 7}, {10, 3}, {14, 4}, {25, 5}};
    EXPECT_EQ(ranges, expected);
    std::size_t offset = 1;
    std::size_t length = 1;
    EXPECT_EQ(SpellCheckString("", &offset, &length), 0);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(SpellCheckString(nullptr, &offset, &length), -1);
}

TEST_F(ServiceTest, ServiceGuessesAndIgnores) {
    CSpellService service;
    std::size_t offset = 0;
    std::size_t length = 0;
    ASSERT_EQ(service.Check("a korvanic word", &offset, &length), 0);
    EXPECT_EQ(offset, 2u);
    EXPECT_EQ(length, 8u);
    std::vector<std::string> guesses = service.Guesses("wrold");
    EXPECT_NE(std::find(guesses.begin(), guesses.end(), "world"), guesses.end());
    EXPECT_EQ(service.Ignore("korvanic"), 0);
    ASSERT_EQ(service.Check("a korvanic word", &offset, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(service.Check(std::string_view("a\0b", 3), &offset, &length), -1);
    EXPECT_TRUE(SpellGuesses("").empty());
    EXPECT_EQ(SpellIgnore(""), -1);
}

}  // namespace
