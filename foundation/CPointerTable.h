#pragma once

#include <cstddef>

#include "foundation/CHashTable.h"

// The table behind the heap registry: one {pointer, size} entry per live block, keyed by the
// whole pointer value (a shorter key would let two blocks collide on a 64-bit machine).
class CPointerTable : public CHashTable {
public:
    struct Entry {
        const void* pointer;
        size_t size;
    };

    CPointerTable();

    bool Register(const void* pointer, size_t size);
    bool Unregister(const void* pointer);
    bool IsRegistered(const void* pointer) const;
};
