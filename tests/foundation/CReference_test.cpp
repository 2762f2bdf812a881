/*
 * Checks an intrusive reference-count base. Objects start at count 1, and the last RefDel deletes
 * an object only when its allocation is listed in the heap registry. Allocations of these objects
 * go through that registry, which zero-fills them and counts each live block, so tests compare the
 * count before and after. Further tests cover deletion through a base at an offset, counting
 * shared across threads, TryRefAdd refusing a count at zero, the scoped CStReference, and a
 * pointer table keyed on whole pointer values.
 */
#include "foundation/CReference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/CPointerTable.h"

namespace {

class CCounted : public CReference {
public:
    explicit CCounted(int* destroyed = nullptr) : fDestroyed(destroyed) {}
    ~CCounted() override {
        if (fDestroyed)
            ++*fDestroyed;
    }
    // The constructor never sets this array, so the zero-fill test sees only what the allocation
    // wrote.
    int fPayload[8];

private:
    int* fDestroyed;
};

// Embeds a counted object inside an ordinary heap object, so the member is not a registered block
// of its own.
struct CHolder {
    CCounted member;
};

struct CFirstBase {
    virtual ~CFirstBase() = default;
    int fFirst = 0;
};

// The reference base is not at the start of the object.
class CSecondBase : public CFirstBase, public CCounted {
public:
    using CCounted::CCounted;
    double fExtra = 0;
};

TEST(CReference, HeapObjectIsDeletedByItsLastReference) {
    int destroyed = 0;
    auto* object = new CCounted(&destroyed);
    EXPECT_TRUE(object->IsOnHeap());
    // The count starts at 1 from construction, so the first RefAdd returns 2.
    EXPECT_EQ(object->RefAdd(), 2);
    EXPECT_EQ(object->RefDel(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->RefDel(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(CReference, ObjectsNotOnTheHeapAreOnlyCounted) {
    int destroyed = 0;
    CCounted onStack(&destroyed);
    auto holder = std::make_unique<CHolder>();  // ordinary heap, not through the registry
    struct Case {
        const char* name;
        CReference& object;
    } cases[] = {{"stack", onStack}, {"member", holder->member}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.object.IsOnHeap());
        // RefDel on an object that is not on the heap goes to 0 without deleting it, so destroyed
        // stays 0.
        EXPECT_EQ(c.object.RefDel(), 0);
        EXPECT_EQ(c.object.GetRefCount(), 0);
    }
    EXPECT_EQ(destroyed, 0);
}

TEST(CReference, HeapObjectWithTheBaseAtAnOffsetIsStillDeleted) {
    int destroyed = 0;
    CCounted* base = new CSecondBase(&destroyed);
    // dynamic_cast to void* gives the start of the whole object. That it differs from the base
    // pointer confirms the base is at an offset, and IsOnHeap still finds the allocation.
    EXPECT_NE(static_cast<void*>(base), dynamic_cast<void*>(base));
    EXPECT_TRUE(base->IsOnHeap());
    base->RefDel();
    EXPECT_EQ(destroyed, 1);
}

TEST(CReference, AllocationIsZeroFilledAndRegistered) {
    const size_t before = heap_registry::Count();
    auto* object = new CCounted;
    EXPECT_EQ(heap_registry::Count(), before + 1);
    for (int value : object->fPayload)
        EXPECT_EQ(value, 0);
    delete object;
    EXPECT_EQ(heap_registry::Count(), before);

    // An array is one registered block. Its elements are not block starts, so each one reports it
    // is not on the heap.
    auto* array = new CCounted[3];
    EXPECT_EQ(heap_registry::Count(), before + 1);
    EXPECT_FALSE(array[1].IsOnHeap());  // elements are not separately allocated
    delete[] array;
    EXPECT_EQ(heap_registry::Count(), before);
}

TEST(CReference, LastOfSeveralThreadsDeletesTheSharedObject) {
    const size_t registered = heap_registry::Count();
    std::atomic<int> destroyed{0};
    class CShared : public CReference {
    public:
        explicit CShared(std::atomic<int>& destroyed) : fDestroyed(destroyed) {}
        ~CShared() override { ++fDestroyed; }
        std::atomic<int>& fDestroyed;
    };
    auto* shared = new CShared(destroyed);
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        shared->RefAdd();  // each worker's own reference, taken for it before it starts
        workers.emplace_back([shared] {
            for (int n = 0; n < 1000; ++n) {
                shared->RefAdd();
                shared->RefDel();
            }
            shared->RefDel();
        });
    }
    shared->RefDel();  // the owner lets go while the workers may still run
    for (std::thread& worker : workers)
        worker.join();
    // Whichever thread drops the count to zero deletes the object: exactly one destruction, and
    // the registry count is restored.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(heap_registry::Count(), registered);
}

TEST(CReference, TryRefAddRefusesACountThatReachedZero) {
    CCounted object;
    // TryRefAdd succeeds on a live count, taking it from 1 to 2.
    EXPECT_TRUE(object.TryRefAdd());
    EXPECT_EQ(object.GetRefCount(), 2);
    object.RefDel();
    object.RefDel();
    // After two RefDel calls the stack object is at 0, and TryRefAdd refuses to bring it back.
    EXPECT_FALSE(object.TryRefAdd());
    EXPECT_EQ(object.GetRefCount(), 0);
}

TEST(CStReference, DropsTheReferenceItTookOver) {
    int destroyed = 0;
    auto* object = new CCounted(&destroyed);
    object->RefAdd();
    { CStReference hold(object); }
    EXPECT_EQ(object->GetRefCount(), 1);
    { CStReference hold(object); }
    EXPECT_EQ(destroyed, 1);
    CStReference nothing(nullptr);  // must not crash at scope end
}

TEST(CPointerTable, KeysOnTheWholePointer) {
    CPointerTable table;
    // Equal in their low 32 bits: a 4-byte key would confuse them.
    auto* low = reinterpret_cast<const void*>(uintptr_t(0x100001000));
    auto* high = reinterpret_cast<const void*>(uintptr_t(0x200001000));
    ASSERT_TRUE(table.Register(low, 16));
    EXPECT_TRUE(table.IsRegistered(low));
    EXPECT_FALSE(table.IsRegistered(high));
    // Unregistering an unknown pointer fails and leaves low registered.
    EXPECT_FALSE(table.Unregister(high));
    EXPECT_TRUE(table.Unregister(low));
    EXPECT_FALSE(table.IsRegistered(low));
}

}  // namespace
