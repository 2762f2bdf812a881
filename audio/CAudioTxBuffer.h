#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/CMutex.h"

// Gathers encoded frames until a datagram's worth is there. Its size is fixed by the codec
// selection; a full buffer, and on flush whatever it holds, goes out in one piece.
// Threads: the sending codec's encoder adds, the main thread replaces the buffer. Its lock is
// the last of the talking side's: taken after the session lock and the codec lock.
class CAudioTxBuffer {
public:
    using Send = std::function<void(const uint8_t* data, int bytes, uint32_t timestamp)>;

    // Drops any old buffer (and what it held); a size of 0 makes none.
    void NewTxBuffer(int size);
    void DisposeTxBuffer();

    // Appends one frame, sending each time the buffer becomes exactly full and, with `flush`,
    // sending what remains. Without a buffer the frame is dropped. Returns 0.
    int Add(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush, const Send& send);

    bool HasBuffer() const;
    int GetSize() const;
    int GetFill() const;

    CMutex& GetLock() { return fLock; }

private:
    mutable CMutex fLock;
    std::vector<uint8_t> fBuffer;
    int fFill = 0;
};
