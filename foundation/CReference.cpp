#include "foundation/CReference.h"

#include <cstdlib>

#include "foundation/CPointerTable.h"

namespace heap_registry {
namespace {

// Created on first use and never destroyed, so objects released during static destruction
// still find it. Its own allocations do not come through the registered operators, so it
// needs no guard against registering itself.
CPointerTable& Table() {
    static CPointerTable* table = new CPointerTable;
    return *table;
}

}  // namespace

void* Allocate(std::size_t size) noexcept {
    void* block = std::calloc(1, size ? size : 1);
    if (!block)
        return nullptr;
    if (!Table().Register(block, size)) {
        std::free(block);
        return nullptr;
    }
    return block;
}

void Release(void* block) noexcept {
    if (!block)
        return;
    // Unregister before freeing: once freed, the address may be handed out and registered again.
    Table().Unregister(block);
    std::free(block);
}

bool IsRegistered(const void* block) noexcept {
    return block && Table().IsRegistered(block);
}

std::size_t Count() noexcept {
    return Table().GetCount();
}

}  // namespace heap_registry

CReference::CReference() = default;

CReference::~CReference() = default;

int CReference::RefAdd() {
    return fCount.fetch_add(1) + 1;
}

bool CReference::TryRefAdd() {
    int count = fCount.load();
    while (count > 0) {
        if (fCount.compare_exchange_weak(count, count + 1))
            return true;
    }
    return false;
}

int CReference::RefDel() {
    const int before = fCount.fetch_sub(1);
    if (before == 1 && IsOnHeap()) {
        delete this;
        return 0;
    }
    return before - 1;
}

bool CReference::IsOnHeap() const {
    // The allocation starts at the complete object, which need not be where this base lies.
    return heap_registry::IsRegistered(dynamic_cast<const void*>(this));
}

void* CReference::operator new(std::size_t size) noexcept {
    return heap_registry::Allocate(size);
}

void* CReference::operator new[](std::size_t size) noexcept {
    return heap_registry::Allocate(size);
}

void CReference::operator delete(void* block) noexcept {
    heap_registry::Release(block);
}

void CReference::operator delete[](void* block) noexcept {
    heap_registry::Release(block);
}
