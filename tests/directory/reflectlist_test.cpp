/*
 * Tests for CReflectList, the in-memory reflector list backed by a Berkeley DB file. Each test
 * runs under its own TempHome, so DefaultDatabasePath points into a fresh folder. LoadReflectors
 * creates the two built-in entries on a first start, and StoreReflector writes to both memory and
 * file. The checks read the file back through the dump tool (Keys), compare list order (Names),
 * and use small fakes for the owner window and the view.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "directory/CReflectList.h"
#include "directory/ReflectorSort.h"
#include "foundation/AppPaths.h"
#include "foundation/Cdb.h"
#include "foundation/ResourceStrings.h"
#include "tests/directory/DirectoryTestSupport.h"

namespace {

std::vector<std::string> Names(const CReflectList& list) {
    std::vector<std::string> names;
    for (size_t i = 0; i < list.GetCount(); ++i)
        names.emplace_back(ReflectorName(list.GetRecords()[i]));
    return names;
}

// Keys come back in the file's byte order, not in the list's case-insensitive order.
std::vector<std::string> Keys(const std::string& path) {
    std::vector<std::string> keys;
    for (const DumpedRecord& record : DumpDatabase(path))
        keys.push_back(record.first);
    return keys;
}

// Records what the window would be handed.
class FakeOwner : public IReflectListOwner {
public:
    // Records each name handed over during a load. Non-empty names are passed back to the list,
    // and the expected count of 5 in the load test relies on this.
    void AddNewReflectorEntry(const reflector_t& record) override {
        handed.emplace_back(ReflectorName(record));
        if (list && !handed.back().empty())
            list->AddNewReflectorEntry(record);
    }
    CReflectList* list = nullptr;
    std::vector<std::string> handed;
};

class RecordingView : public IReflectListView {
public:
    void Rebuild(const reflector_t* records, size_t count) override {
        rows.clear();
        for (size_t i = 0; i < count; ++i)
            rows.emplace_back(ReflectorName(records[i]));
    }
    std::vector<std::string> rows;
};

class ReflectListTest : public ::testing::Test {
protected:
    // The default path lies under the per-test home, so each test starts without a database.
    void SetUp() override { fPath = CReflectList::DefaultDatabasePath(); }

    TempHome fHome;
    std::string fPath;
};

TEST_F(ReflectListTest, FirstStartCreatesTheTwoBuiltInEntries) {
    const int32_t before = static_cast<int32_t>(std::time(nullptr));
    {
        CReflectList list;
        // A first start returns 1 and creates the built-in Home and Local Reflector entries.
        EXPECT_EQ(list.LoadReflectors(fPath.c_str()), 1);
        EXPECT_EQ(Names(list), (std::vector<std::string>{"** Zorvi Home **", "Local Reflector"}));

        reflector_t local;
        ASSERT_EQ(list.GetReflectorByName("local reflector", &local), 0);
        EXPECT_STREQ(local.address, "localhost");
        EXPECT_EQ(local.conf_id, 0);
        EXPECT_EQ(local.max_send, 20);
        EXPECT_EQ(local.max_recv, 60);
        EXPECT_EQ(local.access_count, 0);
        EXPECT_EQ(local.last_access, 0);

        reflector_t home;
        ASSERT_EQ(list.GetReflectorByName(kHomeEntryName, &home), 0);
        EXPECT_EQ(std::string(home.address), CReflectList::HomeReflectorHost());
        EXPECT_EQ(home.max_send, 15);
        EXPECT_EQ(home.max_recv, 40);
        // The built-in Home entry gets a very large access count, so access-count sorting puts it
        // first. Its last access is the creation time, which lies between the two clock readings.
        EXPECT_EQ(home.access_count, 100000000);
        EXPECT_GE(home.last_access, before);
        EXPECT_LE(home.last_access, static_cast<int32_t>(std::time(nullptr)));
    }
    struct stat info;
    ASSERT_EQ(stat(fPath.c_str(), &info), 0);
    // The new database file must be readable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Keys(fPath), (std::vector<std::string>{"** Zorvi Home **", "Local Reflector"}));

    // A second start keeps what the user did to the built-in entries and adds nothing.
    CReflectList list;
    list.LoadReflectors(fPath.c_str());
    reflector_t local;
    list.GetReflectorByName("Local Reflector", &local);
    local.max_send = 99;
    // Editing a built-in entry and reopening must keep the edit and must not add the built-ins a
    // second time.
    list.StoreReflector(local, true);
    CReflectList again;
    again.LoadReflectors(fPath.c_str());
    EXPECT_EQ(again.GetCount(), 2u);
    again.GetReflectorByName("Local Reflector", &local);
    EXPECT_EQ(local.max_send, 99);
}

TEST_F(ReflectListTest, BuiltInNamesAndHostComeFromResourcesAndTheEnvironment) {
    class Strings : public IResourceStrings {
    public:
        bool GetResourceString(int list, int index, std::string& text) const override {
            // Only string 33 of list 1000 is supplied; it replaces the built-in local entry's
            // name.
            if (list != 1000 || index != 33)
                return false;
            text = "Mein Reflektor";
            return true;
        }
    } strings;
    SetResourceStrings(&strings);
    setenv("ZORVI_HOME_REFLECTOR", "127.0.0.2", 1);
    CReflectList list;
    list.LoadReflectors(fPath.c_str());
    // The variable and the resource strings are reset right after the load, so later tests see the
    // defaults.
    unsetenv("ZORVI_HOME_REFLECTOR");
    SetResourceStrings(nullptr);

    EXPECT_EQ(Names(list), (std::vector<std::string>{"** Zorvi Home **", "Mein Reflektor"}));
    reflector_t home;
    ASSERT_EQ(list.GetReflectorByName(kHomeEntryName, &home), 0);
    EXPECT_STREQ(home.address, "127.0.0.2");
    EXPECT_EQ(fPath, fHome.Root() + "/config/zorvi/reflectors.db");
}

TEST_F(ReflectListTest, LoadHandsEveryRecordToTheOwnerInKeyOrder) {
    {
        CReflectList list;
        list.LoadReflectors(fPath.c_str());
        for (const char* name : {"zeta", "Alpha", "beta"})
            list.StoreReflector(MakeReflector(name, "h"), false);
    }
    FakeOwner owner;
    CReflectList list(&owner);
    owner.list = &list;
    // Loading an existing file also returns 1.
    EXPECT_EQ(list.LoadReflectors(fPath.c_str()), 1);
    // Byte order of the keys, as the file keeps them.
    EXPECT_EQ(owner.handed, (std::vector<std::string>{"** Zorvi Home **", "Alpha",
                                                      "Local Reflector", "beta", "zeta"}));
    EXPECT_EQ(list.GetCount(), 5u);
}

TEST_F(ReflectListTest, ReadsShortRecordsWithZeroAccessFields) {
    reflector_t stored = MakeReflector("Short", "short.example", 9, 25, 50);
    stored.last_access = 12345;
    stored.access_count = 6;
    reflector_hton(&stored);
    {
        Cdb db(fPath.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_TRUE(db.IsOpen());
        // Writes only the first 540 bytes of a big-endian record under the 5-byte key, the shape
        // of an entry stored without access fields.
        ASSERT_EQ(db.Put("Short", 5, &stored, 540), 0);
        db.Sync();
    }
    CReflectList list;
    list.LoadReflectors(fPath.c_str());
    reflector_t record;
    ASSERT_EQ(list.GetReflectorByName("Short", &record), 0);
    EXPECT_STREQ(record.address, "short.example");
    EXPECT_EQ(record.conf_id, 9);
    EXPECT_EQ(record.max_recv, 50);
    EXPECT_EQ(record.last_access, 0);
    EXPECT_EQ(record.access_count, 0);

    ASSERT_EQ(list.ReflectorRead("Short", &record), 0);
    EXPECT_EQ(record.access_count, 0);
    reflector_t untouched = MakeReflector("keep", "me");
    // ReflectorRead returns 1 for an unknown name and leaves the output record untouched.
    EXPECT_EQ(list.ReflectorRead("Missing", &untouched), 1);
    EXPECT_STREQ(untouched.name, "keep");
}

TEST_F(ReflectListTest, StoresWithTrimmingAndTheOverwriteFlag) {
    CReflectList list;
    list.LoadReflectors(fPath.c_str());
    struct Step {
        const char* what;
        reflector_t record;
        bool overwrite;
        int result;
        const char* name;     // looked up afterwards
        const char* address;  // expected address, in memory and on disk
    };
    // Each step runs on the state left by the previous one. A name that trims to empty returns 1
    // and is never stored.
    const Step steps[] = {
        {"new name, trailing spaces dropped", MakeReflector("Lab  \t", "first"), false, 0, "Lab",
         "first"},
        {"existing, overwrite clear", MakeReflector("Lab", "second"), false, 1, "Lab", "first"},
        {"existing, overwrite set", MakeReflector("Lab", "third"), true, 0, "Lab", "third"},
        {"only spaces stores nothing", MakeReflector("    ", "x"), true, 1, "", nullptr},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(list.StoreReflector(step.record, step.overwrite), step.result);
        if (!step.address)
            continue;
        reflector_t inMemory;
        ASSERT_EQ(list.GetReflectorByName(step.name, &inMemory), 0);
        EXPECT_STREQ(inMemory.address, step.address);
        reflector_t onDisk;
        ASSERT_EQ(list.ReflectorRead(step.name, &onDisk), 0);
        EXPECT_STREQ(onDisk.address, step.address);
    }
    // 3 is the two built-in entries plus Lab.
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(Keys(fPath),
              (std::vector<std::string>{"** Zorvi Home **", "Lab", "Local Reflector"}));
}

TEST_F(ReflectListTest, ReplacingANameThatDiffersInCaseLeavesOneRecord) {
    CReflectList list;
    list.LoadReflectors(fPath.c_str());
    list.StoreReflector(MakeReflector("Lab", "first"), false);
    // Names match ignoring case, so this replaces the Lab record. The file then holds only the key
    // with the new spelling.
    EXPECT_EQ(list.StoreReflector(MakeReflector("LAB", "second"), true), 0);
    EXPECT_EQ(Keys(fPath),
              (std::vector<std::string>{"** Zorvi Home **", "LAB", "Local Reflector"}));
    CReflectList again;
    again.LoadReflectors(fPath.c_str());
    EXPECT_EQ(again.GetCount(), 3u);
}

TEST_F(ReflectListTest, DeletesFromMemoryAndFile) {
    CReflectList list;
    list.LoadReflectors(fPath.c_str());
    list.StoreReflector(MakeReflector("One", "1"), false);
    list.StoreReflector(MakeReflector("Two", "2"), false);
    // The lowercase entry is added to memory only, without a file record.
    list.AddNewReflectorEntry(MakeReflector("one", "memory only"));
    // Deleting One also removes the in-memory entry one, since names match ignoring case; neither
    // spelling remains in the list or the file.
    list.DeleteRef(MakeReflector("One", ""));
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"** Zorvi Home **", "Local Reflector", "Two"}));
    EXPECT_EQ(Keys(fPath),
              (std::vector<std::string>{"** Zorvi Home **", "Local Reflector", "Two"}));
    reflector_t record;
    EXPECT_EQ(list.GetReflectorByName("one", &record), -1);
}

TEST_F(ReflectListTest, SortsAndRebuildsTheView) {
    CReflectList list;
    list.LoadReflectors(fPath.c_str());
    reflector_t b = MakeReflector("bravo", "b");
    b.access_count = 5;
    b.last_access = 100;
    reflector_t a = MakeReflector("Alpha", "a");
    a.access_count = 5;
    a.last_access = 2000000000;
    list.StoreReflector(b, false);
    list.StoreReflector(a, false);
    RecordingView view;
    struct Case {
        int32_t order;
        std::vector<std::string> rows;
    };
    // By name, the '*' of the Home entry sorts before letters. By count, Home's 100000000 leads
    // and the tie at 5 falls to names. By date, Alpha's 2000000000 beats Home's creation time.
    // Order 7 expects the same rows as the date order before it.
    const Case cases[] = {
        {kSortByName, {"** Zorvi Home **", "Alpha", "bravo", "Local Reflector"}},
        {kSortByAccessCount, {"** Zorvi Home **", "Alpha", "bravo", "Local Reflector"}},
        {kSortByAccessDate, {"Alpha", "** Zorvi Home **", "bravo", "Local Reflector"}},
        {7, {"Alpha", "** Zorvi Home **", "bravo", "Local Reflector"}},
    };
    for (const Case& c : cases) {
        // Sort reorders the list itself as well as rebuilding the view, so both must agree.
        list.Sort(&view, c.order);
        EXPECT_EQ(view.rows, c.rows) << "order " << c.order;
        EXPECT_EQ(Names(list), c.rows) << "order " << c.order;
    }
}

TEST_F(ReflectListTest, WithoutADatabaseNothingIsStoredOrShown) {
    const std::string unusable = fHome.Root() + "/missing-folder/reflectors.db";
    testing::internal::CaptureStderr();
    CReflectList list;
    EXPECT_EQ(list.LoadReflectors(unusable.c_str()), -1);
    const std::string reported = testing::internal::GetCapturedStderr();
    // The failed open is reported on standard error.
    EXPECT_NE(reported.find("dbopen"), std::string::npos);
    EXPECT_FALSE(list.HasDatabase());
    EXPECT_EQ(list.GetCount(), 0u);
    // Memory still works, and the failed write is reported.
    EXPECT_EQ(list.StoreReflector(MakeReflector("Kept", "k"), false), -1);
    EXPECT_EQ(list.GetCount(), 1u);
    reflector_t record;
    EXPECT_EQ(list.ReflectorRead("Kept", &record), -1);
}

}  // namespace
