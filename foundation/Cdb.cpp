/*
 * Wraps a 1.85-style dbopen handle so that every Cdb opened on the same file shares one handle and
 * one lock, with users counting the holders. The constructor looks the canonical path up in a
 * process-wide registry and opens the file only on a miss. The destructor closes the file and
 * forgets it when the last user goes. A null path gives a private in-memory database outside the
 * registry. Each data call locks the shared handle, and a Cdb whose open failed answers −1 to
 * every data call.
 */
#include "foundation/Cdb.h"

// clang-format off
#include <sys/types.h>
#include <fcntl.h>
#include <db_185.h>
// clang-format on

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "foundation/CMutex.h"

struct Cdb::shared_file_t {
    DB* db = nullptr;
    CMutex lock;
    int users = 0;
    std::string key;  // registry key; empty for a private in-memory database
};

namespace {

// Open files by canonical path. Opening and the final close both happen under this lock, so
// a file is never open twice, not even while its last user is closing it.
std::mutex gRegistryLock;
std::map<std::string, Cdb::shared_file_t*>& Registry() {
    static auto* registry = new std::map<std::string, Cdb::shared_file_t*>;
    return *registry;
}

// The folder resolved, the name kept: the file itself may not exist yet.
std::string CanonicalPath(const char* path) {
    const std::filesystem::path file(path);
    std::filesystem::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    // The folder must exist to be resolved; otherwise the path as given becomes the key.
    if (error)
        return file.string();
    // With a folder a present, "b.db" and "a/../b.db" both resolve to the current folder joined
    // with "b.db", so they share one entry.
    return (resolved / file.filename()).string();
}

DB* OpenDb(const char* path, int flags, int mode, int type, const void* openInfo) {
    DB* db = dbopen(path, flags, mode, static_cast<DBTYPE>(type), openInfo);
    if (!db)
        perror("dbopen");
    return db;
}

DBT MakeDbt(const void* bytes, std::size_t length) {
    DBT dbt;
    dbt.data = const_cast<void*>(bytes);
    dbt.size = length;
    return dbt;
}

// Maps the 1.85 results (0, 1 special, -1) onto ours.
int Result(int status) {
    if (status == RET_SUCCESS)
        return 0;
    if (status == RET_SPECIAL)
        return 1;
    return -1;
}

void CopyValue(const DBT& value, void* buffer, std::size_t capacity, std::size_t* length) {
    if (value.size == 0 || !buffer)
        return;
    // Truncates to capacity: a 10-byte value copied into a 4-byte buffer copies 4 bytes and
    // reports 4. An empty value or a null buffer leaves both the buffer and the length untouched.
    std::size_t count = value.size < capacity ? value.size : capacity;
    std::memcpy(buffer, value.data, count);
    if (length)
        *length = count;
}

}  // namespace

Cdb::Cdb(const char* path, int flags, int mode, int type, const void* openInfo) {
    if (!path) {
        // A null file name makes dbopen build an in-memory database, which is kept out of the
        // registry with an empty key.
        DB* db = OpenDb(nullptr, flags, mode, type, openInfo);
        if (!db)
            return;
        fFile = new shared_file_t;
        fFile->db = db;
        fFile->users = 1;
        return;
    }
    std::string key = CanonicalPath(path);
    // Held from the lookup through registration, so two threads opening the same path cannot both
    // open the file.
    std::lock_guard<std::mutex> guard(gRegistryLock);
    auto found = Registry().find(key);
    if (found != Registry().end()) {
        fFile = found->second;
        ++fFile->users;
        return;
    }
    DB* db = OpenDb(path, flags, mode, type, openInfo);
    if (!db)
        return;
    fFile = new shared_file_t;
    fFile->db = db;
    fFile->users = 1;
    fFile->key = key;
    Registry()[key] = fFile;
}

Cdb::~Cdb() {
    if (!fFile)
        return;
    // A private database is in no registry, so only a shared one needs the registry lock around
    // its count.
    std::unique_lock<std::mutex> guard(gRegistryLock, std::defer_lock);
    if (!fFile->key.empty())
        guard.lock();
    if (--fFile->users > 0)
        return;
    {
        CStMutex locked(fFile->lock);
        fFile->db->close(fFile->db);
        fFile->db = nullptr;
    }
    // Forgotten before the entry is freed, so a later open of the path opens the file afresh
    // instead of finding a freed entry.
    if (!fFile->key.empty())
        Registry().erase(fFile->key);
    delete fFile;
    fFile = nullptr;
}

int Cdb::OpenCount(const char* path) {
    if (!path)
        return 0;
    std::string key = CanonicalPath(path);
    std::lock_guard<std::mutex> guard(gRegistryLock);
    auto found = Registry().find(key);
    return found == Registry().end() ? 0 : found->second->users;
}

int Cdb::Put(const void* key, std::size_t keyLength, const void* data, std::size_t dataLength) {
    if (!fFile)
        return -1;
    CStMutex locked(fFile->lock);
    DBT keyDbt = MakeDbt(key, keyLength);
    DBT dataDbt = MakeDbt(data, dataLength);
    // With flags 0, put replaces an existing value; any status other than success is reported as
    // −1.
    return fFile->db->put(fFile->db, &keyDbt, &dataDbt, 0) == RET_SUCCESS ? 0 : -1;
}

int Cdb::Get(const void* key, std::size_t keyLength, void* buffer, std::size_t capacity,
             std::size_t* length) {
    if (!fFile)
        return -1;
    CStMutex locked(fFile->lock);
    DBT keyDbt = MakeDbt(key, keyLength);
    DBT value = MakeDbt(nullptr, 0);
    // Here 1 means the key was not found; the buffer and the length are then left alone.
    int result = Result(fFile->db->get(fFile->db, &keyDbt, &value, 0));
    if (result == 0)
        CopyValue(value, buffer, capacity, length);
    return result;
}

int Cdb::GetSize(const void* key, std::size_t keyLength, std::size_t* size) {
    if (!fFile)
        return -1;
    CStMutex locked(fFile->lock);
    DBT keyDbt = MakeDbt(key, keyLength);
    DBT value = MakeDbt(nullptr, 0);
    int result = Result(fFile->db->get(fFile->db, &keyDbt, &value, 0));
    // Reports the stored size without copying, so a caller can size a buffer before calling Get.
    if (result == 0 && size)
        *size = value.size;
    return result;
}

int Cdb::Del(const void* key, std::size_t keyLength) {
    if (!fFile)
        return -1;
    CStMutex locked(fFile->lock);
    DBT keyDbt = MakeDbt(key, keyLength);
    return Result(fFile->db->del(fFile->db, &keyDbt, 0));
}

int Cdb::Sync(unsigned flags) {
    if (!fFile)
        return -1;
    CStMutex locked(fFile->lock);
    // The library's status is returned as is, without passing through Result.
    return fFile->db->sync(fFile->db, flags);
}

int Cdb::Seq(const void** key, std::size_t* keyLength, const void** data, std::size_t* dataLength,
             bool first) {
    if (!fFile)
        return -1;
    CStMutex locked(fFile->lock);
    DBT keyDbt = MakeDbt(nullptr, 0);
    DBT value = MakeDbt(nullptr, 0);
    // first picks R_FIRST to restart at the first record; otherwise R_NEXT continues the cursor,
    // and 1 means no records remain.
    int result = Result(fFile->db->seq(fFile->db, &keyDbt, &value, first ? R_FIRST : R_NEXT));
    if (result != 0)
        return result;
    // The pointers are the library's own, not copies.
    if (key)
        *key = keyDbt.data;
    if (keyLength)
        *keyLength = keyDbt.size;
    if (data)
        *data = value.data;
    if (dataLength)
        *dataLength = value.size;
    return 0;
}

int Cdb::GetNext(bool first, void* buffer, std::size_t capacity, std::size_t* length) {
    if (!fFile)
        return -1;
    CStMutex locked(fFile->lock);
    DBT keyDbt = MakeDbt(nullptr, 0);
    DBT value = MakeDbt(nullptr, 0);
    int result = Result(fFile->db->seq(fFile->db, &keyDbt, &value, first ? R_FIRST : R_NEXT));
    if (result == 0)
        CopyValue(value, buffer, capacity, length);
    return result;
}

int Cdb::GetNextKey(bool first, const void** key, std::size_t* keyLength) {
    return Seq(key, keyLength, nullptr, nullptr, first);
}
