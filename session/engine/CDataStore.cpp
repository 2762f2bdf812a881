/*
 * Keeps recent datagrams in reusable slots under one mutex. Store fills the first free slot or
 * appends one, and Expire frees slots by age. The readers only look at slots in use. Slots are
 * never erased, so the vector keeps its largest size.
 */
#include "session/engine/CDataStore.h"

#include "foundation/CClock.h"

void CDataStore::Store(std::span<const uint8_t> datagram) {
    CStMutex lock(fLock);
    slot_t* free = nullptr;
    for (slot_t& slot : fSlots) {
        if (!slot.inUse) {
            free = &slot;
            break;
        }
    }
    if (!free)
        free = &fSlots.emplace_back();
    free->inUse = true;
    free->tick = TickCount();
    free->item.assign(datagram.begin(), datagram.end());
}

void CDataStore::Expire(int seconds) {
    CStMutex lock(fLock);
    const uint32_t now = TickCount();
    for (slot_t& slot : fSlots) {
        // Ages are tick differences at 60 per second, and unsigned subtraction survives the
        // counter wrapping; Expire(5) frees items older than 300 ticks.
        if (slot.inUse && now - slot.tick > uint32_t(seconds) * 60) {
            slot.inUse = false;
            // Swapping with an empty vector releases the buffer itself.
            item_t().swap(slot.item);
        }
    }
}

int CDataStore::GetCount() const {
    CStMutex lock(fLock);
    int count = 0;
    for (const slot_t& slot : fSlots)
        count += slot.inUse ? 1 : 0;
    return count;
}

void CDataStore::ForEach(const std::function<void(const item_t& item)>& visit) const {
    CStMutex lock(fLock);
    for (const slot_t& slot : fSlots) {
        if (slot.inUse)
            visit(slot.item);
    }
}

bool CDataStore::Fetch(const std::function<bool(const item_t& item)>& matches,
                       const std::function<void(item_t& item)>& use) {
    CStMutex lock(fLock);
    for (slot_t& slot : fSlots) {
        if (slot.inUse && matches(slot.item)) {
            use(slot.item);
            return true;
        }
    }
    return false;
}
