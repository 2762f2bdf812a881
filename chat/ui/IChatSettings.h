#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Where the chat window keeps its settings: each read tries the property-list store first
// and the legacy settings file (class PREF, item `legacyCode`) second; each write goes to
// both. The application adapts its two stores (see CChatSettingsStores.h); tests pass a map.
class IChatSettings {
public:
    virtual ~IChatSettings() = default;
    // False when neither store has the setting; `value` is then unchanged.
    virtual bool ReadInt(const char* key, uint32_t legacyCode, int* value) const = 0;
    virtual void WriteInt(const char* key, uint32_t legacyCode, int value) = 0;
    // Check boxes: a boolean in the property list, one byte in the legacy file.
    virtual bool ReadBool(const char* key, uint32_t legacyCode, bool* value) const = 0;
    virtual void WriteBool(const char* key, uint32_t legacyCode, bool value) = 0;
    virtual bool ReadText(const char* key, uint32_t legacyCode, std::string* text) const = 0;
    virtual void WriteText(const char* key, uint32_t legacyCode, std::string_view text) = 0;
    // Minutes between chat markers (kChatMarker of the preferences; 0 = none).
    virtual int ChatMarkerMinutes() const = 0;
};
