/*
 * Checks CStringList through its public calls: Add keeps its own copy and skips null, FindItem
 * applies its case flag, Sort orders without regard to case, and DeleteAll empties slots without
 * removing them. The Items helper reads the contents back through ForEach, so every check of order
 * or emptied slots goes through the same callback path.
 */
#include "foundation/CStringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Items(const CStringList& list) {
    std::vector<std::string> items;
    list.ForEach(
        [](const char* text, void* argument) {
            // The vector comes back through the untyped argument, and a null slot becomes "<null>"
            // because a std::string cannot be built from a null pointer.
            static_cast<std::vector<std::string>*>(argument)->push_back(text ? text : "<null>");
        },
        &items);
    return items;
}

TEST(CStringList, AddsCopiesAndIgnoresNull) {
    CStringList list;
    char text[] = "Alpha";
    list.Add(text);
    list.Add(nullptr);
    // Changing the caller's buffer after Add shows the list holds a separate copy of the text.
    text[0] = 'X';
    EXPECT_EQ(list.GetSize(), 1);
    EXPECT_STREQ(list.GetItem(0), "Alpha");
    EXPECT_EQ(list.GetItem(1), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
}

TEST(CStringList, FindItemHonoursTheCaseFlag) {
    CStringList list;
    for (const char* text : {"alpha", "Beta", "beta"})
        list.Add(text);
    // With flag 0, "BETA" finds index 1 ("Beta") and not 2, so a case-blind search returns the
    // first match; empty and null searches give -1.
    struct Case {
        int caseSensitive;
        const char* wanted;
        int expected;
    } cases[] = {
        {0, "BETA", 1},   {1, "BETA", -1},  {1, "beta", 2}, {0, "Alpha", 0},
        {1, "Alpha", -1}, {0, "gamma", -1}, {0, "", -1},    {0, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted ? c.wanted : "null");
        EXPECT_EQ(list.FindItem(c.caseSensitive, c.wanted), c.expected);
    }
}

TEST(CStringList, SortsIgnoringCase) {
    CStringList list;
    for (const char* text : {"delta", "Charlie", "alpha", "Bravo"})
        list.Add(text);
    list.Sort();
    EXPECT_EQ(Items(list), (std::vector<std::string>{"alpha", "Bravo", "Charlie", "delta"}));
}

TEST(CStringList, DeleteAllLeavesEmptySlots) {
    CStringList list;
    list.Add("one");
    list.Add("two");
    list.DeleteAll();
    // The count stays at 2 because DeleteAll nulls the entries instead of removing them.
    EXPECT_EQ(list.GetSize(), 2);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"<null>", "<null>"}));
    EXPECT_EQ(list.FindItem(0, "one"), -1);
    list.Add("three");
    list.Sort();  // emptied slots go last
    EXPECT_STREQ(list.GetItem(0), "three");
}

}  // namespace
