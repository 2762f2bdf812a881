/*
 * Tests Cdb, a key-value store kept in a Berkeley DB file. Put, Get, GetSize and Del return 0 on
 * success, 1 for a missing key, and -1 when the database is not open. GetNextKey, GetNext and Seq
 * walk keys in byte order, restarting when passed true. Cdb objects on the same file share one
 * handle, counted by OpenCount, and a null path gives an in-memory database. A file that cannot be
 * opened prints "dbopen: " and the object then acts as empty.
 */
#include "foundation/Cdb.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::string;  // keys and values with any bytes, NULs included

// Each test gets a fresh temporary folder with the file Settings inside, removed in TearDown.
class CdbTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zorvi-db-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fPath = fFolder + "/Settings";
    }
    void TearDown() override { std::system(("rm -rf '" + fFolder + "'").c_str()); }

    // Returns a heap object because RefDel deletes it on the last reference.
    Cdb* Open(const std::string& path) { return new Cdb(path.c_str(), O_RDWR | O_CREAT, 0600); }

    std::string fFolder;
    std::string fPath;
};

// Explicit lengths let keys and values containing zero bytes be stored whole.
int PutText(Cdb& db, const Bytes& key, const Bytes& value) {
    return db.Put(key.data(), key.size(), value.data(), value.size());
}

// true starts at the first key and false continues; the loop ends at the first nonzero result, 1
// for the end or -1 for an error.
std::vector<Bytes> KeysInOrder(Cdb& db) {
    std::vector<Bytes> keys;
    const void* key = nullptr;
    std::size_t length = 0;
    for (int result = db.GetNextKey(true, &key, &length); result == 0;
         result = db.GetNextKey(false, &key, &length))
        keys.emplace_back(static_cast<const char*>(key), length);
    return keys;
}

// Handles only digits and lowercase letters, which is all the dump's hex output uses.
int FromHex(char c) {
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

// Keys as Berkeley DB's own dump tool lists them (hex format: key line, value line).
std::vector<Bytes> DumpedKeys(const std::string& path) {
    std::vector<Bytes> keys;
    std::string command = "db5.3_dump '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return keys;
    char line[4096];
    bool inData = false;
    bool isKey = true;
    while (fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        // Lines up to HEADER=END are header; after it, lines alternate between key and value.
        if (text.starts_with("HEADER=END")) {
            inData = true;
            continue;
        }
        if (!inData || text.starts_with("DATA=END"))
            continue;
        if (isKey) {
            Bytes key;
            // Index 0 is the space that starts each dumped data line; each pair of hex digits is
            // one byte, so "61" gives 6*16+1 = 97.
            for (std::size_t i = 1; i + 1 < text.size() && text[i] != '\n'; i += 2)
                key += static_cast<char>(FromHex(text[i]) * 16 + FromHex(text[i + 1]));
            keys.push_back(key);
        }
        isKey = !isKey;
    }
    pclose(pipe);
    return keys;
}

TEST_F(CdbTest, StoresReplacesAndDeletesRecords) {
    Cdb db(fPath.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(PutText(db, "NICK", "first"), 0);
    // The second Put replaces the first value, so the size becomes 7.
    EXPECT_EQ(PutText(db, "NICK", "second!"), 0);

    char buffer[32] = "untouched";
    std::size_t length = 99;
    EXPECT_EQ(db.Get("NICK", 4, buffer, sizeof(buffer), &length), 0);
    EXPECT_EQ(Bytes(buffer, length), "second!");
    std::size_t size = 0;
    EXPECT_EQ(db.GetSize("NICK", 4, &size), 0);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(KeysInOrder(db), std::vector<Bytes>{"NICK"});

    // A missing key leaves buffer and length alone.
    std::strcpy(buffer, "untouched");
    length = 99;
    // A missing key returns 1, not the -1 used for a closed database.
    EXPECT_EQ(db.Get("NONE", 4, buffer, sizeof(buffer), &length), 1);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(length, 99u);
    EXPECT_EQ(db.GetSize("NONE", 4, &size), 1);

    EXPECT_EQ(db.Del("NICK", 4), 0);
    EXPECT_EQ(db.Del("NICK", 4), 1);
    EXPECT_EQ(db.GetNextKey(true, nullptr, nullptr), 1);  // empty: the end at once
    EXPECT_EQ(db.Sync(0), 0);

    struct stat info;
    ASSERT_EQ(stat(fPath.c_str(), &info), 0);
    // The file carries the 0600 mode passed to the constructor.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CdbTest, GetNeverCopiesPastTheCallersBuffer) {
    Cdb db(fPath.c_str(), O_RDWR | O_CREAT, 0600);
    const Bytes longValue(600, 'x');
    ASSERT_EQ(PutText(db, "LONG", longValue), 0);
    ASSERT_EQ(PutText(db, "EMPT", ""), 0);

    struct {
        char buffer[548];
        // The guard sits right after the buffer, so any byte written past 548 would turn it
        // nonzero.
        char guard[16];
    } area;
    std::memset(&area, 0, sizeof(area));
    std::size_t length = 0;
    EXPECT_EQ(db.Get("LONG", 4, area.buffer, sizeof(area.buffer), &length), 0);
    // The 600-byte value is cut to 548, and length reports the bytes copied.
    EXPECT_EQ(length, sizeof(area.buffer));
    EXPECT_EQ(area.guard[0], 0);

    std::memset(&area, 0, sizeof(area));
    EXPECT_EQ(db.GetNext(true, area.buffer, 10, &length), 0);  // "EMPT" sorts first: empty
    EXPECT_EQ(db.GetNext(false, area.buffer, 10, &length), 0);
    // "LONG" comes second and is cut to 10 bytes, and buffer[10] stays 0.
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(area.buffer[10], 0);
    // Only two records exist, so a third call reaches the end and returns 1.
    EXPECT_EQ(db.GetNext(false, area.buffer, 10, &length), 1);

    // An empty value is found but touches nothing.
    length = 77;
    EXPECT_EQ(db.Get("EMPT", 4, area.buffer, sizeof(area.buffer), &length), 0);
    // An empty value leaves length unchanged.
    EXPECT_EQ(length, 77u);
}

TEST_F(CdbTest, BerkeleyDumpListsTheKeysInByteOrderAndReopeningKeepsThem) {
    // Keys with zero and 0xFF bytes test pure byte order: "\0\0\0\1" comes first, then "A",
    // "a\0z", "ab", "b", and "\xff\x01" last.
    const std::vector<Bytes> written = {Bytes("b", 1),  Bytes("\xff\x01", 2), Bytes("a\0z", 3),
                                        Bytes("ab", 2), Bytes("\0\0\0\1", 4), Bytes("A", 1)};
    {
        // The block ends db's life before the dump tool and the reopened object read the file.
        Cdb db(fPath.c_str(), O_RDWR | O_CREAT, 0600);
        for (const Bytes& key : written)
            ASSERT_EQ(PutText(db, key, "v" + key), 0);
    }
    std::vector<Bytes> sorted = written;
    // memcmp compares the shared prefix as unsigned bytes, and on a tie the shorter key comes
    // first.
    std::sort(sorted.begin(), sorted.end(), [](const Bytes& a, const Bytes& b) {
        return std::memcmp(a.data(), b.data(), std::min(a.size(), b.size())) < 0 ||
               (std::memcmp(a.data(), b.data(), std::min(a.size(), b.size())) == 0 &&
                a.size() < b.size());
    });
    EXPECT_EQ(DumpedKeys(fPath), sorted);

    Cdb reopened(fPath.c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_EQ(KeysInOrder(reopened), sorted);
    const void* key;
    const void* data;
    std::size_t keyLength, dataLength;
    // Seq with true gives the first record, whose value is "v" followed by its key.
    ASSERT_EQ(reopened.Seq(&key, &keyLength, &data, &dataLength, true), 0);
    EXPECT_EQ(Bytes(static_cast<const char*>(data), dataLength), "v" + sorted[0]);
}

TEST_F(CdbTest, UnopenableOrDamagedFileReportsDbopenAndActsEmpty) {
    std::string damaged = fFolder + "/damaged.db";
    {
        std::ofstream out(damaged, std::ios::binary);
        out << "this is not a database file, only some text that goes on " << std::string(300, '#');
    }
    // Both a damaged file and a path whose folder is missing must fail to open.
    const std::string cases[] = {damaged, fFolder + "/missing-folder/Settings"};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        // stderr is captured to find the "dbopen: " message.
        testing::internal::CaptureStderr();
        Cdb db(path.c_str(), O_RDWR | O_CREAT, 0600);
        std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_NE(diagnostics.find("dbopen: "), std::string::npos) << diagnostics;
        EXPECT_FALSE(db.IsOpen());
        char buffer[8];
        std::size_t length;
        // Every call returns -1 while the database is not open.
        EXPECT_EQ(db.Put("k", 1, "v", 1), -1);
        EXPECT_EQ(db.Get("k", 1, buffer, sizeof(buffer), &length), -1);
        EXPECT_EQ(db.GetSize("k", 1, &length), -1);
        EXPECT_EQ(db.Del("k", 1), -1);
        EXPECT_EQ(db.Sync(0), -1);
        EXPECT_EQ(db.GetNextKey(true, nullptr, nullptr), -1);
        EXPECT_EQ(db.GetNext(true, buffer, sizeof(buffer), &length), -1);
        EXPECT_EQ(db.Seq(nullptr, nullptr, nullptr, nullptr, true), -1);
    }
}

TEST_F(CdbTest, OneSharedHandlePerFileAcrossObjectsAndThreads) {
    Cdb* first = Open(fPath);
    ASSERT_TRUE(first->IsOpen());
    Cdb second((fFolder + "/./Settings").c_str(), O_RDWR | O_CREAT, 0600);
    // "/./" spells the path differently, yet both objects are counted on one entry, so fPath
    // reports 2.
    EXPECT_EQ(Cdb::OpenCount(fPath.c_str()), 2);

    ASSERT_EQ(PutText(*first, "one", "1"), 0);
    char buffer[4];
    std::size_t length = 0;
    EXPECT_EQ(second.Get("one", 3, buffer, sizeof(buffer), &length), 0);
    first->RefDel();  // the last reference of a heap object deletes it
    // After first is gone, second still reads through the shared handle.
    EXPECT_EQ(Cdb::OpenCount(fPath.c_str()), 1);
    EXPECT_EQ(second.Get("one", 3, buffer, sizeof(buffer), &length), 0);

    // Writers on separate objects of one file, at the same time: nothing is lost.
    constexpr int kThreads = 4;
    constexpr int kRecords = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread opens its own Cdb on the file; 4 × 200 = 800 distinct keys plus "one" makes
        // 801.
        writers.emplace_back([this, t] {
            Cdb own(fPath.c_str(), O_RDWR | O_CREAT, 0600);
            for (int i = 0; i < kRecords; ++i) {
                char key[16];
                std::snprintf(key, sizeof(key), "t%d-%03d", t, i);
                own.Put(key, std::strlen(key), key, std::strlen(key));
            }
            own.Sync(0);
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(KeysInOrder(second).size(), 1u + kThreads * kRecords);
}

TEST(CdbMemory, InMemoryDatabaseWorksWithoutAFile) {
    // A null path gives an in-memory database, which OpenCount(nullptr) reports as 0.
    Cdb db(nullptr, O_RDWR | O_CREAT, 0600);
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(db.Put("k", 1, "v", 1), 0);
    // GetSize accepts a null output and still reports the key as found.
    EXPECT_EQ(db.GetSize("k", 1, nullptr), 0);
    EXPECT_EQ(Cdb::OpenCount(nullptr), 0);
}

}  // namespace
