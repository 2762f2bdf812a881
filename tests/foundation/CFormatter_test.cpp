/*
 * Checks CFormatter, a printf-style text held in its own growable buffer, and the size-limited av
 * allocator. The buffer starts at 256 bytes, grows to exactly the formatted length plus one when a
 * text does not fit, and never shrinks afterwards.
 */
#include "foundation/CFormatter.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/AvAllocator.h"

namespace {

TEST(CFormatter, FormatsIntoItsBuffer) {
    CFormatter text("%s has %d items", "list", 3);
    EXPECT_STREQ(text.GetText(), "list has 3 items");
    // "list has 3 items" is 16 characters, well inside the 256-byte starting buffer.
    EXPECT_EQ(text.Length(), 16u);
    EXPECT_EQ(text.GetArraySize(), 256u);
}

TEST(CFormatter, GrowsWhenTheTextDoesNotFit) {
    const std::string longText(300, 'z');
    CFormatter text("[%s]", longText.c_str());
    EXPECT_EQ(text.GetText(), "[" + longText + "]");
    EXPECT_EQ(text.Length(), 302u);
    // 300 characters and two brackets give 302, so 303 bytes.
    EXPECT_EQ(text.GetArraySize(), 303u);  // grown to the reported length + 1
    // Format returns the length it wrote.
    EXPECT_EQ(text.Format("%d", 7), 1);
    EXPECT_STREQ(text.GetText(), "7");
    EXPECT_EQ(text.GetArraySize(), 303u);  // the buffer stays as large as it got
}

TEST(CFormatter, StartsFromAtLeastOneByte) {
    CFormatter text;
    EXPECT_STREQ(text.GetText(), "");
    EXPECT_EQ(text.Format("%s-%s", "ab", "cd"), 5);
    EXPECT_STREQ(text.GetText(), "ab-cd");
    EXPECT_EQ(text.Format("%s", ""), 0);
    EXPECT_STREQ(text.GetText(), "");
}

TEST(CFormatter, HoldsALengthPrefixedText) {
    Str255 name;
    ctopstr(name, "Nick");
    // A Str255 holds its length in front; ctopstr builds one from a C string, and a null pointer
    // gives empty text.
    CFormatter text(name);
    EXPECT_STREQ(text.GetText(), "Nick");
    EXPECT_EQ(text.Length(), 4u);
    CFormatter empty(static_cast<ConstStringPtr>(nullptr));
    EXPECT_STREQ(empty.GetText(), "");
}

TEST(AvAllocator, RefusesBlocksAboveTheLimit) {
    void* block = zorvi_av_malloc(kAvAllocationLimit);
    EXPECT_NE(block, nullptr);
    // The limit itself is allowed and one byte more is refused; the failed realloc keeps the old
    // block, which is then shrunk and freed.
    EXPECT_EQ(zorvi_av_malloc(kAvAllocationLimit + 1), nullptr);
    EXPECT_EQ(zorvi_av_realloc(block, kAvAllocationLimit + 1), nullptr);  // block survives
    block = zorvi_av_realloc(block, 16);
    EXPECT_NE(block, nullptr);
    zorvi_av_free(block);
    zorvi_av_free(nullptr);
    EXPECT_EQ(kAvAllocationLimit, 1228800u);
}

}  // namespace
