#include "participants/CMessageRegister.h"

#include <algorithm>

uint32_t CMessageRegister::Magnitude(int32_t n) {
    // INT32_MIN has no positive counterpart in 32 bits; its magnitude still fits unsigned.
    return n < 0 ? uint32_t(0) - uint32_t(n) : uint32_t(n);
}

bool CMessageRegister::IsRegistered(int32_t n) const {
    const uint32_t m = Magnitude(n);
    CStMutex lock(fLock);
    auto it = std::lower_bound(fRanges.begin(), fRanges.end(), m,
                               [](const range_t& r, uint32_t value) { return r.high < value; });
    return it != fRanges.end() && it->low <= m;
}

bool CMessageRegister::IsOldItem(int32_t n) const {
    CStMutex lock(fLock);
    if (fRanges.empty())
        return true;
    if (IsRegistered(n))
        return true;
    return Magnitude(n) <= fRanges.front().low;
}

void CMessageRegister::Register(int32_t n) {
    const uint32_t m = Magnitude(n);
    CStMutex lock(fLock);
    auto it = std::lower_bound(fRanges.begin(), fRanges.end(), m,
                               [](const range_t& r, uint32_t value) { return r.high < value; });
    if (it != fRanges.end() && it->low <= m)
        return;

    // `it` is the first range above m. Extend a neighbour when m touches it, merging the two
    // neighbours when m closes the gap between them.
    const bool joinsNext = it != fRanges.end() && m + 1 == it->low;
    const bool joinsPrevious = it != fRanges.begin() && std::prev(it)->high + 1 == m;
    if (joinsPrevious && joinsNext) {
        std::prev(it)->high = it->high;
        fRanges.erase(it);
    } else if (joinsPrevious) {
        std::prev(it)->high = m;
    } else if (joinsNext) {
        it->low = m;
    } else {
        fRanges.insert(it, range_t{m, m});
    }
}

std::vector<CMessageRegister::range_t> CMessageRegister::GetRanges() const {
    CStMutex lock(fLock);
    return fRanges;
}
