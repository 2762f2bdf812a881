/*
 * Hashes a key with hash_32 and folds it with hash_8 to pick one of 256 buckets. Each bucket is a
 * doubly linked list of malloc'd entries whose value bytes follow the entry header. Enter pushes a
 * new entry at its bucket's head, and FindEntry walks the chain matching the key against stored
 * values, either with the compare function or by a byte-prefix match. Find, Exist and Delete all
 * go through FindEntry under the table lock.
 */
#include "foundation/CHashTable.h"

#include <cstdlib>
#include <cstring>

namespace {

// clang-format off
inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
}
// clang-format on

inline uint32_t Word(const uint8_t* k) {
    // Assembles four bytes little-endian whatever the host order: bytes 01 02 03 04 give
    // 0x04030201.
    return k[0] + (uint32_t(k[1]) << 8) + (uint32_t(k[2]) << 16) + (uint32_t(k[3]) << 24);
}

}  // namespace

uint32_t hash_32(const void* bytes, size_t length) {
    const auto* k = static_cast<const uint8_t*>(bytes);
    uint32_t a = 0x9e3779b9;
    uint32_t b = 0x9e3779b9;
    uint32_t c = 0;
    size_t left = length;
    // Consumes the key twelve bytes at a time into the three words and mixes after each block; a
    // 30-byte key takes two blocks and leaves 6 bytes for the tail.
    while (left >= 12) {
        a += Word(k);
        b += Word(k + 4);
        c += Word(k + 8);
        Mix(a, b, c);
        k += 12;
        left -= 12;
    }
    c += uint32_t(length);
    // The low byte of c carries the length; the tail fills the rest.
    // clang-format off
    switch (left) {
        case 11: c += uint32_t(k[10]) << 24; [[fallthrough]];
        case 10: c += uint32_t(k[9]) << 16; [[fallthrough]];
        case 9: c += uint32_t(k[8]) << 8; [[fallthrough]];
        case 8: b += uint32_t(k[7]) << 24; [[fallthrough]];
        case 7: b += uint32_t(k[6]) << 16; [[fallthrough]];
        case 6: b += uint32_t(k[5]) << 8; [[fallthrough]];
        case 5: b += k[4]; [[fallthrough]];
        case 4: a += uint32_t(k[3]) << 24; [[fallthrough]];
        case 3: a += uint32_t(k[2]) << 16; [[fallthrough]];
        case 2: a += uint32_t(k[1]) << 8; [[fallthrough]];
        case 1: a += k[0]; break;
        default: break;
    }
    // clang-format on
    Mix(a, b, c);
    return c;
}

uint8_t hash_8(const void* bytes, size_t length) {
    const uint32_t h = hash_32(bytes, length);
    // Example: h = 0x11223344 folds to 0x11 ^ 0x22 ^ 0x33 ^ 0x44 = 0x44.
    return uint8_t(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24));
}

// The value's bytes follow the entry, aligned for any type.
struct alignas(alignof(std::max_align_t)) CHashTable::Entry {
    Entry* next;
    Entry* previous;
    size_t length;
    // The struct's alignment makes sizeof(Entry) a multiple of max_align_t's alignment, so the
    // value at this + 1 is aligned for any stored type.
    void* Value() { return this + 1; }
};

CHashTable::CHashTable() = default;

CHashTable::CHashTable(Compare compare) : fCompare(compare) {}

CHashTable::~CHashTable() {
    // Each chain is freed from its head; a value goes with its entry because both share one
    // allocation.
    for (Entry*& head : fBuckets) {
        while (head) {
            Entry* next = head->next;
            std::free(head);
            head = next;
        }
    }
}

void CHashTable::SetCompare(Compare compare) {
    CStMutex lock(fLock);
    fCompare = compare;
}

void* CHashTable::Enter(const void* key, size_t keyLength, const void* value, size_t valueLength) {
    // Header and value come from one zeroed allocation made before the lock is taken, so previous
    // starts null and no allocation runs under the lock.
    auto* entry = static_cast<Entry*>(std::calloc(1, sizeof(Entry) + valueLength));
    if (!entry)
        return nullptr;
    entry->length = valueLength;
    if (valueLength > 0)
        std::memcpy(entry->Value(), value, valueLength);

    CStMutex lock(fLock);
    Entry*& head = fBuckets[hash_8(key, keyLength)];
    entry->next = head;
    if (head)
        head->previous = entry;
    head = entry;
    ++fCount;
    return entry->Value();
}

CHashTable::Entry* CHashTable::FindEntry(const void* key, size_t keyLength) const {
    for (Entry* entry = fBuckets[hash_8(key, keyLength)]; entry; entry = entry->next) {
        if (fCompare) {
            if (fCompare(key, entry->Value()) == 0)
                return entry;
        } else if (entry->length >= keyLength && std::memcmp(key, entry->Value(), keyLength) == 0) {
            return entry;
        }
    }
    return nullptr;
}

void* CHashTable::Find(const void* key, size_t keyLength) const {
    CStMutex lock(fLock);
    Entry* entry = FindEntry(key, keyLength);
    return entry ? entry->Value() : nullptr;
}

bool CHashTable::Exist(const void* key, size_t keyLength) const {
    return Find(key, keyLength) != nullptr;
}

bool CHashTable::Delete(const void* key, size_t keyLength) {
    CStMutex lock(fLock);
    Entry* entry = FindEntry(key, keyLength);
    if (!entry)
        return false;
    if (entry->previous)
        entry->previous->next = entry->next;
    else
        fBuckets[hash_8(key, keyLength)] = entry->next;
    if (entry->next)
        entry->next->previous = entry->previous;
    std::free(entry);
    --fCount;
    return true;
}

size_t CHashTable::GetCount() const {
    CStMutex lock(fLock);
    return fCount;
}
