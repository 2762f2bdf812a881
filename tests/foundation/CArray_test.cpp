/*
 * Checks the byte containers in foundation: CArray resizing, appending, sorting and heap release;
 * CRangeList indexing; CHandle sizing with AddHandle; and the sorter function. Growth is expected
 * to keep the old bytes and zero the new ones, and a size of zero must leave a null pointer. Calls
 * with degenerate input, such as a zero element size, a null base or a null compare, pass as long
 * as they return without changing anything.
 */
#include "foundation/CArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/CHandle.h"
#include "foundation/CRangeList.h"

namespace {

// Checks the half-open byte range [from, to).
bool AllZero(const void* bytes, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        if (static_cast<const unsigned char*>(bytes)[i] != 0)
            return false;
    }
    return true;
}

TEST(CArray, ResizeKeepsContentsAndZeroFillsGrowth) {
    CArray array(4, false);
    EXPECT_TRUE(AllZero(array.GetArrayPtr(), 0, 4));
    std::memcpy(array.GetArrayPtr(), "abcd", 4);

    void* same = array.GetArrayPtr();
    // Resizing to the current size returns the buffer it already has.
    EXPECT_EQ(array.Resize(4), same);  // same size: the very same buffer
    EXPECT_EQ(std::memcmp(array.GetArrayPtr(), "abcd", 4), 0);

    ASSERT_TRUE(array.Resize(10, false));
    EXPECT_EQ(std::memcmp(array.GetArrayPtr(), "abcd", 4), 0);
    // Growth from 4 to 10 keeps "abcd" and zeroes bytes 4 to 9.
    EXPECT_TRUE(AllZero(array.GetArrayPtr(), 4, 10));

    ASSERT_TRUE(array.Resize(2));
    EXPECT_EQ(array.GetArraySize(), 2u);
    EXPECT_EQ(std::memcmp(array.GetArrayPtr(), "ab", 2), 0);

    // Size zero releases the buffer: Resize returns null and the size reads 0.
    EXPECT_EQ(array.Resize(0), nullptr);
    EXPECT_EQ(array.GetArrayPtr(), nullptr);
    EXPECT_EQ(array.GetArraySize(), 0u);
}

TEST(CArray, AppendGrowsFromEmpty) {
    CArray array;
    EXPECT_EQ(array.GetArraySize(), 0u);
    array.Append("ab", 2);
    array.Append("cde", 3);
    array.Append(nullptr, 0);
    ASSERT_EQ(array.GetArraySize(), 5u);
    // The cast goes through the array's conversion to its buffer; the empty Append added nothing.
    EXPECT_EQ(std::memcmp(static_cast<char*>(array), "abcde", 5), 0);
}

// Returns negative, zero or positive as a is less than, equal to or greater than b.
int CompareInts(const void* a, const void* b) {
    return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

TEST(CArray, SortsItsElements) {
    CArray array;
    for (int value : {5, 3, 9, 1})
        array.Append(&value, sizeof value);
    array.Sort(sizeof(int), CompareInts);
    const int* values = static_cast<const int*>(array.GetArrayPtr());
    EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{1, 3, 5, 9}));
    array.Sort(0, CompareInts);  // no element size: nothing to do
}

TEST(CArray, HeapArrayIsReleasedByDelete) {
    // The registry count must return to its value from before new once Delete is called.
    const size_t registered = heap_registry::Count();
    auto* array = new CArray(16, true);
    array->Delete();
    EXPECT_EQ(heap_registry::Count(), registered);
}

TEST(CRangeList, KeepsRangesInOrderAndRefusesIndexesOutside) {
    CRangeList list;
    list.Add(1, 5);
    list.Add(10, 12);
    EXPECT_EQ(list.GetSize(), 2);
    range_t range{};
    // On success GetRange returns 0 and fills range; any index outside [0, size) returns -1, and
    // after Clear even 0 is outside.
    ASSERT_EQ(list.GetRange(1, range), 0);
    EXPECT_EQ(range.start, 10u);
    EXPECT_EQ(range.end, 12u);
    for (int outside : {-1, 2, 1000})
        EXPECT_EQ(list.GetRange(outside, range), -1) << outside;
    list.Clear();
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list.GetRange(0, range), -1);
}

TEST(CHandle, ResizesAndAppends) {
    CHandle handle(3);
    EXPECT_EQ(handle.GetSize(), 3u);
    EXPECT_TRUE(AllZero(handle.GetMacPtr(), 0, 3));
    std::memcpy(handle.GetMacPtr(), "xyz", 3);
    // AddHandle returns 0 and appends after the existing bytes; with a null handle it returns -1.
    ASSERT_EQ(AddHandle(&handle, "12", 2), 0);
    EXPECT_EQ(handle.GetSize(), 5u);
    EXPECT_EQ(std::memcmp(handle.GetMacPtr(), "xyz12", 5), 0);
    ASSERT_EQ(handle.SetSize(1), 0);
    EXPECT_EQ(*static_cast<char*>(handle.GetMacPtr()), 'x');
    ASSERT_EQ(handle.SetSize(0), 0);
    EXPECT_EQ(handle.GetMacPtr(), nullptr);
    EXPECT_EQ(AddHandle(nullptr, "a", 1), -1);
}

TEST(Sorter, SortsWithTheGivenCompareAndIgnoresDegenerateInput) {
    int values[] = {4, -2, 7, 0};
    sorter(values, 4, sizeof(int), CompareInts);
    EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{-2, 0, 4, 7}));
    sorter(nullptr, 4, sizeof(int), CompareInts);
    sorter(values, 4, sizeof(int), nullptr);
}

}  // namespace
