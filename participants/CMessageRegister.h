#pragma once

#include <cstdint>
#include <vector>

#include "foundation/CMutex.h"

// The set of chat item numbers already received from one participant, kept as sorted,
// disjoint, non-adjacent inclusive ranges. It drops duplicates and shows gaps.
class CMessageRegister {
public:
    struct range_t {
        uint32_t low;
        uint32_t high;
        bool operator==(const range_t&) const = default;
    };

    bool IsRegistered(int32_t n) const;
    // True for a registered number, for anything while nothing is registered, and for
    // numbers at or below the first range: gaps are only seen above the first item received.
    bool IsOldItem(int32_t n) const;
    void Register(int32_t n);

    std::vector<range_t> GetRanges() const;

private:
    static uint32_t Magnitude(int32_t n);

    mutable CMutex fLock;
    std::vector<range_t> fRanges;
};
