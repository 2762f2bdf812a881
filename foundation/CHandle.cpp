/*
 * Holds a malloc'd block and resizes it by copying into a zero-filled allocation; AddHandle
 * combines SetSize with a copy to append bytes.
 */
#include "foundation/CHandle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CHandle::CHandle(size_t size) {
    SetSize(size);
}

CHandle::~CHandle() {
    std::free(fBlock);
}

void* CHandle::GetMacPtr() const {
    CStMutex lock(fLock);
    return fBlock;
}

size_t CHandle::GetSize() const {
    CStMutex lock(fLock);
    return fSize;
}

int CHandle::SetSize(size_t size) {
    CStMutex lock(fLock);
    if (size == fSize)
        return 0;
    if (size == 0) {
        std::free(fBlock);
        fBlock = nullptr;
        fSize = 0;
        return 0;
    }
    void* block = std::calloc(1, size);
    if (!block)
        return -1;
    // Only min(size, fSize) bytes carry over, so shrinking truncates and growing leaves zeros.
    if (fBlock)
        std::memcpy(block, fBlock, std::min(size, fSize));
    std::free(fBlock);
    fBlock = block;
    fSize = size;
    return 0;
}

int AddHandle(CHandle* block, const void* bytes, size_t length) {
    if (!block)
        return -1;
    // The lock is held across reading the size, resizing and copying, so another appender cannot
    // claim the same offset; being recursive, it lets the nested calls lock again.
    CStMutex lock(block->GetLock());
    const size_t oldSize = block->GetSize();
    if (block->SetSize(oldSize + length) != 0)
        return -1;
    if (bytes && length > 0)
        std::memcpy(static_cast<char*>(block->GetMacPtr()) + oldSize, bytes, length);
    return 0;
}
