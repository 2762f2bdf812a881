#pragma once

#include <utility>

#include "foundation/CReference.h"

// Holds one reference to a CReference object and drops it when the holder goes, is reset or
// is assigned another. Move-only: a reference has one owner at a time.
//
//   auto codec = CRefHolder<CAudioCodec>::Adopt(new CAudioCodecG711(...));  // the creator's
//   auto sink = CRefHolder<CAudioSinkSlot>::Share(slot);                      // one of its own
//
// The object's type must be complete wherever a holder of it is destroyed or reassigned.
template <class T>
class CRefHolder {
public:
    CRefHolder() = default;
    ~CRefHolder() { Reset(); }

    // Takes over a reference the caller already holds (a new object's first one).
    static CRefHolder Adopt(T* object) { return CRefHolder(object); }
    // Adds a reference of the holder's own; the caller keeps its.
    static CRefHolder Share(T* object) {
        if (object)
            object->RefAdd();
        return CRefHolder(object);
    }

    CRefHolder(CRefHolder&& other) noexcept : fObject(std::exchange(other.fObject, nullptr)) {}
    CRefHolder& operator=(CRefHolder&& other) noexcept {
        if (this != &other)
            Drop(std::exchange(fObject, std::exchange(other.fObject, nullptr)));
        return *this;
    }
    CRefHolder(const CRefHolder&) = delete;
    CRefHolder& operator=(const CRefHolder&) = delete;

    // Drops the reference held, if any. The holder is empty before the object may go, so a
    // destructor that reaches back through it finds nothing.
    void Reset() { Drop(std::exchange(fObject, nullptr)); }
    // Hands the reference to the caller (a worker thread's start, say) without dropping it.
    [[nodiscard]] T* Release() { return std::exchange(fObject, nullptr); }

    T* Get() const { return fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }
    explicit operator bool() const { return fObject != nullptr; }

private:
    explicit CRefHolder(T* object) : fObject(object) {}
    static void Drop(T* object) {
        if (object)
            object->RefDel();
    }

    T* fObject = nullptr;
};
