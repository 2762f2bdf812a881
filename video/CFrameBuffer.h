#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/CArray.h"

// One compressed frame being assembled from its fragments. The covered ranges are kept
// sorted and merged, so a block is recognised as present however it was split, and overlapping
// fragments add only the bytes they newly cover: the buffer is full exactly when every byte
// has arrived.
class CFrameBuffer : public CArray {
public:
    // Null when `size` is 0 or above the video memory cap. The bytes start zeroed.
    static CFrameBuffer* Create(uint32_t frameNumber, uint32_t size);

    // 0 on success, -1 when the block is empty or does not lie inside the frame.
    int AddBlock(uint32_t offset, uint32_t length, const uint8_t* data);
    void AddRange(uint32_t first, uint32_t last);
    bool BlockExists(uint32_t first, uint32_t last) const;
    bool BufferIsFull() const { return fBytesAdded == fFrameSize; }

    const uint8_t* GetData() const { return static_cast<const uint8_t*>(GetArrayPtr()); }
    uint32_t GetSize() const { return fFrameSize; }
    uint32_t GetFrameNumber() const { return fFrameNumber; }
    uint32_t GetBytesAdded() const { return fBytesAdded; }
    const std::vector<std::pair<uint32_t, uint32_t>>& GetRanges() const { return fRanges; }

private:
    CFrameBuffer(uint32_t frameNumber, uint32_t size);
    uint64_t CoveredBytes(uint32_t first, uint32_t last) const;

    uint32_t fFrameSize = 0;
    uint32_t fFrameNumber = 0;
    uint32_t fBytesAdded = 0;
    std::vector<std::pair<uint32_t, uint32_t>> fRanges;  // inclusive, sorted, disjoint
};
