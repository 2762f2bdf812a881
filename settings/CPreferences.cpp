/*
 * Keeps legacy settings in a shared Cdb key-value file, addressed by a record class and an item.
 * Each record method builds an 8-byte key from two 32-bit codes in machine byte order and passes
 * it, with raw bytes, to the Cdb handle. The object holds one reference on that handle and drops
 * it in its destructor. Writes and deletes sync the database right after they change it, so each
 * call stands on disk by itself. Whole keys of other sizes go through SaveKey, KeyExists and the
 * key-list pair, which walk every key in turn. Static helpers compact a database file into a copy
 * and swap it in, and hold the process-wide extended-mode flag read from a marker file.
 */
#include "settings/CPreferences.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "foundation/AppPaths.h"
#include "foundation/Cdb.h"
#include "settings/AtomicFile.h"

namespace {

// Read-write and created when absent; compaction opens both the source and its copy with these
// same flags.
constexpr int kOpenFlags = O_RDWR | O_CREAT;
constexpr int kOpenMode = 0600;

// Process-wide extended-mode flag, off until SetupCMV or SetCMVForTesting sets it; atomic so it
// can be set and read from different threads.
std::atomic<bool> gHasCMV{false};

// Passed to Cdb as its raw bytes, class first and then item, with sizeof(key) as the key length.
struct record_key_t {
    uint32_t recordClass;
    uint32_t item;
};

record_key_t MakeKey(uint32_t recordClass, uint32_t item) {
    return record_key_t{recordClass, item};  // machine byte order, as the file has always had
}

// An empty path (no configuration folder) gives a null database, and every method then fails with
// -1 or false.
Cdb* OpenDb(const std::string& path) {
    if (path.empty())
        return nullptr;
    return new Cdb(path.c_str(), kOpenFlags, kOpenMode);
}

}  // namespace

std::string CPreferences::SettingsPath() {
    std::string folder = AppFolderPath(AppFolder::kConfig);
    return folder.empty() ? std::string() : folder + "/" + kFileName;
}

CPreferences::CPreferences() : fDb(OpenDb(SettingsPath())) {}

CPreferences::CPreferences(const std::string& path) : fDb(OpenDb(path)) {}

// An already opened database: RefAdd gives this object a reference of its own, which the
// destructor's RefDel gives back.
CPreferences::CPreferences(Cdb* db) : fDb(db) {
    if (fDb)
        fDb->RefAdd();
}

CPreferences::~CPreferences() {
    if (fDb)
        fDb->RefDel();
}

bool CPreferences::IsOpen() const {
    return fDb && fDb->IsOpen();
}

// Asks for the size first, so an empty record returns length 0 without a Get. Any GetSize result
// other than 0, such as 1 for not found, is returned unchanged. Otherwise Get copies at most the
// capacity in *length and writes back how many bytes it copied.
int CPreferences::Read(uint32_t recordClass, uint32_t item, void* buffer, std::size_t* length) {
    if (!fDb || !length)
        return -1;
    record_key_t key = MakeKey(recordClass, item);
    std::size_t size = 0;
    int result = fDb->GetSize(&key, sizeof(key), &size);
    if (result != 0)
        return result;
    if (size == 0) {
        *length = 0;
        return 0;
    }
    return fDb->Get(&key, sizeof(key), buffer, *length, length);
}

int CPreferences::Write(uint32_t recordClass, uint32_t item, const void* bytes,
                        std::size_t length) {
    if (!fDb)
        return -1;
    // A put replaces the record in place: deleting first would lose it on a crash between.
    record_key_t key = MakeKey(recordClass, item);
    if (fDb->Put(&key, sizeof(key), bytes, length) != 0)
        return -1;
    // Syncs after every put, so a 0 result means the record has been flushed; a failed sync turns
    // the result into -1.
    return fDb->Sync(0) == 0 ? 0 : -1;
}

int CPreferences::Delete(uint32_t recordClass, uint32_t item) {
    if (!fDb)
        return -1;
    record_key_t key = MakeKey(recordClass, item);
    // Only the Del result is returned; the result of the sync that follows is not checked.
    int result = fDb->Del(&key, sizeof(key));
    fDb->Sync(0);
    return result;
}

int CPreferences::SaveHandle(uint32_t item, const std::vector<uint8_t>& block) {
    return Write(kPrefClassHandle, item, block.data(), block.size());
}

int CPreferences::GetHandle(uint32_t item, std::vector<uint8_t>* block) {
    if (!fDb || !block)
        return -1;
    record_key_t key = MakeKey(kPrefClassHandle, item);
    std::size_t size = 0;
    int result = fDb->GetSize(&key, sizeof(key), &size);
    if (result != 0)
        return result;
    // Sized from GetSize so a single Get brings the whole record. The result is built in a local
    // vector and moved into *block only on success, so every failure leaves the caller's block as
    // it was.
    std::vector<uint8_t> read(size);
    std::size_t length = 0;
    if (size > 0 && fDb->Get(&key, sizeof(key), read.data(), read.size(), &length) != 0)
        return -1;
    // For an empty record no Get runs and length stays 0; otherwise the vector shrinks to the
    // count Get reported.
    read.resize(size > 0 ? length : 0);
    *block = std::move(read);
    return 0;
}

int CPreferences::DeleteHandle(uint32_t item) {
    return Delete(kPrefClassHandle, item);
}

int CPreferences::SaveKey(const void* key, std::size_t length) {
    if (!fDb || !key || length == 0)
        return -1;
    // The key itself is the information: its value is zero bytes.
    if (fDb->Put(key, length, "", 0) != 0)
        return -1;
    return fDb->Sync(0) == 0 ? 0 : -1;
}

bool CPreferences::KeyExists(const void* key, std::size_t length) {
    if (!fDb || !key || length == 0)
        return false;
    std::size_t size = 0;
    // Existence is only GetSize succeeding; the size is ignored, since SaveKey stores empty
    // values.
    return fDb->GetSize(key, length, &size) == 0;
}

int CPreferences::GetKeyList(uint32_t code, std::vector<uint8_t>* list, std::size_t slotLength,
                             int* count) {
    // slotLength must hold at least the 32-bit code, or no key could ever match.
    if (!fDb || !list || !count || slotLength < sizeof(code))
        return -1;
    list->clear();
    *count = 0;
    const void* key = nullptr;
    std::size_t keyLength = 0;
    // GetNextKey(true) starts at the first key and later calls go on from there. The loop stops on
    // any non-zero result, and only 1 (the end of the keys) counts as success.
    int result = fDb->GetNextKey(true, &key, &keyLength);
    for (; result == 0; result = fDb->GetNextKey(false, &key, &keyLength)) {
        // Keys shorter than the code or longer than a slot are skipped. Example: with slotLength
        // 12, a 10-byte key that starts with the code fills one 12-byte slot, followed by two zero
        // bytes.
        if (keyLength < sizeof(code) || keyLength > slotLength)
            continue;
        uint32_t first;
        // memcpy reads the first word without assuming the key is aligned; it is compared in
        // machine order.
        std::memcpy(&first, key, sizeof(first));
        if (first != code)
            continue;
        std::size_t offset = list->size();
        list->resize(offset + slotLength, 0);
        std::memcpy(list->data() + offset, key, keyLength);
        ++*count;
    }
    return result == 1 ? 0 : -1;
}

int CPreferences::DeleteKeyList(const std::vector<uint8_t>& list, std::size_t slotLength,
                                int count) {
    // The list must hold count whole slots. Each slot is passed to Del as a key of exactly
    // slotLength bytes, Del results are ignored, and only the final sync decides the return.
    if (!fDb || slotLength == 0 || count < 0 ||
        list.size() < slotLength * static_cast<std::size_t>(count))
        return -1;
    for (int i = 0; i < count; ++i)
        fDb->Del(list.data() + slotLength * static_cast<std::size_t>(i), slotLength);
    return fDb->Sync(0) == 0 ? 0 : -1;
}

int CPreferences::Compact(const char* fileName) {
    // Only a bare file name in the configuration folder is accepted: a null or empty name, or one
    // containing a slash, returns -1.
    if (!fileName || !*fileName || std::strchr(fileName, '/'))
        return -1;
    std::string folder = AppFolderPath(AppFolder::kConfig);
    if (folder.empty())
        return -1;
    return CompactFile(folder + "/" + fileName);
}

int CPreferences::CompactFile(const std::string& path) {
    // The copy is the same path with ".tmp" appended, so it sits in the same folder as the
    // original.
    std::string copyPath = path + ".tmp";
    unlink(copyPath.c_str());  // a copy left by an interrupted run
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return -1;  // nothing to compact

    bool copiedAll = true;
    {
        // Both handles live only inside this block, so they are closed before the open-count check
        // and the replace.
        Cdb source(path.c_str(), kOpenFlags, kOpenMode);
        Cdb copy(copyPath.c_str(), kOpenFlags, kOpenMode);
        if (!source.IsOpen() || !copy.IsOpen())
            copiedAll = false;
        const void* key;
        const void* data;
        std::size_t keyLength, dataLength;
        // Seq(true) starts at the first record and 1 marks the end. A run that ends on anything
        // else, a failed put or a failed sync leaves copiedAll false.
        int result = copiedAll ? source.Seq(&key, &keyLength, &data, &dataLength, true) : -1;
        for (; copiedAll && result == 0;
             result = source.Seq(&key, &keyLength, &data, &dataLength, false)) {
            if (copy.Put(key, keyLength, data, dataLength) != 0)
                copiedAll = false;
        }
        if (result != 1 || copy.Sync(0) != 0)
            copiedAll = false;
    }
    // Someone else in this process still has the file open: its handle would keep writing to
    // the replaced file, so the old one stays.
    if (!copiedAll || Cdb::OpenCount(path.c_str()) > 0) {
        unlink(copyPath.c_str());
        return -1;
    }
    // Reached only when every record was copied and no Cdb in this process still has the path
    // open.
    return ReplaceFileWith(copyPath, path);
}

void CPreferences::SetupCMV() {
    std::string folder = AppFolderPath(AppFolder::kConfig);
    bool readable = false;
    if (!folder.empty()) {
        // Only whether the marker opens for reading matters; its content is never read.
        int fd = open((folder + "/cmv").c_str(), O_RDONLY | O_CLOEXEC);
        readable = fd >= 0;
        if (fd >= 0)
            close(fd);
    }
    gHasCMV = readable;
}

bool CPreferences::HasCMV() {
    return gHasCMV;
}

void CPreferences::SetCMVForTesting(bool on) {
    gHasCMV = on;
}

// Writes "-" when extended mode is off, whatever the address; a null text or zero capacity writes
// nothing.
void CPreferences::ClientAddressStr(char* text, std::size_t capacity, uint32_t address) {
    if (!text || capacity == 0)
        return;
    if (!HasCMV()) {
        std::snprintf(text, capacity, "-");
        return;
    }
    char dotted[INET_ADDRSTRLEN] = "-";
    in_addr value{};
    // The value is stored as given, so the caller must pass it in network order for inet_ntop to
    // print it in the usual dotted order.
    value.s_addr = address;
    inet_ntop(AF_INET, &value, dotted, sizeof(dotted));
    std::snprintf(text, capacity, "%s", dotted);
}
