/*
 * Keeps the preference block and moves it between memory and two stores, the property list and the
 * legacy file. Every step walks the field table from PrefFields and reaches each field's bytes by
 * its offset, size and kind, so fields are handled by kind rather than by name. Load starts from
 * the defaults, overlays what one store holds, then clamps. Save clamps, writes each field to both
 * stores, then syncs the property list. The getters read the block as last loaded or set.
 */
#include "settings/CPrefBlock.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"
#include "settings/PrefFields.h"

namespace {

struct video_size_t {
    int width;
    int height;
};

// Indexed by video size minus one: index 1 is 80x60, index 8 is 2400x1800.
constexpr video_size_t kVideoSizes[kMaxVideoSize] = {
    {80, 60}, {160, 120}, {180, 135}, {240, 180}, {320, 240}, {640, 480}, {1280, 960}, {2400, 1800},
};

uint8_t* FieldOf(preferences_t* block, const pref_field_t& field) {
    return reinterpret_cast<uint8_t*>(block) + field.offset;
}

// Zero-fills the whole field, then copies at most size-1 bytes, so the result is always
// terminated: with a 64-byte field, a 100-byte text keeps 63 bytes.
void SetText(preferences_t* block, const pref_field_t& field, const char* text,
             std::size_t length) {
    char* target = reinterpret_cast<char*>(FieldOf(block, field));
    std::memset(target, 0, field.size);
    std::size_t count = std::min(length, field.size - 1);
    if (count > 0)
        std::memcpy(target, text, count);
}

// A boolean takes one byte, and any nonzero value becomes 1. Other kinds take four bytes through
// memcpy, which needs no alignment or cast of the target.
void SetNumber(preferences_t* block, const pref_field_t& field, int32_t value) {
    if (field.kind == pref_kind_t::kBool)
        *FieldOf(block, field) = value ? 1 : 0;
    else
        std::memcpy(FieldOf(block, field), &value, sizeof(value));
}

int32_t NumberOf(const preferences_t* block, const pref_field_t& field) {
    const uint8_t* source = reinterpret_cast<const uint8_t*>(block) + field.offset;
    // A boolean answers its stored byte unchanged; callers test it for nonzero.
    if (field.kind == pref_kind_t::kBool)
        return *source;
    int32_t value;
    std::memcpy(&value, source, sizeof(value));
    return value;
}

// Legacy records: a 32-bit number, one byte for booleans (four are taken too), the text's
// bytes for texts. Records of any other size are not trusted and leave the field alone.
void ReadLegacy(CPreferences& legacy, const pref_field_t& field, preferences_t* block) {
    char buffer[1024];
    std::size_t length = sizeof(buffer);
    // A record the legacy file cannot supply leaves the field's default in place.
    if (legacy.Read(field.legacyClass, field.legacyItem, buffer, &length) != 0)
        return;
    switch (field.kind) {
        case pref_kind_t::kInt: {
            // Only a four-byte record is taken, in native byte order; a record of 2 or 8 bytes is
            // ignored.
            if (length != sizeof(int32_t))
                return;
            int32_t value;
            std::memcpy(&value, buffer, sizeof(value));
            SetNumber(block, field, value);
            return;
        }
        case pref_kind_t::kBool:
            if (length == 1) {
                SetNumber(block, field, buffer[0]);
            } else if (length == sizeof(int32_t)) {
                int32_t value;
                std::memcpy(&value, buffer, sizeof(value));
                SetNumber(block, field, value);
            }
            return;
        case pref_kind_t::kText:
        case pref_kind_t::kPath:
            // strnlen stops at the first NUL or at the record's end, so a record with no
            // terminator is taken whole; SetText then shortens it to the field.
            SetText(block, field, buffer, strnlen(buffer, length));
            return;
    }
}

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
            // The store converts the text to Mac Roman and terminates it within these 1024 bytes,
            // so strlen stays inside the buffer.
            char text[1024];
            if (store.Read(field.key, text, sizeof(text)) == 0)
                SetText(block, field, text, std::strlen(text));
            return;
        }
        case pref_kind_t::kPath: {
            std::vector<uint8_t> bytes;
            // Paths are stored as raw data, not text, so their bytes come back without conversion;
            // the copy is cut at the first NUL.
            if (store.Read(field.key, &bytes) == 0) {
                std::string text(bytes.begin(), bytes.end());
                SetText(block, field, text.c_str(), strnlen(text.c_str(), text.size()));
            }
            return;
        }
    }
}

void WriteField(CPrefStore& store, CPreferences& legacy, const pref_field_t& field,
                const preferences_t* block) {
    // Each kind goes to the property list as its typed value and to the legacy file as raw bytes,
    // in the sizes ReadLegacy accepts back.
    const char* bytes = reinterpret_cast<const char*>(block) + field.offset;
    switch (field.kind) {
        case pref_kind_t::kInt: {
            int32_t value = NumberOf(block, field);
            store.Write(field.key, static_cast<int>(value));
            legacy.Write(field.legacyClass, field.legacyItem, &value, sizeof(value));
            return;
        }
        case pref_kind_t::kBool: {
            uint8_t value = NumberOf(block, field) ? 1 : 0;
            store.Write(field.key, value != 0);
            legacy.Write(field.legacyClass, field.legacyItem, &value, sizeof(value));
            return;
        }
        case pref_kind_t::kText: {
            // Bounded by the field's size, so a field filled to its end without a NUL still stops
            // inside it; the legacy record carries no terminator.
            std::size_t length = strnlen(bytes, field.size);
            std::string text(bytes, length);
            store.Write(field.key, text.c_str());
            legacy.Write(field.legacyClass, field.legacyItem, bytes, length);
            return;
        }
        case pref_kind_t::kPath: {
            std::size_t length = strnlen(bytes, field.size);
            // Paths go to the property list as data with their bytes unchanged, matching what
            // ReadPlist expects.
            store.Write(field.key, bytes, length);
            legacy.Write(field.legacyClass, field.legacyItem, bytes, length);
            return;
        }
    }
}

}  // namespace

CPrefBlock::CPrefBlock() {
    SetDefaultValues(&fPrefs);
}

void CPrefBlock::SetDefaultValues(preferences_t* block) {
    // Zeroing first leaves any byte the table does not describe, padding included, at zero.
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

void CPrefBlock::SetDefaults() {
    SetDefaultValues(&fPrefs);
}

void CPrefBlock::ClampRanges(preferences_t* block) {
    std::size_t count = 0;
    const pref_field_t* fields = PrefFields(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const pref_field_t& field = fields[i];
        // Only integer fields whose minimum is below their maximum are ranged; an entry with equal
        // limits, such as 0 and 0, is left alone.
        if (field.kind != pref_kind_t::kInt || field.minimum >= field.maximum)
            continue;
        int32_t value = NumberOf(block, field);
        // With limits 400 and 1500, 300 becomes 400, 2000 becomes 1500, and 900 stays.
        if (value < field.minimum)
            SetNumber(block, field, field.minimum);
        else if (value > field.maximum)
            SetNumber(block, field, field.maximum);
    }
}

void CPrefBlock::Load(CPrefStore& store, CPreferences& legacy) {
    // Built in a local block, so fPrefs is assigned only once, after every field has been read and
    // clamped.
    preferences_t block;
    SetDefaultValues(&block);
    bool usePlist = false;
    // The choice holds for the whole load. Once a Save has written kUsePlistKey true, the legacy
    // file is no longer read; a missing or false key reads every field from it.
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
    fPrefs = block;
}

void CPrefBlock::Save(CPrefStore& store, CPreferences& legacy) {
    // Clamping fPrefs itself first keeps the live values and the stored ones the same.
    ClampRanges(&fPrefs);
    // Written before the fields so the next Load reads the property list; the legacy file is still
    // written beside it.
    store.Write(kUsePlistKey, true);
    std::size_t count = 0;
    const pref_field_t* fields = PrefFields(&count);
    for (std::size_t i = 0; i < count; ++i)
        WriteField(store, legacy, fields[i], &fPrefs);
    // Only the property list is synced here, and neither the single writes' results nor Sync's
    // reach the caller.
    store.Sync();
}

void CPrefBlock::VideoSizeOf(int32_t index, int* width, int* height) {
    // Indices are clamped first: 0 gives 80x60 as index 1, 12 gives 2400x1800 as index 8, and 5
    // gives 320x240.
    index = std::clamp(index, kMinVideoSize, kMaxVideoSize);
    if (width)
        *width = kVideoSizes[index - 1].width;
    if (height)
        *height = kVideoSizes[index - 1].height;
}

int32_t CPrefBlock::GetChatMarker() const {
    return fPrefs.chatMarker;
}
int32_t CPrefBlock::GetClientTTL() const {
    return fPrefs.clientTTL;
}
int32_t CPrefBlock::GetSessionTimeout() const {
    return fPrefs.sessionTimeout;
}
bool CPrefBlock::GetClientAutoOpen() const {
    return fPrefs.clientAutoOpen != 0;
}
int32_t CPrefBlock::GetVideoSize() const {
    return fPrefs.videoSize;
}
void CPrefBlock::GetVideoSize(int* width, int* height) const {
    // Goes through VideoSizeOf, so a stored index outside 1 to 8 still yields a table entry.
    VideoSizeOf(fPrefs.videoSize, width, height);
}
int32_t CPrefBlock::GetMaxFrameRate() const {
    return fPrefs.maxFrameRate;
}
int32_t CPrefBlock::GetConnectionTimeout() const {
    return fPrefs.connTimeout;
}
int32_t CPrefBlock::GetMOTDTimeout() const {
    return fPrefs.motdTimeout;
}
bool CPrefBlock::GetFixAddressMismatch() const {
    return fPrefs.fixAddrMatch != 0;
}
bool CPrefBlock::GetUseRTP() const {
    return fPrefs.useRTP != 0;
}
bool CPrefBlock::GetEnableListener() const {
    return fPrefs.enableListener != 0;
}
bool CPrefBlock::GetShowLocalFrameRate() const {
    return fPrefs.showLocalFrameRate != 0;
}
bool CPrefBlock::GetUseQuicktimeVid() const {
    return true;
}
bool CPrefBlock::GetAutoFilterChat() const {
    return fPrefs.autoFilterChat != 0;
}
bool CPrefBlock::GetUpdateCheck() const {
    return fPrefs.updateCheck != 0;
}
bool CPrefBlock::GetLogChat() const {
    return fPrefs.logChat != 0;
}
bool CPrefBlock::GetUseVideoBanner() const {
    return fPrefs.useVideoBanner != 0;
}
bool CPrefBlock::GetESCHidesZorvi() const {
    // True only when CPreferences::HasCMV() answers true and the stored byte is nonzero.
    return CPreferences::HasCMV() && fPrefs.escHidesZorvi != 0;
}
bool CPrefBlock::GetTypingIndicator() const {
    return fPrefs.typingIndicator != 0;
}
const char* CPrefBlock::GetVidBannerText() const {
    return fPrefs.vidBannerText;
}
const char* CPrefBlock::GetLogViewer() const {
    return fPrefs.logViewer;
}
int32_t CPrefBlock::GetPacketSize() const {
    return fPrefs.maxPacketSize;
}
bool CPrefBlock::GetShowFlag() const {
    return fPrefs.showFlag != 0;
}
const char* CPrefBlock::GetFlagName() const {
    return fPrefs.flagName;
}
