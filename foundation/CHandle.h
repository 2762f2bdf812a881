#pragma once

#include <cstddef>

#include "foundation/CMutex.h"
#include "foundation/CReference.h"

// A reference-counted, resizable memory block. Growth is zero-filled.
class CHandle : public CReference {
public:
    explicit CHandle(size_t size = 0);
    ~CHandle() override;

    void* GetMacPtr() const;
    size_t GetSize() const;
    // 0, or −1 when memory ran out (the block is then unchanged).
    int SetSize(size_t size);

    CMutex& GetLock() const { return fLock; }

private:
    mutable CMutex fLock;
    void* fBlock = nullptr;
    size_t fSize = 0;
};

// Appends bytes to the block; 0, or −1 when memory ran out or the block is null.
int AddHandle(CHandle* block, const void* bytes, size_t length);
