#pragma once

#include <cstddef>
#include <string>

#include "foundation/CReference.h"

struct __db;  // Berkeley DB's 1.85 handle, kept out of callers' headers

// A key-value database file (Berkeley DB, 1.85 interface). Keys and values are byte strings
// with explicit lengths; with the B-tree type, iteration runs in the byte order of the keys.
//
// Every Cdb on the same file in this process shares one open handle and one lock: two
// writing handles on one file corrupt it, and the settings file is used from several threads.
// The handle is closed when the last Cdb on the file goes.
//
// A file that cannot be opened reports "dbopen: <system message>" on standard error and
// leaves a Cdb without a handle: every operation then fails with -1, which callers treat
// like an empty database.
class Cdb : public CReference {
public:
    static constexpr int kBTree = 0;  // the 1.85 DB_BTREE type value

    // path null gives a private in-memory database (flags must include O_CREAT).
    Cdb(const char* path, int flags, int mode, int type = kBTree, const void* openInfo = nullptr);
    ~Cdb() override;

    bool IsOpen() const { return fFile != nullptr; }

    // 0 stored (an existing record is replaced); -1 without a handle or on error.
    int Put(const void* key, std::size_t keyLength, const void* data, std::size_t dataLength);
    // 0 found, 1 not found, -1 without a handle or on error. When found, the value is not
    // empty and a buffer is given, at most `capacity` bytes of it are copied and the number
    // copied is stored in *length; otherwise neither is touched. A longer stored value is
    // cut to the capacity (GetSize gives its full length).
    int Get(const void* key, std::size_t keyLength, void* buffer, std::size_t capacity,
            std::size_t* length);
    int GetSize(const void* key, std::size_t keyLength, std::size_t* size);
    // 0 deleted, 1 not found, -1 without a handle or on error.
    int Del(const void* key, std::size_t keyLength);
    int Sync(unsigned flags = 0);

    // Iteration in key order: `first` starts over, otherwise continues after the last record
    // returned. 0 while records come, 1 at the end, -1 without a handle or on error. The
    // pointers stay valid only until the next operation on the same file.
    int Seq(const void** key, std::size_t* keyLength, const void** data, std::size_t* dataLength,
            bool first);
    // Copies at most `capacity` bytes of the next value, as Get does.
    int GetNext(bool first, void* buffer, std::size_t capacity, std::size_t* length);
    int GetNextKey(bool first, const void** key, std::size_t* keyLength);

    // How many Cdb objects of this process have `path` open (0 when none).
    static int OpenCount(const char* path);

    struct shared_file_t;

private:
    shared_file_t* fFile = nullptr;
};
