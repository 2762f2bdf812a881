#pragma once

#include <cstdint>

#include "foundation/CArray.h"

struct range_t {
    uint32_t start;
    uint32_t end;
};

// A list of integer ranges, in the order added.
class CRangeList : public CArray {
public:
    void Add(uint32_t start, uint32_t end);
    void Clear();
    int GetSize() const;
    // 0, or −1 for an index out of range.
    int GetRange(int index, range_t& range) const;
};
