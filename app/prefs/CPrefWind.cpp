/*
 * Keeps the program's one preferences_t in gPrefs and loads, saves, resets and clamps it by
 * walking the field table that PrefFields returns (offset, size, kind, keys, defaults, range).
 * Loading starts from defaults and reads each field either from the key-value store or from legacy
 * records. It picks the store when the store's kUsePlistKey flag is read as true, then clamps and
 * swaps the result in whole. Saving clamps gPrefs, sets that flag, and writes every field to both
 * stores. Getters go through Prefs(), which fills in defaults on first use, so gLoaded and gPrefs
 * are shared by all of them.
 */
#include "app/prefs/CPrefWind.h"

#include <cstring>
#include <string>

#include "app/prefs/CPref.h"
#include "app/prefs/CPrefStore.h"
#include "app/prefs/CPreferences.h"
#include "app/prefs/PrefFields.h"

namespace {

// Holds meaningful values only once gLoaded is true; SetDefaultValues, LoadPreferences and
// RevertPrefs each set both.
preferences_t gPrefs;
bool gLoaded = false;

struct video_size_t {
    int width;
    int height;
};

// Indexed by size - 1, so size 1 is 80 × 60 and size 5 is 320 × 240.
constexpr video_size_t kVideoSizes[kMaxVideoSize] = {
    {80, 60}, {160, 120}, {180, 135}, {240, 180}, {320, 240}, {640, 480}, {1280, 960}, {2400, 1800},
};

uint8_t* FieldOf(preferences_t* block, const pref_field_t& field) {
    return reinterpret_cast<uint8_t*>(block) + field.offset;
}

// Zeroes the whole field and copies at most size - 1 bytes, so the field always ends in a NUL;
// with a field of 8 bytes and a 12-byte text, 7 bytes are kept.
void SetText(preferences_t* block, const pref_field_t& field, const char* text,
             std::size_t length) {
    char* target = reinterpret_cast<char*>(FieldOf(block, field));
    std::memset(target, 0, field.size);
    std::size_t count = std::min(length, field.size - 1);
    if (count > 0)
        std::memcpy(target, text, count);
}

// Booleans become a single 0 or 1 byte, and other kinds a 4-byte int copied with memcpy, so the
// offset needs no alignment.
void SetNumber(preferences_t* block, const pref_field_t& field, int32_t value) {
    if (field.kind == pref_kind_t::kBool)
        *FieldOf(block, field) = value ? 1 : 0;
    else
        std::memcpy(FieldOf(block, field), &value, sizeof(value));
}

// A boolean reads back as its stored byte, not as a 4-byte value.
int32_t NumberOf(const preferences_t* block, const pref_field_t& field) {
    const uint8_t* source = reinterpret_cast<const uint8_t*>(block) + field.offset;
    if (field.kind == pref_kind_t::kBool)
        return *source;
    int32_t value;
    std::memcpy(&value, source, sizeof(value));
    return value;
}

// Legacy records: a 32-bit number, one byte for booleans (four are taken too), the text's
// bytes for texts. Records of any other size are not trusted and leave the field alone.
void ReadLegacy(CPreferences& legacy, const pref_field_t& field, preferences_t* block) {
    // Read takes the buffer size in `length` and returns the record's size there; on a nonzero
    // result the default stays.
    char buffer[1024];
    std::size_t length = sizeof(buffer);
    if (legacy.Read(field.legacyClass, field.legacyItem, buffer, &length) != 0)
        return;
    switch (field.kind) {
        case pref_kind_t::kInt: {
            // An int record of any size other than 4 bytes is ignored.
            if (length != sizeof(int32_t))
                return;
            int32_t value;
            std::memcpy(&value, buffer, sizeof(value));
            SetNumber(block, field, value);
            return;
        }
        case pref_kind_t::kBool:
            if (length == 1) {
                // Any nonzero byte is stored as 1, whatever the sign of `char`.
                SetNumber(block, field, buffer[0]);
            } else if (length == sizeof(int32_t)) {
                int32_t value;
                std::memcpy(&value, buffer, sizeof(value));
                SetNumber(block, field, value);
            }
            return;
        case pref_kind_t::kText:
        case pref_kind_t::kPath:
            // Stops at the first NUL inside the record, and SetText then cuts the text to the
            // field's size.
            SetText(block, field, buffer, strnlen(buffer, length));
            return;
    }
}

// A key that is missing or fails to read leaves the field at its default.
void ReadPlist(CPrefStore& store, const pref_field_t& field, preferences_t* block) {
    switch (field.kind) {
        case pref_kind_t::kInt: {
            int value;
            if (store.Read(field.key, &value) == 0)
                SetNumber(block, field, value);
            return;
        }
        case pref_kind_t::kBool: {
            bool value;
            if (store.Read(field.key, &value) == 0)
                SetNumber(block, field, value);
            return;
        }
        case pref_kind_t::kText: {
            char text[1024];
            if (store.Read(field.key, text, sizeof(text)) == 0)
                SetText(block, field, text, std::strlen(text));
            return;
        }
        case pref_kind_t::kPath: {
            std::vector<uint8_t> bytes;
            if (store.Read(field.key, &bytes) == 0) {
                std::string text(bytes.begin(), bytes.end());
                // A path is read as raw bytes, and an embedded NUL ends the text.
                SetText(block, field, text.c_str(), strnlen(text.c_str(), text.size()));
            }
            return;
        }
    }
}

// Each field goes to both the store and the legacy records, so a later load from either gets the
// same values.
void WriteField(CPrefStore& store, CPreferences& legacy, const pref_field_t& field,
                const preferences_t* block) {
    const char* bytes = reinterpret_cast<const char*>(block) + field.offset;
    switch (field.kind) {
        case pref_kind_t::kInt: {
            int32_t value = NumberOf(block, field);
            store.Write(field.key, static_cast<int>(value));
            legacy.Write(field.legacyClass, field.legacyItem, &value, sizeof(value));
            return;
        }
        case pref_kind_t::kBool: {
            // Booleans are written to the legacy records as one byte, which ReadLegacy accepts.
            uint8_t value = NumberOf(block, field) ? 1 : 0;
            store.Write(field.key, value != 0);
            legacy.Write(field.legacyClass, field.legacyItem, &value, sizeof(value));
            return;
        }
        case pref_kind_t::kText: {
            // strnlen is bounded by the field size, so a text that fills the field without a NUL
            // is not read past it.
            std::size_t length = strnlen(bytes, field.size);
            std::string text(bytes, length);
            store.Write(field.key, text.c_str());
            legacy.Write(field.legacyClass, field.legacyItem, bytes, length);
            return;
        }
        case pref_kind_t::kPath: {
            std::size_t length = strnlen(bytes, field.size);
            store.Write(field.key, bytes, length);
            legacy.Write(field.legacyClass, field.legacyItem, bytes, length);
            return;
        }
    }
}

}  // namespace

void CPrefWind::SetDefaultValues(preferences_t* block) {
    // Zeroing first means bytes that are not in the table, and any padding, start at zero.
    std::memset(block, 0, sizeof(*block));
    std::size_t count = 0;
    const pref_field_t* fields = PrefFields(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const pref_field_t& field = fields[i];
        if (field.kind == pref_kind_t::kText || field.kind == pref_kind_t::kPath)
            SetText(block, field, field.defaultText, std::strlen(field.defaultText));
        else
            SetNumber(block, field, field.defaultNumber);
    }
}

void CPrefWind::SetDefaultValues() {
    SetDefaultValues(&gPrefs);
    gLoaded = true;
}

void CPrefWind::ClampRanges(preferences_t* block) {
    std::size_t count = 0;
    const pref_field_t* fields = PrefFields(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const pref_field_t& field = fields[i];
        // Only int fields with minimum < maximum are clamped; equal bounds mean no range. For
        // example, with 400 to 1500, a stored 1600 becomes 1500.
        if (field.kind != pref_kind_t::kInt || field.minimum >= field.maximum)
            continue;
        int32_t value = NumberOf(block, field);
        if (value < field.minimum)
            SetNumber(block, field, field.minimum);
        else if (value > field.maximum)
            SetNumber(block, field, field.maximum);
    }
}

void CPrefWind::LoadPreferences(CPrefStore& store, CPreferences& legacy) {
    preferences_t block;
    // Starts from defaults so that any field that is missing or rejected keeps its default.
    SetDefaultValues(&block);
    bool usePlist = false;
    // Legacy records are used unless the flag reads back true, and SavePreferences sets it, so
    // after the first save loads come from the store.
    bool fromPlist = store.Read(kUsePlistKey, &usePlist) == 0 && usePlist;
    std::size_t count = 0;
    const pref_field_t* fields = PrefFields(&count);
    for (std::size_t i = 0; i < count; ++i) {
        if (fromPlist)
            ReadPlist(store, fields[i], &block);
        else
            ReadLegacy(legacy, fields[i], &block);
    }
    // Stored values outside the ranges would index past tables or stall the session.
    ClampRanges(&block);
    // gPrefs is replaced only after every field is read and clamped, so getters never see a
    // half-loaded block.
    gPrefs = block;
    gLoaded = true;
}

void CPrefWind::LoadPreferences() {
    CPreferences legacy;
    LoadPreferences(CPref::Store(), legacy);
}

void CPrefWind::SavePreferences(CPrefStore& store, CPreferences& legacy) {
    // Clamps gPrefs in place, so the values in memory change as well as the saved ones.
    ClampRanges(&gPrefs);
    store.Write(kUsePlistKey, true);
    std::size_t count = 0;
    const pref_field_t* fields = PrefFields(&count);
    for (std::size_t i = 0; i < count; ++i)
        WriteField(store, legacy, fields[i], &gPrefs);
    // Sync runs once, after every field and the flag have been written.
    store.Sync();
}

void CPrefWind::SavePreferences() {
    CPreferences legacy;
    SavePreferences(CPref::Store(), legacy);
}

void CPrefWind::GetCurrentPrefs(preferences_t* block) {
    // Before any load, the caller gets the defaults, and they become the current values.
    if (!gLoaded)
        SetDefaultValues();
    *block = gPrefs;
}

void CPrefWind::RevertPrefs(const preferences_t* block) {
    // Replaces the values whole, with no clamping; used to put back a block taken earlier.
    gPrefs = *block;
    gLoaded = true;
}

// The index is clamped before the table lookup, and a null output is skipped; for example, 0
// becomes 1 and gives 80 × 60.
void CPrefWind::VideoSizeOf(int32_t index, int* width, int* height) {
    if (index < kMinVideoSize)
        index = kMinVideoSize;
    if (index > kMaxVideoSize)
        index = kMaxVideoSize;
    if (width)
        *width = kVideoSizes[index - 1].width;
    if (height)
        *height = kVideoSizes[index - 1].height;
}

namespace {
// Every getter below reads through this, so defaults are used until a load happens.
const preferences_t& Prefs() {
    if (!gLoaded)
        CPrefWind::SetDefaultValues();
    return gPrefs;
}
}  // namespace

int32_t CPrefWind::GetChatMarker() {
    return Prefs().chatMarker;
}
int32_t CPrefWind::GetClientTTL() {
    return Prefs().clientTTL;
}
int32_t CPrefWind::GetSessionTimeout() {
    return Prefs().sessionTimeout;
}
bool CPrefWind::GetClientAutoOpen() {
    return Prefs().clientAutoOpen != 0;
}
int32_t CPrefWind::GetVideoSize() {
    return Prefs().videoSize;
}
void CPrefWind::GetVideoSize(int* width, int* height) {
    VideoSizeOf(Prefs().videoSize, width, height);
}
int32_t CPrefWind::GetMaxFrameRate() {
    return Prefs().maxFrameRate;
}
int32_t CPrefWind::GetConnectionTimeout() {
    return Prefs().connTimeout;
}
int32_t CPrefWind::GetMOTDTimeout() {
    return Prefs().motdTimeout;
}
bool CPrefWind::GetFixAddressMismatch() {
    return Prefs().fixAddrMatch != 0;
}
bool CPrefWind::GetUseRTP() {
    return Prefs().useRTP != 0;
}
bool CPrefWind::GetEnableListener() {
    return Prefs().enableListener != 0;
}
bool CPrefWind::GetShowLocalFrameRate() {
    return Prefs().showLocalFrameRate != 0;
}
bool CPrefWind::GetUseQuicktimeVid() {
    // Answers true whatever useQuicktimeVid holds; the dialog hides that box.
    return true;
}
bool CPrefWind::GetAutoFilterChat() {
    return Prefs().autoFilterChat != 0;
}
bool CPrefWind::GetUpdateCheck() {
    return Prefs().updateCheck != 0;
}
bool CPrefWind::GetLogChat() {
    return Prefs().logChat != 0;
}
bool CPrefWind::GetUseVideoBanner() {
    return Prefs().useVideoBanner != 0;
}
bool CPrefWind::GetESCHidesZorvi() {
    // Needs HasCMV as well, the same test the dialog uses to show its box.
    return CPreferences::HasCMV() && Prefs().escHidesZorvi != 0;
}
bool CPrefWind::GetTypingIndicator() {
    return Prefs().typingIndicator != 0;
}
const char* CPrefWind::GetVidBannerText() {
    // Points into gPrefs, so the text changes when a later load or revert replaces the block.
    return Prefs().vidBannerText;
}
const char* CPrefWind::GetLogViewer() {
    return Prefs().logViewer;
}
int32_t CPrefWind::GetPacketSize() {
    return Prefs().maxPacketSize;
}
bool CPrefWind::GetShowFlag() {
    return Prefs().showFlag != 0;
}
const char* CPrefWind::GetFlagName() {
    return Prefs().flagName;
}
