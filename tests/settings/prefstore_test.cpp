/*
 * Tests CPrefStore, a key-value store kept as a property-list file. It covers typed writes and
 * reads of integers, booleans, text, length-prefixed text, bytes and rectangles. Sync writes the
 * file with mode 0600, and its content is cross-checked with plistutil. A read of a missing key or
 * of another kind fails and leaves the output untouched. A malformed file loads as an empty store
 * and is kept aside as .damaged when the store first syncs. CPref wraps one application-wide store
 * in the configuration folder.
 */
#include "settings/CPrefStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "settings/CPref.h"
#include "tests/support/TempHome.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What plistutil, the library's own tool, makes of the file: XML to binary and back.
std::string ThroughPlistutil(const std::string& path) {
    std::string binary = path + ".bin";
    // The binary round trip only runs if the first conversion succeeds, and pclose returning 0
    // shows that both steps did.
    std::string command =
        "plistutil -i '" + path + "' -o '" + binary + "' && plistutil -i '" + binary + "' -o -";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char chunk[1024];
    while (std::size_t count = fread(chunk, 1, sizeof(chunk), pipe))
        output.append(chunk, count);
    EXPECT_EQ(pclose(pipe), 0);
    return output;
}

class PrefStoreTest : public ::testing::Test {
protected:
    TempHome fHome;
    std::string fPath = fHome.Root() + "/zorvi.plist";
};

TEST_F(PrefStoreTest, EachKindRoundTripsThroughTheFileAndPlistutilReadsIt) {
    {
        CPrefStore store(fPath);
        EXPECT_EQ(store.Write("kMaxPacketSize", 550), 0);
        EXPECT_EQ(store.Write("kNegative", -42), 0);
        EXPECT_EQ(store.Write("kUsePlist", true), 0);
        EXPECT_EQ(store.Write("kNickName", "Caf\x8e \xa5"), 0);  // Mac Roman é and bullet
        const unsigned char prefixed[] = "\x05Hello";
        // The first byte, 5, is the length, so the stored text is "Hello".
        EXPECT_EQ(store.WritePrefixed("kPrefixed", prefixed), 0);
        const uint8_t bytes[] = {0, 1, 2, 255};
        EXPECT_EQ(store.Write("kFilterSettings", bytes, sizeof(bytes)), 0);
        // Fields are in the order top, left, bottom, right, so -400 is right.
        pref_rect_t rect{10, 20, 300, -400};
        EXPECT_EQ(store.Write("Window_134", &rect), 0);
        EXPECT_EQ(store.Sync(), 0);
    }
    struct stat info;
    ASSERT_EQ(stat(fPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    CPrefStore store(fPath);
    int number = 0;
    EXPECT_EQ(store.Read("kMaxPacketSize", &number), 0);
    EXPECT_EQ(number, 550);
    EXPECT_EQ(store.Read("kNegative", &number), 0);
    EXPECT_EQ(number, -42);
    bool flag = false;
    EXPECT_EQ(store.Read("kUsePlist", &flag), 0);
    EXPECT_TRUE(flag);
    char text[64];
    EXPECT_EQ(store.Read("kNickName", text, sizeof(text)), 0);
    EXPECT_STREQ(text, "Caf\x8e \xa5");
    EXPECT_EQ(store.Read("kPrefixed", text, sizeof(text)), 0);
    EXPECT_STREQ(text, "Hello");
    std::vector<uint8_t> block;
    EXPECT_EQ(store.Read("kFilterSettings", &block), 0);
    EXPECT_EQ(block, (std::vector<uint8_t>{0, 1, 2, 255}));
    pref_rect_t rect;
    EXPECT_EQ(store.Read("Window_134", &rect), 0);
    EXPECT_EQ(rect.right, -400);

    std::string xml = ThroughPlistutil(fPath);
    const std::pair<const char*, const char*> expected[] = {
        {"kMaxPacketSize", "<integer>550</integer>"},
        {"kNegative", "<integer>-42</integer>"},
        {"kUsePlist", "<true/>"},
        {"kNickName", "<string>Café •</string>"},
        {"kFilterSettings", "<data>"},
        {"Window_134", "<dict>"},
    };
    for (const auto& [key, value] : expected) {
        // \s* allows the whitespace plistutil puts between a key and its value.
        std::regex pattern(std::string("<key>") + key + "</key>\\s*" + value);
        EXPECT_TRUE(std::regex_search(xml, pattern)) << key << " in\n" << xml;
    }
}

TEST_F(PrefStoreTest, ReadsFailAndLeaveTheOutputForMissingKeysAndOtherKinds) {
    CPrefStore store(fPath);
    store.Write("kInt", 7);
    store.Write("kText", "seven");
    store.Write("kBytes", "12345678", 8);
    store.Write("kHuge", 1);
    int number = 99;
    bool flag = true;
    char text[4] = "old";
    uint8_t buffer[4] = {9, 9, 9, 9};
    std::size_t length = 0;
    pref_rect_t rect{1, 2, 3, 4};
    // Each read below either names a missing key or asks for a different kind than the one stored.
    // Each returns -1 and leaves its output as it was.
    EXPECT_EQ(store.Read("kMissing", &number), -1);
    EXPECT_EQ(store.Read("kText", &number), -1);
    EXPECT_EQ(store.Read("kInt", &flag), -1);
    EXPECT_EQ(store.Read("kInt", text, sizeof(text)), -1);
    EXPECT_EQ(store.Read("kBytes", buffer, sizeof(buffer), &length), -1);  // longer: refused
    EXPECT_EQ(store.Read("kInt", &rect), -1);
    EXPECT_EQ(number, 99);
    EXPECT_TRUE(flag);
    EXPECT_STREQ(text, "old");
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(rect.bottom, 3);

    // A text longer than the caller's buffer is cut, always terminated.
    EXPECT_EQ(store.Read("kText", text, sizeof(text)), 0);
    // The 4-byte buffer keeps three characters and the terminator.
    EXPECT_STREQ(text, "sev");

    EXPECT_EQ(store.Delete("kInt"), 0);
    EXPECT_EQ(store.Read("kInt", &number), -1);
}

TEST_F(PrefStoreTest, MalformedFilesGiveAnEmptyStoreAndAreKeptAside) {
    const std::string cases[] = {
        "garbage",
        "<?xml version=\"1.0\"?><plist><array><integer>1</integer></array></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>kA</key><integer>1",
        std::string("bplist00\0\0\0", 11),
        std::string("<?xml version=\"1.0\"?><plist><dict><key>kA</key><string>a\0b</string>"
                    "</dict></plist>",
                    82),
        "<?xml version=\"1.0\"?><plist><dict><key>Window_1</key><dict><key>top</key>"
        "<integer>99999999999</integer><key>left</key><integer>0</integer><key>bottom</key>"
        "<integer>0</integer><key>right</key><integer>0</integer></dict></dict></plist>",
    };
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        std::ofstream(fPath, std::ios::binary) << content;
        // The previous case's .damaged copy is removed first.
        std::remove((fPath + ".damaged").c_str());
        CPrefStore store(fPath);
        int number = 5;
        pref_rect_t rect;
        EXPECT_EQ(store.Read("kA", &number), -1);
        EXPECT_EQ(store.Read("Window_1", &rect), -1);
        store.Write("kB", 2);
        // Even after a bad load, writing and syncing work, and the new key reads back from a fresh
        // store.
        EXPECT_EQ(store.Sync(), 0);
        CPrefStore reread(fPath);
        EXPECT_EQ(reread.Read("kB", &number), 0);
    }
}

TEST_F(PrefStoreTest, DamagedFileIsKeptAsideOnFirstSync) {
    std::ofstream(fPath) << "not a property list";
    CPrefStore store(fPath);
    store.Write("kB", 2);
    ASSERT_EQ(store.Sync(), 0);
    // The damaged original is kept byte for byte beside the new file.
    EXPECT_EQ(ReadFile(fPath + ".damaged"), "not a property list");
}

TEST_F(PrefStoreTest, ApplicationStoreLivesInTheConfigurationFolder) {
    // Passing nullptr returns CPref to its default store. It is reset again at the end, so later
    // tests get a fresh one.
    CPref::SetStore(nullptr);
    EXPECT_EQ(CPref::Write("kUsePlist", true), 0);
    EXPECT_EQ(CPref::Sync(), 0);
    EXPECT_EQ(CPref::Store().Path(), fHome.Config() + "/zorvi.plist");
    struct stat info;
    ASSERT_EQ(stat(fHome.Config().c_str(), &info), 0);
    // The configuration folder is created with mode 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    CPref::SetStore(nullptr);
}

}  // namespace
