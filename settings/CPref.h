#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "settings/CPrefStore.h"

// The application's property-list preference store, reached through static functions as
// every window does. The store is the file "zorvi.plist" in the configuration folder unless
// one was installed with SetStore (tests install their own).
class CPref {
public:
    static int Read(const char* key, int* value) { return Store().Read(key, value); }
    static int Read(const char* key, bool* value) { return Store().Read(key, value); }
    static int Read(const char* key, char* text, std::size_t capacity) {
        return Store().Read(key, text, capacity);
    }
    static int Read(const char* key, void* buffer, std::size_t capacity, std::size_t* length) {
        return Store().Read(key, buffer, capacity, length);
    }
    static int Read(const char* key, std::vector<uint8_t>* block) {
        return Store().Read(key, block);
    }
    static int Read(const char* key, pref_rect_t* rect) { return Store().Read(key, rect); }

    static int Write(const char* key, int value) { return Store().Write(key, value); }
    static int Write(const char* key, bool value) { return Store().Write(key, value); }
    static int Write(const char* key, const char* text) { return Store().Write(key, text); }
    static int WritePrefixed(const char* key, const unsigned char* text) {
        return Store().WritePrefixed(key, text);
    }
    static int Write(const char* key, const void* bytes, std::size_t length) {
        return Store().Write(key, bytes, length);
    }
    static int Write(const char* key, const std::vector<uint8_t>& block) {
        return Store().Write(key, block);
    }
    static int Write(const char* key, const pref_rect_t* rect) { return Store().Write(key, rect); }

    static int Delete(const char* key) { return Store().Delete(key); }
    static int Sync() { return Store().Sync(); }

    // Installs `store` (kept by the caller, outliving its installation); null goes back to
    // the application's own store, opened afresh on next use.
    static void SetStore(CPrefStore* store);
    static CPrefStore& Store();
};
