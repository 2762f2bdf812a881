/*
 * Loads and saves the overlay settings across the property-list store and the legacy settings
 * file. Loading tries the property list's record, then the legacy item. Only when the record's own
 * path is empty does it take a long path kept under its own key. Saving writes the same record
 * bytes to both stores, and keeps the long-path key only while the path does not fit the record.
 */
#include "app/OverlayStore.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"

namespace {

constexpr const char* kOverlayKey = "kVideoOverlay";
constexpr const char* kLongFileKey = "kVideoOverlayFile";
constexpr uint32_t kLegacyItem = PrefCode("VidO");
// Longer than a record, so one that is too long shows.
constexpr size_t kReadCapacity = OverlayData_t::kRecordSize + 1;
// The upper bound, in bytes, on a long path taken from the store.
constexpr size_t kLongestPath = 4096;

std::optional<OverlayData_t> FromPlist(CPrefStore& store) {
    std::vector<uint8_t> block;
    if (store.Read(kOverlayKey, &block) != 0)
        return std::nullopt;
    return ParseOverlayData(block.data(), block.size());
}

std::optional<OverlayData_t> FromLegacy(CPreferences& legacy) {
    std::array<uint8_t, kReadCapacity> bytes{};
    // length goes in as the buffer size and comes back as the number of bytes read.
    size_t length = bytes.size();
    if (legacy.Read(kPrefClassPointer, kLegacyItem, bytes.data(), &length) != 0)
        return std::nullopt;
    return ParseOverlayData(bytes.data(), length);
}

}  // namespace

OverlayData_t LoadOverlayData(CPrefStore& store, CPreferences& legacy) {
    std::optional<OverlayData_t> data = FromPlist(store);
    if (!data)
        data = FromLegacy(legacy);
    if (!data)
        return OverlayData_t{};
    std::vector<uint8_t> path;
    // The long path is taken only when every check passes: the record holds no path, the key
    // reads, the path would not have fitted the record, it is at most 4096 bytes, it starts with
    // '/', and it holds no NUL byte.
    if (data->overlay_file.empty() && store.Read(kLongFileKey, &path) == 0 &&
        !OverlayFileFits(std::string(path.begin(), path.end())) && path.size() <= kLongestPath &&
        path.front() == '/' && std::find(path.begin(), path.end(), '\0') == path.end())
        data->overlay_file.assign(path.begin(), path.end());
    return *data;
}

void SaveOverlayData(CPrefStore& store, CPreferences& legacy, const OverlayData_t& data) {
    const std::vector<uint8_t> bytes = OverlayDataBytes(data);
    store.Write(kOverlayKey, bytes);
    // A path that fits lives in the record alone, so the long-path key is removed. One that does
    // not fit is written whole.
    if (OverlayFileFits(data.overlay_file))
        store.Delete(kLongFileKey);
    else
        store.Write(kLongFileKey, data.overlay_file.data(), data.overlay_file.size());
    store.Sync();
    // The legacy item receives the same encoded record as the property list.
    legacy.Write(kPrefClassPointer, kLegacyItem, bytes.data(), bytes.size());
}
