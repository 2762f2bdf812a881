/*
 * Checks a recursive mutex that records its owning thread and its lock depth. It refuses Unlock
 * and Wait with EPERM from any thread that does not hold it. While waiting on a condition it gives
 * up every level and then restores the same depth. It also checks that a condition signal wakes
 * every waiter and is not kept when nobody waits, and that pthread_create_detached runs its
 * function. Tests that cross threads use join, or a flag read under the mutex, so no result
 * depends on timing.
 */
#include "foundation/CMutex.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/CCond.h"

namespace {

TEST(CMutex, CountsDepthAndOwner) {
    CMutex mutex;
    EXPECT_FALSE(mutex.IsOwnedByCaller());
    mutex.Lock();
    mutex.Lock();
    EXPECT_EQ(mutex.GetDepth(), 2);
    EXPECT_TRUE(mutex.IsOwnedByCaller());
    bool ownedElsewhere = true;
    // The question is asked from another thread. Ownership belongs to the thread that locked, so
    // the answer there is false even at depth 2.
    std::thread([&] { ownedElsewhere = mutex.IsOwnedByCaller(); }).join();
    EXPECT_FALSE(ownedElsewhere);
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_EQ(mutex.GetDepth(), 0);
    EXPECT_FALSE(mutex.IsOwnedByCaller());
}

TEST(CMutex, RefusesUnlockAndWaitFromAThreadThatDoesNotHoldIt) {
    CMutex mutex;
    CCond cond;
    EXPECT_EQ(mutex.Unlock(), EPERM);
    // The caller holds nothing, so Wait returns EPERM at once instead of blocking.
    EXPECT_EQ(mutex.Wait(cond, 0), EPERM);
    mutex.Lock();
    int otherUnlock = 0;
    std::thread([&] { otherUnlock = mutex.Unlock(); }).join();
    EXPECT_EQ(otherUnlock, EPERM);
    // The refused unlock from the other thread left the depth untouched.
    EXPECT_EQ(mutex.GetDepth(), 1);
    mutex.Unlock();
}

TEST(CMutex, WaitGivesUpEveryLevelAndRestoresThem) {
    CMutex mutex;
    CCond cond;
    std::atomic<bool> otherRan{false};
    int otherDepth = 0;
    bool otherOwned = false;

    // Three nested scoped locks give depth 3. The wait below must release all three, or the other
    // thread's CStMutex would block forever.
    CStMutex one(mutex);
    CStMutex two(mutex);
    CStMutex three(mutex);
    // The other thread can only get the lock while this one waits, so no timing is involved.
    std::thread other([&] {
        CStMutex lock(mutex);
        otherDepth = mutex.GetDepth();
        otherOwned = mutex.IsOwnedByCaller();
        otherRan = true;
        cond.Signal();
    });
    // The loop covers wakeups that come before the flag is set. otherRan is read only after Wait
    // has relocked the mutex.
    while (!otherRan)
        EXPECT_EQ(cond.Wait(mutex, 0), 0);
    other.join();

    // Depth 1 shows the other thread took a fresh lock and did not inherit this thread's three
    // levels.
    EXPECT_EQ(otherDepth, 1);
    EXPECT_TRUE(otherOwned);
    EXPECT_EQ(mutex.GetDepth(), 3);
    EXPECT_TRUE(mutex.IsOwnedByCaller());
}

TEST(CMutex, TimedWaitRunsOutAndKeepsTheDepth) {
    CMutex mutex;
    CCond cond;
    CStMutex one(mutex);
    CStMutex two(mutex);
    // Nobody signals, so a timeout of 1 must end in ETIMEDOUT. The depth of 2 held before the wait
    // is back afterwards.
    EXPECT_EQ(mutex.Wait(cond, 1), ETIMEDOUT);
    EXPECT_EQ(mutex.GetDepth(), 2);
    EXPECT_TRUE(mutex.IsOwnedByCaller());
}

TEST(CCond, SignalWithoutWaiterIsNotRemembered) {
    CMutex mutex;
    CCond cond;
    // A signal with no waiter succeeds but leaves nothing behind, so the timed wait below still
    // runs out.
    EXPECT_EQ(cond.Signal(), 0);
    CStMutex lock(mutex);
    EXPECT_EQ(cond.Wait(mutex, 1), ETIMEDOUT);
}

TEST(CCond, SignalWakesEveryWaiter) {
    CMutex mutex;
    CCond cond;
    bool go = false;
    int waiting = 0;
    std::atomic<int> woken{0};
    auto waiter = [&] {
        CStMutex lock(mutex);
        ++waiting;
        cond.Signal();  // tells the main thread one more is waiting
        while (!go)
            cond.Wait(mutex, 0);
        ++woken;
    };
    std::thread a(waiter), b(waiter), c(waiter);
    {
        CStMutex lock(mutex);
        // Waits until all three have counted themselves in under the mutex, so the single Signal
        // below cannot reach fewer than three waiters.
        while (waiting < 3)
            cond.Wait(mutex, 0);
        go = true;
        cond.Signal();  // a single broadcast must release all three
    }
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(woken, 3);
}

void* SetFlag(void* argument) {
    static_cast<std::atomic<bool>*>(argument)->store(true);
    return nullptr;
}

TEST(Threads, CreateDetachedRunsTheFunction) {
    std::atomic<bool> ran{false};
    pthread_t thread{};
    ASSERT_EQ(pthread_create_detached(&thread, SetFlag, &ran), 0);
    // Expects the call to fill in the handle, so it differs from the zero-initialised value.
    EXPECT_NE(thread, pthread_t{});
    // A detached thread cannot be joined, so the test spins until the thread sets the flag.
    while (!ran)
        std::this_thread::yield();
}

}  // namespace
