#pragma once

#include <cstddef>

#include "foundation/CMutex.h"
#include "foundation/CReference.h"

// A growable, lock-protected byte buffer that many classes derive from. New storage is
// always zero-filled.
class CArray : public CReference {
public:
    using Compare = int (*)(const void*, const void*);

    CArray();
    // `zero` is kept for callers' sake: storage is zero-filled either way.
    CArray(size_t size, bool zero);
    ~CArray() override;

    // Returns the buffer: unchanged for the same size, null for 0 or when memory ran out (the
    // old contents are then kept).
    void* Resize(size_t size, bool zero = true);
    // Returns the buffer after growing it by `length` and copying `bytes` to its end.
    void* Append(const void* bytes, size_t length);
    void Sort(size_t elementSize, Compare compare);

    void* GetArrayPtr() const;
    operator char*() const { return static_cast<char*>(GetArrayPtr()); }
    size_t GetArraySize() const;

    void Delete() { RefDel(); }

    CMutex& GetLock() const { return fLock; }

protected:
    mutable CMutex fLock;

private:
    void* ResizeLocked(size_t size);

    void* fBuffer = nullptr;
    size_t fSize = 0;
};

// Every sort in the program goes through the standard library's sort.
void sorter(void* items, size_t count, size_t size, CArray::Compare compare);
