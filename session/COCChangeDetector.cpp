/*
 * Compares each open/continue record with a zero-padded copy of the previous one. It checks the
 * fixed fields first, then the first eight bytes of each client entry that lies within the stated
 * length, the received bytes and the entry count. The copy is replaced on every call.
 */
#include "session/COCChangeDetector.h"

#include <algorithm>
#include <cstring>

#include "session/OpenContinue.h"
#include "session/WireBytes.h"

namespace {

bool FixedPartDiffers(const uint8_t* a, const uint8_t* b) {
    return wire::GetU16(a + kHdrLength) != wire::GetU16(b + kHdrLength) ||
           wire::GetU16(a + kOCEntryCount) != wire::GetU16(b + kOCEntryCount) ||
           a[kOCSendMode] != b[kOCSendMode] || a[kOCReserved] != b[kOCReserved] ||
           a[kOCCapabilities] != b[kOCCapabilities];
}

// Address and the four bytes of flags, chat level, viewing and reserved.
bool EntryDiffers(const uint8_t* a, const uint8_t* b) {
    return std::memcmp(a, b, 8) != 0;
}

}  // namespace

bool COCChangeDetector::OCHasChanged(std::span<const uint8_t> record) {
    std::array<uint8_t, kCopySize> current = {};
    const size_t length = std::min(record.size(), kCopySize);
    std::memcpy(current.data(), record.data(), length);

    // A record too short for its fixed part always counts as changed.
    bool changed =
        length < kOpenContinueFixedSize || FixedPartDiffers(current.data(), fLast.data());
    if (!changed) {
        // With a length field of 1000 but 600 bytes received, only entries ending within 600 bytes
        // are compared.
        const size_t end = std::min(length, size_t(wire::GetU16(current.data() + kHdrLength)));
        const size_t fit =
            end > kOpenContinueFixedSize ? (end - kOpenContinueFixedSize) / kClientInfoSize : 0;
        const size_t entries = std::min<size_t>(wire::GetU16(current.data() + kOCEntryCount), fit);
        for (size_t i = 0; i < entries && !changed; ++i) {
            const size_t offset = kOpenContinueFixedSize + kClientInfoSize * i;
            changed = EntryDiffers(current.data() + offset, fLast.data() + offset);
        }
    }
    // Stored whether or not it changed, so each change is reported once.
    fLast = current;
    return changed;
}
