/*
 * Stores {pointer, size} records in a CHashTable keyed by the bytes of the pointer value and
 * matched with ComparePointers.
 */
#include "foundation/CPointerTable.h"

#include <cstring>
#include <functional>

namespace {

int ComparePointers(const void* key, const void* value) {
    const void* wanted;
    // The key points at a pointer's bytes, which are copied back into a pointer; std::less gives
    // an ordering even for unrelated pointers.
    std::memcpy(&wanted, key, sizeof wanted);
    const void* stored = static_cast<const CPointerTable::Entry*>(value)->pointer;
    return wanted == stored ? 0 : (std::less<const void*>()(wanted, stored) ? -1 : 1);
}

}  // namespace

CPointerTable::CPointerTable() : CHashTable(ComparePointers) {}

// Registering the same pointer twice adds a second entry, and each Unregister removes only the
// newest one.
bool CPointerTable::Register(const void* pointer, size_t size) {
    const Entry entry{pointer, size};
    return Enter(&pointer, sizeof pointer, &entry, sizeof entry) != nullptr;
}

bool CPointerTable::Unregister(const void* pointer) {
    return Delete(&pointer, sizeof pointer);
}

bool CPointerTable::IsRegistered(const void* pointer) const {
    return Exist(&pointer, sizeof pointer);
}
