#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/CMutex.h"

// Bob Jenkins' 1996 lookup2 hash with initial value 0.
uint32_t hash_32(const void* bytes, size_t length);
// The 32-bit hash folded to a bucket index by XOR-ing its four bytes.
uint8_t hash_8(const void* bytes, size_t length);

// A lock-protected hash table of 256 buckets that stores only values (heap copies). The key
// picks the bucket and is compared with each stored value, so a value must contain what
// identifies its key. Equal keys are not merged: the newest entry is found first.
class CHashTable {
public:
    // Returns 0 when `value` belongs to `key`.
    using Compare = int (*)(const void* key, const void* value);
    static constexpr int kBucketCount = 256;

    // Without a compare function, a value matches when it starts with the key's bytes.
    CHashTable();
    explicit CHashTable(Compare compare);
    virtual ~CHashTable();
    CHashTable(const CHashTable&) = delete;
    CHashTable& operator=(const CHashTable&) = delete;

    void SetCompare(Compare compare);

    // The stored copy of the value, or null when memory ran out.
    void* Enter(const void* key, size_t keyLength, const void* value, size_t valueLength);
    void* Find(const void* key, size_t keyLength) const;
    bool Exist(const void* key, size_t keyLength) const;
    // Removes the first matching entry; false when there was none.
    bool Delete(const void* key, size_t keyLength);
    size_t GetCount() const;

    // For callers that need a sequence of operations to be atomic.
    CMutex& GetLock() const { return fLock; }

private:
    struct Entry;
    Entry* FindEntry(const void* key, size_t keyLength) const;

    mutable CMutex fLock;
    Entry* fBuckets[kBucketCount] = {};
    Compare fCompare = nullptr;
    size_t fCount = 0;
};
