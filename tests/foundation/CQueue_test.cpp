/*
 * Checks a thread-safe priority queue that copies each added item and hands items back from Get as
 * owned buffers. Lower priority values come out first, and equal ones come out in arrival order.
 * kNoPriority items go after all the others, and when the queue is full the most urgent item is
 * dropped. Closing rejects adds, discards queued items and releases blocked readers until Open.
 * The tests also cover lifetime through reference counts and the heap registry, and a mean length
 * that RunTask updates with weight 0.9.
 */
#include "foundation/CQueue.h"

#include "foundation/CClock.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Drains the queue, returning the first four bytes of each item as its tag.
std::vector<uint32_t> Drain(CQueue& queue) {
    std::vector<uint32_t> tags;
    int size = 0;
    // Get does not block here, and the loop ends when it returns an empty pointer.
    while (auto item = queue.Get(&size, false)) {
        uint32_t tag = 0;
        // memcpy reads the four bytes without assuming the buffer is aligned for uint32_t.
        std::memcpy(&tag, item.get(), sizeof tag);
        tags.push_back(tag);
    }
    return tags;
}

struct OrderCase {
    const char* name;
    int capacity;
    std::vector<std::pair<uint32_t, uint32_t>> adds;  // {tag, priority}
    std::vector<uint32_t> expected;
};

TEST(CQueue, TakesItemsInPriorityOrderAndDropsFromTheHeadWhenFull) {
    constexpr uint32_t kNone = CQueue::kNoPriority;
    // Worked case: priorities 4000, 1000, 3000 and 1000 give 2, 4, 3, 1, with the two 1000s in
    // arrival order. With capacity 2, adding tag 3 at priority 1 to priorities {9, 8} drops tag 3
    // itself, leaving 2 then 1.
    const OrderCase cases[] = {
        {"priorities, equal ones in arrival order",
         0,
         {{1, 4000}, {2, 1000}, {3, 3000}, {4, 1000}},
         {2, 4, 3, 1}},
        {"capacity 2 keeps the two least urgent", 2, {{5, 5}, {6, 6}, {7, 7}}, {6, 7}},
        {"capacity drops the most urgent even when it arrived last",
         2,
         {{1, 9}, {2, 8}, {3, 1}},
         {2, 1}},
        {"no priority goes behind everything",
         0,
         {{1, kNone}, {2, 500}, {3, kNone}, {4, 100}},
         {4, 2, 1, 3}},
        {"no priority queue is first in first out",
         0,
         {{1, kNone}, {2, kNone}, {3, kNone}},
         {1, 2, 3}},
        {"priority 0 goes first", 0, {{1, 10}, {2, 0}}, {2, 1}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        CQueue queue(c.capacity);
        // tag is a local of each iteration, which is fine because Add copies its bytes.
        for (auto [tag, priority] : c.adds)
            queue.Add(&tag, sizeof tag, priority);
        EXPECT_EQ(queue.Length(), int(c.expected.size()));
        EXPECT_EQ(Drain(queue), c.expected);
        EXPECT_EQ(queue.Length(), 0);
    }
}

TEST(CQueue, CopiesItemsSoTheProducerMayReuseItsBuffer) {
    CQueue queue;
    char buffer[] = "first";
    queue.Add(buffer, sizeof buffer);
    // The producer's buffer is overwritten after Add, yet "first" comes back, which shows Add took
    // a copy.
    std::strcpy(buffer, "other");
    int size = 0;
    auto item = queue.Get(&size, false);
    ASSERT_TRUE(item);
    EXPECT_EQ(size, int(sizeof buffer));
    EXPECT_STREQ(reinterpret_cast<char*>(item.get()), "first");
}

TEST(CQueue, RejectsMalformedItems) {
    CQueue queue;
    queue.Add(nullptr, 4);
    // Null data with a nonzero size, and a negative size, are both ignored.
    queue.Add("x", -1);
    EXPECT_EQ(queue.Length(), 0);
    queue.Add(nullptr, 0);  // an empty item is still an item
    int size = -1;
    EXPECT_TRUE(queue.Get(&size, false));
    EXPECT_EQ(size, 0);
}

TEST(CQueue, ClosedQueueAcceptsAndYieldsNothingUntilOpened) {
    CQueue queue;
    queue.Add("a", 1);
    queue.Close();
    EXPECT_TRUE(queue.IsClosed());
    // Close also discarded the already queued "a".
    EXPECT_EQ(queue.Length(), 0);
    queue.Add("b", 1);
    EXPECT_FALSE(queue.Get(nullptr, true));  // closed: returns at once even when asked to wait
    queue.Open();
    queue.Add("c", 1);
    // "b", added while the queue was closed, is gone after Open; only "c" comes out.
    auto item = queue.Get(nullptr, false);
    ASSERT_TRUE(item);
    EXPECT_EQ(item[0], 'c');
}

TEST(CQueue, WaitingGetIsReleasedByCloseFromAnotherThread) {
    CQueue queue;
    std::atomic<bool> returned{false};
    std::atomic<bool> gotItem{true};
    std::thread consumer([&] {
        gotItem = queue.Get(nullptr, true) != nullptr;
        returned = true;
    });
    // Close only once the consumer is really blocked, so the wake-up itself is what is tested.
    while (queue.GetWaiterCount() == 0)
        std::this_thread::yield();
    queue.Close();
    consumer.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(gotItem);
}

TEST(CQueue, WaitingGetReceivesAnItemAddedByAnotherThread) {
    CQueue queue;
    std::thread producer([&] {
        // Adds only once the main thread is blocked in Get, so the item goes to a waiting reader.
        while (queue.GetWaiterCount() == 0)
            std::this_thread::yield();
        uint32_t tag = 42;
        queue.Add(&tag, sizeof tag);
    });
    int size = 0;
    auto item = queue.Get(&size, true);
    producer.join();
    ASSERT_TRUE(item);
    EXPECT_EQ(size, 4);
}

TEST(CQueue, ClearEmptiesAnOpenQueue) {
    CQueue queue;
    queue.Add("a", 1, 3);
    queue.Add("b", 1, 1);
    queue.Clear();
    EXPECT_EQ(queue.Length(), 0);
    EXPECT_FALSE(queue.Get(nullptr, false));
}

TEST(CQueue, HeapQueueIsFreedByItsOwnersLastReference) {
    const size_t before = heap_registry::Count();
    auto* queue = new CQueue(4);
    EXPECT_TRUE(queue->IsOnHeap());
    EXPECT_EQ(queue->GetRefCount(), 1);  // the scheduler's listing is not counted
    // RefDel returning 0 frees the queue, and the registry count goes back to its value before.
    EXPECT_EQ(queue->RefDel(), 0);
    EXPECT_EQ(heap_registry::Count(), before);
}

}  // namespace

namespace {

// Ten items are queued, then each RunTask folds the length into the mean: 0.9*0 + 0.1*10 = 1.0,
// then 0.9*1.0 + 0.1*10 = 1.9.
TEST(CQueue, MeanLengthFollowsTheLengthWithWeight09) {
    CFakeClock clock;
    SetClock(&clock);
    CQueue queue;
    for (int i = 0; i < 10; ++i)
        queue.Add(&i, sizeof i);
    queue.RunTask();
    EXPECT_NEAR(queue.GetMeanLength(), 1.0, 1e-9);
    queue.RunTask();
    EXPECT_NEAR(queue.GetMeanLength(), 1.9, 1e-9);
    SetClock(nullptr);
}

}  // namespace
