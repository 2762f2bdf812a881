/*
 * Tests CPreferences, the legacy record file named Settings in the configuration folder, kept in a
 * Cdb database with mode 0600. Keys are a class code followed by an item code, both stored as
 * native 32-bit integers. Read copies a record into the caller's buffer and reports its length,
 * returning 1 when the key is absent and -1 when the store is unusable. Handles hold byte vectors,
 * and whole keys back deny lists that GetKeyList enumerates by their leading code. Compact copies
 * a database into a temporary file and renames it over the original. SetupCMV turns extended mode
 * on or off depending on a marker file named cmv.
 */
#include "settings/CPreferences.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "foundation/AppPaths.h"
#include "foundation/Cdb.h"
#include "tests/support/TempHome.h"

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    TempHome fHome;
};

TEST_F(PreferencesTest, RecordsUseEightByteNativeKeysClassThenItem) {
    {
        CPreferences prefs;
        ASSERT_TRUE(prefs.IsOpen());
        int32_t size = 1200;
        EXPECT_EQ(prefs.Write(kPrefClassSetting, PrefCode("PKSZ"), &size, sizeof(size)), 0);
    }
    std::string path = fHome.Config() + "/Settings";
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    Cdb db(path.c_str(), O_RDWR | O_CREAT, 0600);
    // The setting class is stored as PrefCode("PREF"), followed by the item code, with no byte
    // swapping.
    uint32_t key[2] = {PrefCode("PREF"), PrefCode("PKSZ")};
    int32_t value = 0;
    std::size_t length = 0;
    ASSERT_EQ(db.Get(key, sizeof(key), &value, sizeof(value), &length), 0);
    EXPECT_EQ(value, 1200);
}

TEST_F(PreferencesTest, ReadGivesTheRecordCutToTheCallersBuffer) {
    CPreferences prefs;
    const char nick[] = "a rather long nickname";
    ASSERT_EQ(prefs.Write(kPrefClassString, PrefCode("NICK"), nick, std::strlen(nick)), 0);
    char buffer[8] = {};
    char guard = 0;
    // length limits the copy to 7 bytes, so the last byte of the buffer stays 0 and the text is
    // terminated.
    std::size_t length = sizeof(buffer) - 1;
    EXPECT_EQ(prefs.Read(kPrefClassString, PrefCode("NICK"), buffer, &length), 0);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(std::string(buffer), "a rathe");
    EXPECT_EQ(guard, 0);

    length = sizeof(buffer);
    // A missing key returns 1 rather than -1 and leaves length as it was.
    EXPECT_EQ(prefs.Read(kPrefClassString, PrefCode("NONE"), buffer, &length), 1);
    EXPECT_EQ(length, sizeof(buffer));
    EXPECT_EQ(prefs.Delete(kPrefClassString, PrefCode("NICK")), 0);
    EXPECT_EQ(prefs.Read(kPrefClassString, PrefCode("NICK"), buffer, &length), 1);
}

TEST_F(PreferencesTest, HandlesAndWholeKeys) {
    CPreferences prefs;
    std::vector<uint8_t> filter(96, 7);
    EXPECT_EQ(prefs.SaveHandle(PrefCode("FILT"), filter), 0);
    std::vector<uint8_t> read;
    EXPECT_EQ(prefs.GetHandle(PrefCode("FILT"), &read), 0);
    EXPECT_EQ(read, filter);
    EXPECT_EQ(prefs.DeleteHandle(PrefCode("FILT")), 0);
    read = {1};
    // A failed GetHandle leaves the output vector untouched.
    EXPECT_NE(prefs.GetHandle(PrefCode("FILT"), &read), 0);
    EXPECT_EQ(read, std::vector<uint8_t>{1});

    // Deny-list keys: a code, then a 32-byte length-prefixed name.
    auto denyKey = [](const char* name) {
        // 36 bytes: the 4-byte code, a length byte, then the name, with the rest filled with
        // zeros.
        std::vector<uint8_t> key(36, 0);
        uint32_t code = PrefCode("DNAM");
        std::memcpy(key.data(), &code, 4);
        key[4] = static_cast<uint8_t>(std::strlen(name));
        std::memcpy(key.data() + 5, name, std::strlen(name));
        return key;
    };
    EXPECT_EQ(prefs.SaveKey(denyKey("bob").data(), 36), 0);
    EXPECT_EQ(prefs.SaveKey(denyKey("alice").data(), 36), 0);
    uint32_t other[3] = {PrefCode("DNAM"), 1, 2};  // shorter, still listed
    EXPECT_EQ(prefs.SaveKey(other, sizeof(other)), 0);
    EXPECT_TRUE(prefs.KeyExists(denyKey("bob").data(), 36));
    EXPECT_FALSE(prefs.KeyExists(denyKey("carol").data(), 36));

    std::vector<uint8_t> list;
    int count = 0;
    // Each listed key is copied into its own 36-byte slot, and a shorter key is zero-padded to
    // fill its slot.
    ASSERT_EQ(prefs.GetKeyList(PrefCode("DNAM"), &list, 36, &count), 0);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(list.size(), 3u * 36);
    EXPECT_EQ(std::memcmp(list.data(), other, sizeof(other)), 0);  // byte order of keys
    EXPECT_EQ(list[sizeof(other)], 0);                             // zero-padded slot
    // With 12-byte slots, only the one 12-byte key is listed.
    ASSERT_EQ(prefs.GetKeyList(PrefCode("DNAM"), &list, 12, &count), 0);
    EXPECT_EQ(count, 1);  // the 36-byte keys do not fit 12-byte slots

    ASSERT_EQ(prefs.GetKeyList(PrefCode("DNAM"), &list, 36, &count), 0);
    // Each key is deleted as its 36-byte slot. The zero-padded copy of the 12-byte key is a
    // different key, so the stored 12-byte key survives.
    EXPECT_EQ(prefs.DeleteKeyList(list, 36, count), 0);
    EXPECT_FALSE(prefs.KeyExists(denyKey("bob").data(), 36));
    EXPECT_TRUE(prefs.KeyExists(other, sizeof(other)));  // deleted by its slot length only
}

TEST_F(PreferencesTest, WithoutAFolderEverythingFails) {
    // A folder under /proc cannot be created, so the store never opens.
    setenv("XDG_CONFIG_HOME", "/proc/zorvi-no-folder", 1);
    CPreferences prefs;
    EXPECT_FALSE(prefs.IsOpen());
    int32_t value = 1;
    std::size_t length = sizeof(value);
    EXPECT_EQ(prefs.Write(kPrefClassSetting, PrefCode("PKSZ"), &value, sizeof(value)), -1);
    EXPECT_EQ(prefs.Read(kPrefClassSetting, PrefCode("PKSZ"), &value, &length), -1);
    EXPECT_FALSE(prefs.KeyExists("12345678", 8));
}

TEST_F(PreferencesTest, CompactionRewritesIntoANewFileAndKeepsEveryRecord) {
    std::string path = fHome.Config() + "/Settings";
    {
        CPreferences prefs;
        // Three hundred records are written and every even one is deleted, so compaction has
        // deleted entries to drop and odd ones to keep.
        for (uint32_t item = 0; item < 300; ++item)
            prefs.Write(kPrefClassSetting, item, &item, sizeof(item));
        for (uint32_t item = 0; item < 300; item += 2)
            prefs.Delete(kPrefClassSetting, item);
    }
    // A stale temporary file from an earlier run must not stop compaction. It is gone afterwards.
    std::ofstream(path + ".tmp") << "left over by an interrupted run";
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    EXPECT_EQ(CPreferences::Compact("Settings"), 0);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // A new inode shows the file was replaced by rename, and the mode check shows 0600 was kept.
    EXPECT_NE(after.st_ino, before.st_ino);  // renamed over, not rewritten in place
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_NE(stat((path + ".tmp").c_str(), &before), 0);

    CPreferences prefs;
    for (uint32_t item = 0; item < 300; ++item) {
        uint32_t value = 0;
        std::size_t length = sizeof(value);
        int result = prefs.Read(kPrefClassSetting, item, &value, &length);
        // Odd items read back their own value, and deleted even items return 1.
        EXPECT_EQ(result, item % 2 ? 0 : 1) << item;
        if (result == 0) {
            EXPECT_EQ(value, item);
        }
    }
}

TEST_F(PreferencesTest, CompactionKeepsTheOldFileWhenItCannotCopy) {
    std::string path = AppFolderPath(AppFolder::kConfig) + "/reflectors.db";
    std::string damaged = "damaged, not a database: " + std::string(200, '#');
    std::ofstream(path) << damaged;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CPreferences::Compact("reflectors.db"), -1);
    // A file that fails to open as a database makes Compact return -1, report to stderr, and leave
    // the original bytes and no temporary file.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("dbopen: "), std::string::npos);
    std::ifstream in(path);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, damaged);
    struct stat info;
    EXPECT_NE(stat((path + ".tmp").c_str(), &info), 0);

    // A file still open in this process is left alone too.
    CPreferences open;
    int32_t value = 1;
    open.Write(kPrefClassSetting, PrefCode("PKSZ"), &value, sizeof(value));
    // A database this process still has open is not compacted and stays readable through the open
    // handle.
    EXPECT_EQ(CPreferences::Compact("Settings"), -1);
    std::size_t length = sizeof(value);
    EXPECT_EQ(open.Read(kPrefClassSetting, PrefCode("PKSZ"), &value, &length), 0);

    // A name that climbs out of the folder, or one that does not exist, is refused.
    EXPECT_EQ(CPreferences::Compact("../Settings"), -1);
    EXPECT_EQ(CPreferences::Compact("absent.db"), -1);
}

TEST_F(PreferencesTest, ExtendedModeFollowsTheMarkerFile) {
    CPreferences::SetupCMV();
    EXPECT_FALSE(CPreferences::HasCMV());
    char text[16];
    uint32_t address = htonl(0xC0A80102);  // 192.168.1.2
    // Without the marker file, the address is shown as "-".
    CPreferences::ClientAddressStr(text, sizeof(text), address);
    EXPECT_STREQ(text, "-");

    std::ofstream(fHome.Config() + "/cmv") << "";
    CPreferences::SetupCMV();
    EXPECT_TRUE(CPreferences::HasCMV());
    CPreferences::ClientAddressStr(text, sizeof(text), address);
    EXPECT_STREQ(text, "192.168.1.2");
    // A size of 8 leaves room for 7 characters, so the dotted address is cut to "192.168".
    CPreferences::ClientAddressStr(text, 8, address);
    EXPECT_STREQ(text, "192.168");
    CPreferences::SetCMVForTesting(false);
}

}  // namespace
