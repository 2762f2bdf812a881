#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Cdb;

// A four-character code as a 32-bit number, first character in the high byte.
constexpr uint32_t PrefCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Record classes of the legacy settings file.
constexpr uint32_t kPrefClassSetting = PrefCode("PREF");
constexpr uint32_t kPrefClassPointer = PrefCode("PNTR");
constexpr uint32_t kPrefClassString = PrefCode("STRG");
constexpr uint32_t kPrefClassHandle = PrefCode("HNDL");
constexpr uint32_t kPrefClassWindow = PrefCode("WIND");
constexpr uint32_t kPrefClassVisible = PrefCode("WINV");

// The legacy settings file "Settings" in the configuration folder: a B-tree database whose
// keys are 8 bytes, class then item, each a 32-bit code in the machine's byte order, and
// whose values are raw bytes. Other whole keys (the deny list's) live beside them.
//
// Every CPreferences on the file shares one open database (see Cdb). Without a folder or a
// readable file every read fails and every write does nothing.
class CPreferences {
public:
    static constexpr const char* kFileName = "Settings";

    CPreferences();                                  // the application's settings file
    explicit CPreferences(const std::string& path);  // a settings file elsewhere (tests)
    explicit CPreferences(Cdb* db);  // an open database; takes a reference of its own
    ~CPreferences();
    CPreferences(const CPreferences&) = delete;
    CPreferences& operator=(const CPreferences&) = delete;

    bool IsOpen() const;

    // `length` gives the buffer's capacity and receives the number of bytes read; a longer
    // record is cut to the capacity. 0 found, 1 not found, -1 without a file or on error.
    int Read(uint32_t recordClass, uint32_t item, void* buffer, std::size_t* length);
    // Replaces the record and flushes the file. 0 or -1.
    int Write(uint32_t recordClass, uint32_t item, const void* bytes, std::size_t length);
    int Delete(uint32_t recordClass, uint32_t item);

    int SaveHandle(uint32_t item, const std::vector<uint8_t>& block);
    // 0 with the whole block, otherwise non-zero and the block unchanged.
    int GetHandle(uint32_t item, std::vector<uint8_t>* block);
    int DeleteHandle(uint32_t item);

    // Whole keys of other sizes, stored with an empty value.
    int SaveKey(const void* key, std::size_t length);
    bool KeyExists(const void* key, std::size_t length);
    // Every key whose first 32-bit word (machine order) is `code` and whose length is at
    // most `slotLength`, each copied into a zero-padded slot of that length.
    int GetKeyList(uint32_t code, std::vector<uint8_t>* list, std::size_t slotLength, int* count);
    int DeleteKeyList(const std::vector<uint8_t>& list, std::size_t slotLength, int count);

    // Rewrites the database file `fileName` of the configuration folder into a fresh copy.
    // The copy replaces the old file only when every record was copied. 0 or -1.
    static int Compact(const char* fileName);
    static int CompactFile(const std::string& path);

    // Extended mode: on when the marker file "cmv" of the configuration folder can be read
    // at start-up. SetupCMV looks once; HasCMV answers for the whole run.
    static void SetupCMV();
    static bool HasCMV();
    static void SetCMVForTesting(bool on);
    // The dotted form of a network-order address in extended mode, "-" otherwise.
    static void ClientAddressStr(char* text, std::size_t capacity, uint32_t address);

    static std::string SettingsPath();  // empty without a configuration folder

private:
    Cdb* fDb = nullptr;
};
