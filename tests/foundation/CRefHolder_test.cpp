/*
 * Checks a holder of intrusively counted objects. Adopt takes over a reference the caller already
 * has, Share adds one of its own, and the holder drops its reference on reset, reassignment or
 * destruction. Moves carry the single reference without changing the count, and self-move keeps
 * it. Release hands the reference back without dropping it. Objects not on the heap are counted
 * but never deleted. CCounted reports its destruction through a counter, and CLooksBack checks
 * from its destructor that the holder was already empty.
 */
#include "foundation/CRefHolder.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class CCounted : public CReference {
public:
    explicit CCounted(int* destroyed) : fDestroyed(destroyed) {}
    // Bumps the caller's counter, so a test sees exactly when deletion happens.
    ~CCounted() override { ++*fDestroyed; }

private:
    int* fDestroyed;
};

// A heap object whose destructor looks back at the holder that drops it.
class CLooksBack : public CReference {
public:
    explicit CLooksBack(CRefHolder<CLooksBack>* holder, bool* sawEmpty)
        : fHolder(holder), fSawEmpty(sawEmpty) {}
    // Reads the holder during destruction; true means the holder had cleared its pointer before
    // dropping the reference.
    ~CLooksBack() override { *fSawEmpty = !*fHolder; }

private:
    CRefHolder<CLooksBack>* fHolder;
    bool* fSawEmpty;
};

TEST(CRefHolder, AdoptTakesTheCreatorsReferenceAndDropsItAtTheEnd) {
    int destroyed = 0;
    auto* object = new CCounted(&destroyed);
    {
        auto holder = CRefHolder<CCounted>::Adopt(object);
        EXPECT_EQ(holder.Get(), object);
        // The count stays at 1: Adopt takes the creator's reference instead of adding one.
        EXPECT_EQ(object->GetRefCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(CRefHolder, ShareAddsItsOwnReferenceAndLeavesTheCallersAlone) {
    int destroyed = 0;
    auto* object = new CCounted(&destroyed);
    {
        auto holder = CRefHolder<CCounted>::Share(object);
        // The count is 2: the creator's reference plus the holder's own.
        EXPECT_EQ(object->GetRefCount(), 2);
    }
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(destroyed, 0);
    // The caller's own reference still has to be dropped by hand.
    object->RefDel();
    EXPECT_EQ(destroyed, 1);
}

TEST(CRefHolder, EmptyHoldersAndNullAreHarmless) {
    CRefHolder<CCounted> empty;
    EXPECT_FALSE(empty);
    // Reset on an empty holder does nothing.
    empty.Reset();
    auto shared = CRefHolder<CCounted>::Share(nullptr);
    auto adopted = CRefHolder<CCounted>::Adopt(nullptr);
    EXPECT_EQ(shared.Get(), nullptr);
    EXPECT_EQ(adopted.Release(), nullptr);
}

TEST(CRefHolder, MoveCarriesTheOneReference) {
    int destroyed = 0;
    auto* object = new CCounted(&destroyed);
    auto first = CRefHolder<CCounted>::Adopt(object);
    CRefHolder<CCounted> second(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from holder is empty
    EXPECT_EQ(second.Get(), object);
    // A move copies no reference, so the count is still the single adopted one.
    EXPECT_EQ(object->GetRefCount(), 1);

    CRefHolder<CCounted> third;
    third = std::move(second);
    EXPECT_FALSE(second);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(destroyed, 0);
    third.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(CRefHolder, AssigningAnotherDropsTheOldObjectOnly) {
    int firstGone = 0;
    int secondGone = 0;
    auto holder = CRefHolder<CCounted>::Adopt(new CCounted(&firstGone));
    auto* second = new CCounted(&secondGone);
    holder = CRefHolder<CCounted>::Adopt(second);
    // Assigning a new holder drops only the first object's reference, which was its last.
    EXPECT_EQ(firstGone, 1);
    EXPECT_EQ(secondGone, 0);
    EXPECT_EQ(second->GetRefCount(), 1);

    // Two holders of the same object each hold a reference of their own.
    auto other = CRefHolder<CCounted>::Share(second);
    // Share raised second to 2. The move-assignment drops holder's old reference and keeps
    // other's, which leaves 1.
    holder = std::move(other);
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(secondGone, 0);
}

TEST(CRefHolder, SelfMoveAssignmentKeepsTheReference) {
    int destroyed = 0;
    auto* object = new CCounted(&destroyed);
    auto holder = CRefHolder<CCounted>::Adopt(object);
    auto& alias = holder;  // through a reference, as a swap or container shuffle would
    // Self-move must not drop the only reference, so the holder keeps object at count 1.
    holder = std::move(alias);
    EXPECT_EQ(holder.Get(), object);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(CRefHolder, ReleaseHandsTheReferenceOverWithoutDroppingIt) {
    int destroyed = 0;
    auto holder = CRefHolder<CCounted>::Adopt(new CCounted(&destroyed));
    CCounted* object = holder.Release();
    EXPECT_FALSE(holder);
    // Reset after Release finds the holder empty and leaves the object alone.
    holder.Reset();
    EXPECT_EQ(destroyed, 0);
    auto taker = CRefHolder<CCounted>::Adopt(object);  // as a worker's entry takes it over
    taker.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(CRefHolder, ObjectsNotOnTheHeapAreOnlyCounted) {
    int destroyed = 0;
    {
        CCounted onStack(&destroyed);
        {
            // Share on a stack object raises its count to 2, and dropping back to 1 never deletes
            // it. Only the end of its scope destroys it.
            auto holder = CRefHolder<CCounted>::Share(&onStack);
            EXPECT_EQ(onStack.GetRefCount(), 2);
        }
        EXPECT_EQ(onStack.GetRefCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(CRefHolder, TheHolderIsEmptyBeforeItsObjectGoes) {
    CRefHolder<CLooksBack> holder;
    bool sawEmpty = false;
    holder = CRefHolder<CLooksBack>::Adopt(new CLooksBack(&holder, &sawEmpty));
    // sawEmpty is true, which shows Reset cleared the holder before the object's destructor ran.
    holder.Reset();
    EXPECT_TRUE(sawEmpty);

    sawEmpty = false;
    holder = CRefHolder<CLooksBack>::Adopt(new CLooksBack(&holder, &sawEmpty));
    holder = CRefHolder<CLooksBack>();  // replaced: the old object sees the holder moved on
    EXPECT_TRUE(sawEmpty);
}

}  // namespace
