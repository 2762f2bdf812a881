#pragma once

#include <cstdint>
#include <vector>

#include "foundation/CCond.h"
#include "foundation/CMutex.h"
#include "foundation/CReference.h"

// A byte ring that hands data from one thread to another. Writing never blocks: a write that
// reaches unread data discards it (the reader then finds the buffer empty). Reading waits for
// data in blocking mode. Closing releases a waiting reader with -1.
class CRingBuffer : public CReference {
public:
    CRingBuffer() = default;
    ~CRingBuffer() override;

    // Discards any content and makes storage of `size` bytes; 0 on success, -1 when size < 1.
    int Open(int size, bool blocking);
    void Close();

    // Returns `bytes`, or -1 when closed.
    int Write(const void* data, int bytes);
    // Returns the bytes read (exactly `bytes` in blocking mode), or -1 when closed.
    int Read(void* data, int bytes);

    bool IsOpen() const;
    bool IsBlocking() const;
    int GetSize() const;
    int GetReadPosition() const;
    int GetWritePosition() const;
    int GetAvailable() const;  // unread bytes

    // Drops every unread byte.
    void Discard();

    // For tests that reproduce a state: sets both positions of an open buffer.
    void SetPositions(int readPosition, int writePosition);

private:
    mutable CMutex fLock;
    CCond fCond;
    std::vector<uint8_t> fStorage;
    int fReadPos = 0;
    int fWritePos = 0;
    bool fBlocking = false;
    bool fOpen = false;
};
