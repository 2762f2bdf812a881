/*
 * Stores each range as a two-number record in the inherited byte array, so the count and index
 * come from dividing its byte size.
 */
#include "foundation/CRangeList.h"

void CRangeList::Add(uint32_t start, uint32_t end) {
    const range_t range{start, end};
    Append(&range, sizeof range);
}

void CRangeList::Clear() {
    Resize(0);
}

int CRangeList::GetSize() const {
    return int(GetArraySize() / sizeof(range_t));
}

int CRangeList::GetRange(int index, range_t& range) const {
    CStMutex lock(fLock);
    if (index < 0 || index >= GetSize())
        return -1;
    range = static_cast<const range_t*>(GetArrayPtr())[index];
    return 0;
}
