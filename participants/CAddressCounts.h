#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What each participant's address has sent (datagrams and bytes), in one flat open-addressing
// table: accounting a datagram on the session thread touches one small slot instead of the
// participant's record, so its cost stays flat as the roster grows. Not locked itself: the
// roster's lock guards it.
class CAddressCounts {
public:
    struct counts_t {
        uint32_t bytes = 0;
        uint32_t packets = 0;
    };

    // False when the address is already there.
    bool Insert(uint32_t address);
    void Erase(uint32_t address);
    // The address's counts, or null when it is not there.
    counts_t* Find(uint32_t address);
    size_t Size() const { return fSize; }

private:
    enum : uint8_t { kEmpty, kFull, kErased };
    struct slot_t {
        uint32_t address = 0;
        uint8_t state = kEmpty;
        counts_t counts;
    };

    static constexpr size_t kNone = SIZE_MAX;

    size_t SlotOf(uint32_t address) const;
    size_t FindSlot(uint32_t address) const;
    // Room for one more, keeping the table at most half taken (erased slots count).
    void Reserve();

    std::vector<slot_t> fSlots;
    size_t fSize = 0;   // full slots
    size_t fTaken = 0;  // full and erased slots
};
