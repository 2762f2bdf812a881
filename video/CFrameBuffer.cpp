/*
 * Assembles one frame from fragments that may arrive split, repeated or overlapping. AddBlock
 * checks that the block lies inside the frame and asks CoveredBytes how much of it the sorted
 * range list already holds. It then copies the bytes and lets AddRange merge the block into that
 * list. As a result fBytesAdded counts each byte once, and BufferIsFull can compare it with the
 * size.
 */
#include "video/CFrameBuffer.h"

#include <algorithm>
#include <cstring>

#include "video/VideoLimits.h"

CFrameBuffer* CFrameBuffer::Create(uint32_t frameNumber, uint32_t size) {
    if (size == 0 || size > kVideoMemoryCap)
        return nullptr;
    auto* buffer = new CFrameBuffer(frameNumber, size);
    // A buffer whose array could not be had is released and reported as null, not handed out with
    // a size of 0.
    if (buffer && !buffer->GetArrayPtr()) {
        buffer->RefDel();
        return nullptr;
    }
    return buffer;
}

CFrameBuffer::CFrameBuffer(uint32_t frameNumber, uint32_t size)
    : CArray(size, true), fFrameNumber(frameNumber) {
    if (GetArrayPtr())
        fFrameSize = size;
}

int CFrameBuffer::AddBlock(uint32_t offset, uint32_t length, const uint8_t* data) {
    // 64-bit and written so that no sum can wrap.
    const uint64_t size = fFrameSize;
    if (length == 0 || !data || offset > size || uint64_t(length) > size - offset)
        return -1;
    const uint32_t last = offset + length - 1;
    const uint64_t alreadyCovered = CoveredBytes(offset, last);
    // A block that is wholly present already changes neither the bytes nor the count. A partial
    // overlap is copied whole, overwriting the old bytes, but only its new bytes are counted.
    if (alreadyCovered == length)
        return 0;
    std::memcpy(static_cast<uint8_t*>(GetArrayPtr()) + offset, data, length);
    fBytesAdded += uint32_t(length - alreadyCovered);
    AddRange(offset, last);
    return 0;
}

uint64_t CFrameBuffer::CoveredBytes(uint32_t first, uint32_t last) const {
    uint64_t covered = 0;
    for (const auto& [from, to] : fRanges) {
        if (to < first)
            continue;
        if (from > last)
            break;
        // Ranges [0,9] and [20,29] measured against [5,24] give 5 + 5 = 10.
        covered += uint64_t(std::min(to, last)) - std::max(from, first) + 1;
    }
    return covered;
}

bool CFrameBuffer::BlockExists(uint32_t first, uint32_t last) const {
    if (last < first)
        return false;
    return CoveredBytes(first, last) == uint64_t(last) - first + 1;
}

void CFrameBuffer::AddRange(uint32_t first, uint32_t last) {
    if (last < first)
        return;
    // Merge every range that overlaps or touches [first, last] into one.
    auto it = std::lower_bound(fRanges.begin(), fRanges.end(), first,
                               [](const std::pair<uint32_t, uint32_t>& r, uint32_t value) {
                                   return uint64_t(r.second) + 1 < value;
                               });
    auto end = it;
    // Adding [10,19] to [0,9],[20,29]: the search stops at [0,9], since 9 + 1 is not below 10, and
    // both neighbours fold in, leaving [0,29].
    while (end != fRanges.end() && uint64_t(end->first) <= uint64_t(last) + 1) {
        first = std::min(first, end->first);
        last = std::max(last, end->second);
        ++end;
    }
    it = fRanges.erase(it, end);
    fRanges.insert(it, {first, last});
}
