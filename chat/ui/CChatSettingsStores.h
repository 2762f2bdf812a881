/*
 * Implements the chat window's settings over two stores. Each read tries the property-list store
 * first and falls back to the legacy file only when that read returns nonzero. Each write goes to
 * both stores, so either one can serve the next read. Legacy numbers may be four, two or one byte
 * long and are widened to int. Booleans are written as one byte and read back as true when
 * nonzero. The chat-marker interval comes from the supplied callback, or is 15 minutes when none
 * was given.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "chat/ui/IChatSettings.h"

// The chat window's settings over the application's two stores, without the chat library
// depending on the application: `PrefStore` is the property-list store (CPrefStore) and
// `Legacy` the legacy settings file (CPreferences). Numbers are kept in the legacy file as
// 32-bit values in the machine's order, texts as their bytes.
template <class PrefStore, class Legacy>
class CChatSettingsStores : public IChatSettings {
public:
    static constexpr uint32_t kLegacyClass = 0x50524546;  // 'PREF'

    CChatSettingsStores(PrefStore& store, Legacy& legacy, std::function<int()> chatMarker)
        : fStore(store), fLegacy(legacy), fChatMarker(std::move(chatMarker)) {}

    // A zero return from the store means found. Any other return falls through to the legacy file,
    // and a failure there makes the whole read return false.
    bool ReadInt(const char* key, uint32_t legacyCode, int* value) const override {
        if (fStore.Read(key, value) == 0)
            return true;
        return ReadLegacyNumber(legacyCode, value);
    }

    void WriteInt(const char* key, uint32_t legacyCode, int value) override {
        fStore.Write(key, value);
        // Fixed at 32 bits so the legacy record is four bytes long, the case ReadLegacyNumber
        // reads back as int32_t.
        const int32_t number = value;
        fLegacy.Write(kLegacyClass, legacyCode, &number, sizeof number);
    }

    bool ReadBool(const char* key, uint32_t legacyCode, bool* value) const override {
        if (fStore.Read(key, value) == 0)
            return true;
        int number = 0;
        if (!ReadLegacyNumber(legacyCode, &number))
            return false;
        *value = number != 0;
        return true;
    }

    void WriteBool(const char* key, uint32_t legacyCode, bool value) override {
        fStore.Write(key, value);
        // One byte, which ReadLegacyNumber's one-byte case reads back and ReadBool then turns into
        // true for anything nonzero.
        const uint8_t byte = value ? 1 : 0;
        fLegacy.Write(kLegacyClass, legacyCode, &byte, sizeof byte);
    }

    bool ReadText(const char* key, uint32_t legacyCode, std::string* text) const override {
        // Zeroed so a text shorter than the buffer still ends in a terminator when it is copied
        // into *text.
        char buffer[256] = {};
        if (fStore.Read(key, buffer, sizeof buffer) == 0) {
            *text = buffer;
            return true;
        }
        // One byte of the buffer is held back from the legacy read. The min below also bounds the
        // copy if the store reports a length longer than the buffer.
        std::size_t length = sizeof buffer - 1;
        if (fLegacy.Read(kLegacyClass, legacyCode, buffer, &length) != 0)
            return false;
        text->assign(buffer, std::min(length, sizeof buffer - 1));
        return true;
    }

    void WriteText(const char* key, uint32_t legacyCode, std::string_view text) override {
        // Copied so the property store gets a terminated C string. The legacy record gets the
        // bytes alone, with no terminator.
        const std::string copy(text);
        fStore.Write(key, copy.c_str());
        fLegacy.Write(kLegacyClass, legacyCode, copy.data(), copy.size());
    }

    int ChatMarkerMinutes() const override { return fChatMarker ? fChatMarker() : 15; }

private:
    // 32-bit, 16-bit or one-byte numbers, in the machine's order.
    bool ReadLegacyNumber(uint32_t legacyCode, int* value) const {
        unsigned char bytes[4] = {};
        std::size_t length = sizeof bytes;
        if (fLegacy.Read(kLegacyClass, legacyCode, bytes, &length) != 0)
            return false;
        // Only lengths 4, 2 and 1 are accepted, and an empty or three-byte record fails. A
        // two-byte 0xFFFF sign-extends to -1, while a one-byte 0xFF reads as 255.
        if (length == 4) {
            int32_t number = 0;
            std::memcpy(&number, bytes, 4);
            *value = number;
        } else if (length == 2) {
            int16_t number = 0;
            std::memcpy(&number, bytes, 2);
            *value = number;
        } else if (length == 1) {
            *value = bytes[0];
        } else {
            return false;
        }
        return true;
    }

    PrefStore& fStore;
    Legacy& fLegacy;
    std::function<int()> fChatMarker;
};
