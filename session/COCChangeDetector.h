#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Decides whether our open/continue record says something new, so the record version only
// moves when it matters. Names, protocol level, video counters and blocks do not count.
class COCChangeDetector {
public:
    static constexpr size_t kCopySize = 1500;

    // Compares with the record of the previous call (zeroed at first, so the first record
    // counts as changed) and keeps this one for the next call.
    bool OCHasChanged(std::span<const uint8_t> record);
    void Reset() { fLast.fill(0); }

private:
    std::array<uint8_t, kCopySize> fLast = {};
};
