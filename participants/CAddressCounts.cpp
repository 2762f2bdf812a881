/*
 * Counts per address live in an open-addressing hash table with linear probing, whose size is
 * always a power of two so a mask can stand in for a modulus. Insert reserves room first. It then
 * reuses the first erased or empty slot on the address's probe path. Erase only marks a slot
 * erased, and Reserve is the one place that drops erased slots, by rehashing. Because Reserve
 * keeps full plus erased slots at no more than half the table, every probe path ends at an empty
 * slot.
 */
#include "participants/CAddressCounts.h"

namespace {

// Must be a power of two, because SlotOf masks with size minus one and growth only doubles it.
constexpr size_t kFirstCapacity = 64;

}  // namespace

// The product wraps modulo 2^32, high bits are folded in by the xor, and the mask keeps the low
// bits. This is only valid while fSlots is non-empty.
size_t CAddressCounts::SlotOf(uint32_t address) const {
    // Multiplicative hashing spreads the neighbouring addresses of one network apart.
    return size_t((address * 2654435761u) ^ (address >> 16)) & (fSlots.size() - 1);
}

// Example with 64 slots: 31 taken gives (31+1)*2 = 64, so there is room. At 32 taken with 32 full
// slots, (33)*2 > 64 and the table grows to 128. At 32 taken but only 10 full, 22 ≤ 64, so it
// rehashes at 64 and only sheds the erased slots.
void CAddressCounts::Reserve() {
    if (!fSlots.empty() && (fTaken + 1) * 2 <= fSlots.size())
        return;
    size_t capacity = fSlots.empty() ? kFirstCapacity : fSlots.size();
    while ((fSize + 1) * 2 > capacity)
        capacity *= 2;
    std::vector<slot_t> old;
    old.swap(fSlots);
    fSlots.assign(capacity, slot_t{});
    fSize = 0;
    fTaken = 0;
    // Only full slots are copied, so after this fTaken equals fSize.
    for (const slot_t& slot : old) {
        if (slot.state != kFull)
            continue;
        size_t at = SlotOf(slot.address);
        while (fSlots[at].state != kEmpty)
            at = (at + 1) & (fSlots.size() - 1);
        fSlots[at] = slot;
        ++fSize;
        ++fTaken;
    }
}

size_t CAddressCounts::FindSlot(uint32_t address) const {
    if (fSlots.empty())
        return kNone;
    // This loop ends because Reserve leaves at least half the slots empty.
    for (size_t at = SlotOf(address);; at = (at + 1) & (fSlots.size() - 1)) {
        const slot_t& slot = fSlots[at];
        if (slot.state == kEmpty)
            return kNone;
        if (slot.state == kFull && slot.address == address)
            return at;
    }
}

// The pointer stays valid only until the next Insert, since Reserve may reallocate fSlots.
CAddressCounts::counts_t* CAddressCounts::Find(uint32_t address) {
    const size_t at = FindSlot(address);
    return at == kNone ? nullptr : &fSlots[at].counts;
}

bool CAddressCounts::Insert(uint32_t address) {
    if (FindSlot(address) != kNone)
        return false;
    Reserve();
    size_t at = SlotOf(address);
    // Erased slots stop the search, so they are reused before a fresh empty slot further along.
    while (fSlots[at].state == kFull)
        at = (at + 1) & (fSlots.size() - 1);
    // Reusing an erased slot leaves fTaken unchanged, because it was already counted there.
    if (fSlots[at].state == kEmpty)
        ++fTaken;
    fSlots[at] = slot_t{address, kFull, {}};
    ++fSize;
    return true;
}

void CAddressCounts::Erase(uint32_t address) {
    const size_t at = FindSlot(address);
    if (at == kNone)
        return;
    // The slot stays erased, not empty, so the addresses probed past it are still found.
    fSlots[at].state = kErased;
    --fSize;
}
