/*
 * Reads each setting from the property-list store, falls back to the legacy settings record, and
 * writes every change to both stores so that either holds the latest value. The public load and
 * save pairs only supply their key and code; the two mode queries pass straight through to the
 * preferences.
 */
#include "participants/ui/CParticipantWindowStores.h"

#include <cstdint>

#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"
#include "settings/IPreferences.h"

namespace {

constexpr const char* kSortOrderKey = "kClientSortOrder";
constexpr const char* kTransparencyKey = "kInfoTransparency";
constexpr uint32_t kSortOrderItem = PrefCode("CSRT");
constexpr uint32_t kTransparencyItem = PrefCode("TRNS");

}  // namespace

std::optional<int> CParticipantWindowStores::Read(const char* key, uint32_t legacyCode) const {
    int value = 0;
    // A zero result from the store counts as found; anything else tries the legacy record.
    if (fStore.Read(key, &value) == 0)
        return value;
    int32_t number = 0;
    // length goes in as the buffer size and comes back as the size of the record read.
    std::size_t length = sizeof number;
    // A short record is not a number of ours.
    if (fLegacy.Read(kPrefClassSetting, legacyCode, &number, &length) != 0 ||
        length != sizeof number)
        return std::nullopt;
    return int(number);
}

void CParticipantWindowStores::Write(const char* key, uint32_t legacyCode, int value) {
    fStore.Write(key, value);
    const int32_t number = value;
    fLegacy.Write(kPrefClassSetting, legacyCode, &number, sizeof number);
}

std::optional<uint32_t> CParticipantWindowStores::LoadSortOrder() const {
    const std::optional<int> order = Read(kSortOrderKey, kSortOrderItem);
    if (!order)
        return std::nullopt;
    // Sort codes are kept as int in both stores and cast back to uint32_t on load.
    return uint32_t(*order);
}

void CParticipantWindowStores::SaveSortOrder(uint32_t order) {
    Write(kSortOrderKey, kSortOrderItem, int(order));
}

std::optional<int> CParticipantWindowStores::LoadInfoTransparency() const {
    return Read(kTransparencyKey, kTransparencyItem);
}

void CParticipantWindowStores::SaveInfoTransparency(int transparency) {
    Write(kTransparencyKey, kTransparencyItem, transparency);
}

bool CParticipantWindowStores::ExtendedMode() const {
    return CPreferences::HasCMV();
}

bool CParticipantWindowStores::ShowTyping() const {
    return fPreferences.GetTypingIndicator();
}
