#pragma once

#include <atomic>
#include <cstddef>

// Base of every object shared between threads. The creator holds the first reference; the
// last RefDel deletes the object, but only when it was allocated with this class's operator
// new (it is then in the heap registry). Members and stack objects are only counted.
//
// Allocation is class-level, not global, so Qt and FFmpeg allocations stay off the registry
// lock. Memory from these operators is zero-filled, which some subclasses rely on.
class CReference {
public:
    CReference();
    virtual ~CReference();
    CReference(const CReference&) = delete;
    CReference& operator=(const CReference&) = delete;

    // Both return the count after the change; RefDel returns 0 when it deleted the object.
    int RefAdd();
    int RefDel();
    // Adds a reference unless the count already reached 0 (the object is being destroyed).
    bool TryRefAdd();
    bool IsOnHeap() const;
    int GetRefCount() const { return fCount.load(); }

    static void* operator new(std::size_t size) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;
    // Placement forms stay available (a class-level operator new hides the global ones).
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

private:
    std::atomic<int> fCount{1};
};

// Takes over one reference the caller already holds and drops it at the end of the scope.
class CStReference {
public:
    explicit CStReference(CReference* reference) : fReference(reference) {}
    ~CStReference() {
        if (fReference)
            fReference->RefDel();
    }
    CStReference(const CStReference&) = delete;
    CStReference& operator=(const CStReference&) = delete;

private:
    CReference* fReference;
};

// The heap registry behind CReference's operators, keyed by the whole pointer value.
namespace heap_registry {
void* Allocate(std::size_t size) noexcept;  // zero-filled and registered; null on failure
void Release(void* block) noexcept;         // unregisters and frees; null is ignored
bool IsRegistered(const void* block) noexcept;
std::size_t Count() noexcept;  // live registered blocks (for leak checks in tests)
}  // namespace heap_registry
