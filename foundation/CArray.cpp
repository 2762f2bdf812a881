/*
 * Keeps one malloc'd byte block and its size behind the recursive lock fLock. Each public method
 * takes that lock, and every size change goes through ResizeLocked, which replaces the block with
 * a zero-filled copy.
 */
#include "foundation/CArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CArray::CArray() = default;

CArray::CArray(size_t size, bool zero) {
    ResizeLocked(size);
}

CArray::~CArray() {
    std::free(fBuffer);
}

// Shrinking keeps the leading bytes and growing zero-fills the tail: 8 bytes resized to 4 keep the
// first 4, and resized to 12 gain 4 zero bytes.
void* CArray::ResizeLocked(size_t size) {
    if (size == fSize)
        return fBuffer;
    if (size == 0) {
        std::free(fBuffer);
        fBuffer = nullptr;
        fSize = 0;
        return nullptr;
    }
    void* storage = std::calloc(1, size);
    if (!storage)
        return nullptr;
    if (fBuffer)
        std::memcpy(storage, fBuffer, std::min(size, fSize));
    std::free(fBuffer);
    fBuffer = storage;
    fSize = size;
    return fBuffer;
}

void* CArray::Resize(size_t size, bool zero) {
    CStMutex lock(fLock);
    return ResizeLocked(size);
}

// With null bytes, the new tail stays zero.
void* CArray::Append(const void* bytes, size_t length) {
    CStMutex lock(fLock);
    if (length == 0)
        return fBuffer;
    const size_t oldSize = fSize;
    if (!ResizeLocked(oldSize + length))
        return nullptr;
    if (bytes)
        std::memcpy(static_cast<char*>(fBuffer) + oldSize, bytes, length);
    return fBuffer;
}

void CArray::Sort(size_t elementSize, Compare compare) {
    CStMutex lock(fLock);
    if (elementSize == 0)
        return;
    // A trailing partial element is left in place: 10 bytes of 4-byte elements sort 2 elements and
    // leave the last 2 bytes untouched.
    const size_t count = fSize / elementSize;
    if (count > 1)
        sorter(fBuffer, count, elementSize, compare);
}

void* CArray::GetArrayPtr() const {
    CStMutex lock(fLock);
    return fBuffer;
}

size_t CArray::GetArraySize() const {
    CStMutex lock(fLock);
    return fSize;
}

void sorter(void* items, size_t count, size_t size, CArray::Compare compare) {
    if (!items || count < 2 || size == 0 || !compare)
        return;
    std::qsort(items, count, size, compare);
}
