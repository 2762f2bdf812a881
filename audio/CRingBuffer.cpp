/*
 * Keeps bytes in a fixed vector with a read and a write index under one mutex. Write and Read each
 * copy up to the end of storage and then wrap to 0, and equal indexes mean empty. Write and Close
 * signal the condition that a blocking Read waits on.
 */
#include "audio/CRingBuffer.h"

#include <algorithm>
#include <cstring>

#include "foundation/CRefHolder.h"

CRingBuffer::~CRingBuffer() {
    Close();
}

int CRingBuffer::Open(int size, bool blocking) {
    // Close runs first, so an Open with a bad size still leaves the buffer closed with its old
    // content gone.
    Close();
    if (size < 1)
        return -1;
    CStMutex guard(fLock);
    fBlocking = blocking;
    fStorage.assign(size_t(size), 0);
    fReadPos = 0;
    fWritePos = 0;
    fOpen = true;
    return 0;
}

void CRingBuffer::Close() {
    CStMutex guard(fLock);
    if (!fOpen)
        return;
    // Swapping with an empty vector hands the storage's memory back, which clear would keep.
    std::vector<uint8_t>().swap(fStorage);
    fReadPos = 0;
    fWritePos = 0;
    fOpen = false;
    // Wakes a reader waiting in Read, which then sees the buffer closed and returns -1.
    fCond.Signal();
}

int CRingBuffer::Write(const void* data, int bytes) {
    CStMutex guard(fLock);
    if (!fOpen) {
        fCond.Signal();
        return -1;
    }
    const int size = int(fStorage.size());
    const auto* source = static_cast<const uint8_t*>(data);
    int remaining = std::max(bytes, 0);
    while (remaining > 0) {
        // Each pass copies up to the end of storage. With size 8, read 2, write 6 and 5 bytes to
        // write: 2 bytes go to 6..7 and write wraps to 0. The next 3 bytes cover the read index 2,
        // which moves to 3, equal to the new write index.
        const int chunk = std::min(remaining, size - fWritePos);
        // A chunk that reaches unread data discards it up to the chunk's end.
        if (fReadPos > fWritePos && fReadPos < fWritePos + chunk)
            fReadPos = (fWritePos + chunk == size) ? 0 : fWritePos + chunk;
        std::memcpy(fStorage.data() + fWritePos, source, size_t(chunk));
        fWritePos += chunk;
        if (fWritePos == size)
            fWritePos = 0;
        source += chunk;
        remaining -= chunk;
    }
    fCond.Signal();
    return std::max(bytes, 0);
}

int CRingBuffer::Read(void* data, int bytes) {
    if (bytes <= 0)
        return 0;
    const auto keepAlive = CRefHolder<CRingBuffer>::Share(this);
    CStMutex guard(fLock);
    auto* target = static_cast<uint8_t*>(data);
    int copied = 0;
    while (copied < bytes) {
        if (!fOpen)
            return -1;
        // Empty. A blocking reader waits and then checks open again before anything else, so a
        // Close during the wait returns -1 even when some bytes were already copied.
        if (fReadPos == fWritePos) {
            if (!fBlocking)
                break;
            fLock.Wait(fCond, 0);
            continue;
        }
        // Unread bytes run to the write index, or to the end of storage when they wrap.
        const int end = fWritePos > fReadPos ? fWritePos : int(fStorage.size());
        const int chunk = std::min(bytes - copied, end - fReadPos);
        std::memcpy(target + copied, fStorage.data() + fReadPos, size_t(chunk));
        fReadPos += chunk;
        if (fReadPos == int(fStorage.size()))
            fReadPos = 0;
        copied += chunk;
    }
    return copied;
}

bool CRingBuffer::IsOpen() const {
    CStMutex guard(fLock);
    return fOpen;
}

bool CRingBuffer::IsBlocking() const {
    CStMutex guard(fLock);
    return fBlocking;
}

int CRingBuffer::GetSize() const {
    CStMutex guard(fLock);
    return int(fStorage.size());
}

int CRingBuffer::GetReadPosition() const {
    CStMutex guard(fLock);
    return fReadPos;
}

int CRingBuffer::GetWritePosition() const {
    CStMutex guard(fLock);
    return fWritePos;
}

int CRingBuffer::GetAvailable() const {
    CStMutex guard(fLock);
    // Wrapped case: size 8, read 6, write 2 gives 8 - 6 + 2 = 4.
    if (fWritePos >= fReadPos)
        return fWritePos - fReadPos;
    return int(fStorage.size()) - fReadPos + fWritePos;
}

void CRingBuffer::Discard() {
    CStMutex guard(fLock);
    fReadPos = fWritePos;
}

void CRingBuffer::SetPositions(int readPosition, int writePosition) {
    CStMutex guard(fLock);
    const int size = int(fStorage.size());
    // Out-of-range positions or a closed buffer leave both indexes unchanged, with no error
    // reported.
    if (!fOpen || readPosition < 0 || readPosition >= size || writePosition < 0 ||
        writePosition >= size)
        return;
    fReadPos = readPosition;
    fWritePos = writePosition;
}
