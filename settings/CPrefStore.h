#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// A window or pane rectangle as the preference store keeps it.
struct pref_rect_t {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The property-list preference store: one dictionary kept in memory and written as an XML
// property list to one file. Texts are Mac Roman bytes in the program and UTF-8 in the
// file. Every Read returns 0 and fills its output only when the key holds a value of the
// right kind; otherwise -1 with the output unchanged. Writes change memory; Sync puts the
// store on disk (atomically). Safe to use from several threads.
class CPrefStore {
public:
    // Loads `path` if it exists; a file that is not a property list dictionary gives an
    // empty store (and is kept as "<path>.damaged" when the store is first synced).
    explicit CPrefStore(std::string path);
    ~CPrefStore();
    CPrefStore(const CPrefStore&) = delete;
    CPrefStore& operator=(const CPrefStore&) = delete;

    // Loads a property list from memory instead of the file (what the fuzz target feeds).
    bool LoadFromBytes(const char* bytes, std::size_t length);

    int Read(const char* key, int* value) const;
    int Read(const char* key, bool* value) const;
    int Read(const char* key, char* text, std::size_t capacity) const;  // NUL-terminated
    int Read(const char* key, void* buffer, std::size_t capacity, std::size_t* length) const;
    int Read(const char* key, std::vector<uint8_t>* block) const;
    int Read(const char* key, pref_rect_t* rect) const;

    int Write(const char* key, int value);
    int Write(const char* key, bool value);
    int Write(const char* key, const char* text);
    int WritePrefixed(const char* key, const unsigned char* prefixedText);
    int Write(const char* key, const void* bytes, std::size_t length);
    int Write(const char* key, const std::vector<uint8_t>& block);
    int Write(const char* key, const pref_rect_t* rect);

    int Delete(const char* key);
    int Sync();

    const std::string& Path() const { return fPath; }

private:
    void* Item(const char* key, int kind) const;
    int Set(const char* key, void* node);

    std::string fPath;
    void* fDict = nullptr;  // plist_t
    bool fDirty = false;
    bool fDamaged = false;
    mutable std::mutex fLock;
};
