/*
 * Splits an encoder's frames into sends of exactly the buffer's size, all under one lock.
 * NewTxBuffer sets that size and empties the buffer; Add fills it and calls the given send
 * function for each full buffer and, on flush, for the remainder.
 */
#include "audio/CAudioTxBuffer.h"

#include <algorithm>
#include <cstring>

void CAudioTxBuffer::NewTxBuffer(int size) {
    CStMutex guard(fLock);
    fBuffer.assign(size_t(std::max(size, 0)), 0);
    fFill = 0;
}

void CAudioTxBuffer::DisposeTxBuffer() {
    NewTxBuffer(0);
}

int CAudioTxBuffer::Add(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush,
                        const Send& send) {
    CStMutex guard(fLock);
    const int size = int(fBuffer.size());
    if (size == 0 || !frame)
        return 0;
    int offset = 0;
    while (offset < bytes) {
        // A frame may span buffers: with size 160, fill 100 and a 100-byte frame, 60 bytes
        // complete one send and 40 start the next.
        const int chunk = std::min(bytes - offset, size - fFill);
        std::memcpy(fBuffer.data() + fFill, frame + offset, size_t(chunk));
        fFill += chunk;
        offset += chunk;
        if (fFill == size) {
            send(fBuffer.data(), size, timestamp);
            fFill = 0;
        }
    }
    if (flush && fFill > 0) {
        send(fBuffer.data(), fFill, timestamp);
        fFill = 0;
    }
    return 0;
}

bool CAudioTxBuffer::HasBuffer() const {
    CStMutex guard(fLock);
    return !fBuffer.empty();
}

int CAudioTxBuffer::GetSize() const {
    CStMutex guard(fLock);
    return int(fBuffer.size());
}

int CAudioTxBuffer::GetFill() const {
    CStMutex guard(fLock);
    return fFill;
}
