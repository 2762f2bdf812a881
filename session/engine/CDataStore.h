#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "foundation/CMutex.h"

// The public chat datagrams we sent recently, kept so a participant that missed one can ask
// for it again. Each slot remembers the tick it was stored at.
class CDataStore {
public:
    using item_t = std::vector<uint8_t>;

    void Store(std::span<const uint8_t> datagram);
    // Frees every item stored more than `seconds` ago.
    void Expire(int seconds);
    int GetCount() const;
    void ForEach(const std::function<void(const item_t& item)>& visit) const;
    // Calls `use` on the first stored item `matches` accepts, under the store's lock; false
    // when none did.
    bool Fetch(const std::function<bool(const item_t& item)>& matches,
               const std::function<void(item_t& item)>& use);

private:
    struct slot_t {
        bool inUse = false;
        uint32_t tick = 0;
        item_t item;
    };

    mutable CMutex fLock;
    std::vector<slot_t> fSlots;
};
