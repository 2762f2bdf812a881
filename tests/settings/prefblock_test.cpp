/*
 * Tests CPrefBlock, which holds a preferences_t. Load fills it from either the property-list store
 * (CPrefStore) or the legacy record file (CPreferences), and Save writes it to both. kCases lists
 * each numeric and boolean field with its property-list key, its four-character legacy item, the
 * default a fresh user gets, a getter called through IPreferences, and whether the legacy record
 * is one byte or a four-byte integer. Load reads the legacy file until a save has set kUsePlist in
 * the store, and reads the store from then on. Ranged fields are clamped on both load and save.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "settings/CPrefBlock.h"
#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"
#include "tests/support/TempHome.h"

namespace {

// Every field of the block, with what a fresh user gets and how it is stored.
struct field_case_t {
    const char* key;
    // Four characters plus the terminator, passed to PrefCode to form the legacy item code.
    char item[5];
    int defaultValue;  // texts: 0
    // The getter goes through IPreferences, so the same lambda works on an unloaded const block
    // and on the fixture's block.
    std::function<int(const IPreferences&)> getter;
    // Boolean fields are one-byte legacy records, and the others are four-byte int32 records.
    bool isBool;
};

const field_case_t kCases[] = {
    {"kChatMarker", "CHTM", 15, [](const IPreferences& p) { return p.GetChatMarker(); }, false},
    {"kClientTTL", "CTTL", 30, [](const IPreferences& p) { return p.GetClientTTL(); }, false},
    {"kSessionTimeout", "SESS", 60, [](const IPreferences& p) { return p.GetSessionTimeout(); },
     false},
    {"kClientAutoOpen", "COPN", 0, [](const IPreferences& p) { return int(p.GetClientAutoOpen()); },
     true},
    {"kVideoSize", "VIDS", 2, [](const IPreferences& p) { return p.GetVideoSize(); }, false},
    {"kMaxFrameRate", "MAXF", 25, [](const IPreferences& p) { return p.GetMaxFrameRate(); }, false},
    {"kConnTimeout", "CQIT", 25, [](const IPreferences& p) { return p.GetConnectionTimeout(); },
     false},
    {"kMOTDTimeout", "MOTD", 5, [](const IPreferences& p) { return p.GetMOTDTimeout(); }, false},
    {"kFixAddrMatch", "IPAD", 1,
     [](const IPreferences& p) { return int(p.GetFixAddressMismatch()); }, true},
    {"kUseRTP", "RTPE", 0, [](const IPreferences& p) { return int(p.GetUseRTP()); }, true},
    {"kEnableListener", "LSTN", 1, [](const IPreferences& p) { return int(p.GetEnableListener()); },
     true},
    {"kShowLocalFrameRate", "LFPS", 1,
     [](const IPreferences& p) { return int(p.GetShowLocalFrameRate()); }, true},
    {"kAutoFilterChat", "AUTO", 0, [](const IPreferences& p) { return int(p.GetAutoFilterChat()); },
     true},
    {"kUpdateCheck", "VERS", 1, [](const IPreferences& p) { return int(p.GetUpdateCheck()); },
     true},
    {"kLogChat", "CLOG", 0, [](const IPreferences& p) { return int(p.GetLogChat()); }, true},
    {"kUseVideoBanner", "VIDB", 0, [](const IPreferences& p) { return int(p.GetUseVideoBanner()); },
     true},
    {"kTypingIndicator", "TYPE", 1,
     [](const IPreferences& p) { return int(p.GetTypingIndicator()); }, true},
    {"kMaxPacketSize", "PKSZ", 550, [](const IPreferences& p) { return p.GetPacketSize(); }, false},
    {"kShowFlag", "CNTR", 0, [](const IPreferences& p) { return int(p.GetShowFlag()); }, true},
};

class PrefBlockTest : public ::testing::Test {
protected:
    // The extended-mode flag is set through a static call and persists between tests, so each test
    // starts with it off.
    void SetUp() override { CPreferences::SetCMVForTesting(false); }
    void Load() { fBlock.Load(fStore, fLegacy); }

    TempHome fHome;
    // The store and the legacy file both live inside the temporary home, so every test starts with
    // neither file present.
    CPrefStore fStore{fHome.Root() + "/zorvi.plist"};
    CPreferences fLegacy{fHome.Root() + "/Settings"};
    CPrefBlock fBlock;
};

TEST_F(PrefBlockTest, FreshUserGetsTheDefaults) {
    const CPrefBlock unloaded;
    for (const field_case_t& field : kCases)
        EXPECT_EQ(field.getter(unloaded), field.defaultValue) << field.key;
    // The block is zeroed before loading, so any default that Load fails to supply would show up
    // as 0.
    fBlock.SetValues(preferences_t{});  // nothing of it may survive the load
    Load();
    for (const field_case_t& field : kCases)
        EXPECT_EQ(field.getter(fBlock), field.defaultValue) << field.key;
    EXPECT_TRUE(fBlock.GetUseQuicktimeVid());
    EXPECT_FALSE(fBlock.GetESCHidesZorvi());
    EXPECT_STREQ(fBlock.GetVidBannerText(), "");
    EXPECT_STREQ(fBlock.GetFlagName(), "");
    EXPECT_STREQ(fBlock.GetLogViewer(), "");
    int width = 0, height = 0;
    // The default video size index of 2 gives 160 by 120.
    fBlock.GetVideoSize(&width, &height);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
}

TEST_F(PrefBlockTest, LegacyFileIsReadUntilThePropertyListHasBeenWritten) {
    // An old user: only legacy records, each a little off its default.
    for (const field_case_t& field : kCases) {
        if (field.isBool) {
            uint8_t value = field.defaultValue ? 0 : 1;
            fLegacy.Write(kPrefClassSetting, PrefCode(field.item), &value, 1);
        } else {
            int32_t value = field.defaultValue + 1;
            fLegacy.Write(kPrefClassSetting, PrefCode(field.item), &value, 4);
        }
    }
    fLegacy.Write(kPrefClassString, PrefCode("BTXT"), "Hello there", 11);
    // Records of the wrong size are not trusted.
    fLegacy.Write(kPrefClassSetting, PrefCode("MOTD"), "\x01\x02", 2);
    fStore.Write("kMaxPacketSize", 1400);  // ignored: kUsePlist is not set
    Load();
    for (const field_case_t& field : kCases) {
        // MOTD was overwritten by the 2-byte record, so it stays at its default of 5.
        int expected = field.isBool ? !field.defaultValue : field.defaultValue + 1;
        if (std::strcmp(field.item, "MOTD") == 0)
            expected = field.defaultValue;
        EXPECT_EQ(field.getter(fBlock), expected) << field.key;
    }
    EXPECT_STREQ(fBlock.GetVidBannerText(), "Hello there");

    // The first save writes kUsePlist; from then on the legacy file is not read.
    fBlock.Save(fStore, fLegacy);
    int32_t changed = 1000;
    fLegacy.Write(kPrefClassSetting, PrefCode("PKSZ"), &changed, 4);
    Load();
    // 551 is the value saved from the legacy load (550 + 1). The 1000 written to the legacy file
    // afterwards must not be seen, which shows the store is now read.
    EXPECT_EQ(fBlock.GetPacketSize(), 551);
}

TEST_F(PrefBlockTest, SavingWritesEveryFieldToBothStores) {
    Load();
    preferences_t block = fBlock.Values();
    std::strcpy(block.vidBannerText, "Banner");
    std::strcpy(block.flagName, "World:France.png");
    std::strcpy(block.logViewer, "/usr/bin/less");
    fBlock.SetValues(block);
    fBlock.Save(fStore, fLegacy);

    bool usePlist = false;
    EXPECT_EQ(fStore.Read("kUsePlist", &usePlist), 0);
    EXPECT_TRUE(usePlist);
    for (const field_case_t& field : kCases) {
        SCOPED_TRACE(field.key);
        // length goes in as the buffer size and comes back as the record size, so it shows whether
        // each record was 1 or 4 bytes.
        uint8_t bytes[8] = {};
        std::size_t length = sizeof(bytes);
        ASSERT_EQ(fLegacy.Read(kPrefClassSetting, PrefCode(field.item), bytes, &length), 0);
        if (field.isBool) {
            // The value starts opposite to the expected one, so a Read that writes nothing cannot
            // pass.
            bool value = !field.defaultValue;
            EXPECT_EQ(fStore.Read(field.key, &value), 0);
            EXPECT_EQ(value, field.defaultValue != 0);
            EXPECT_EQ(length, 1u);
            EXPECT_EQ(bytes[0], field.defaultValue);
        } else {
            int value = -1;
            EXPECT_EQ(fStore.Read(field.key, &value), 0);
            EXPECT_EQ(value, field.defaultValue);
            int32_t stored = 0;
            ASSERT_EQ(length, 4u);
            std::memcpy(&stored, bytes, 4);
            EXPECT_EQ(stored, field.defaultValue);
        }
    }
    char text[300];
    EXPECT_EQ(fStore.Read("kVidBannerText", text, sizeof(text)), 0);
    EXPECT_STREQ(text, "Banner");
    std::size_t length = sizeof(text);
    EXPECT_EQ(fLegacy.Read(kPrefClassString, PrefCode("FLGN"), text, &length), 0);
    // The legacy string record holds the text without a terminator, so length is exactly the 16
    // characters.
    EXPECT_EQ(std::string(text, length), "World:France.png");
    std::vector<uint8_t> viewer;
    EXPECT_EQ(fStore.Read("kLogViewer", &viewer), 0);
    EXPECT_EQ(std::string(viewer.begin(), viewer.end()), "/usr/bin/less");

    // What was saved comes back after a restart.
    CPrefStore reopened(fHome.Root() + "/zorvi.plist");
    CPrefBlock restarted;
    restarted.Load(reopened, fLegacy);
    EXPECT_STREQ(restarted.GetFlagName(), "World:France.png");
    EXPECT_STREQ(restarted.GetLogViewer(), "/usr/bin/less");
}

TEST_F(PrefBlockTest, RangedFieldsAreClamped) {
    const struct {
        const char* key;
        int stored;
        int expected;
        std::function<int(const IPreferences&)> getter;
    } cases[] = {
        {"kMaxFrameRate", 0, 1, [](const IPreferences& p) { return p.GetMaxFrameRate(); }},
        {"kMaxFrameRate", -5, 1, [](const IPreferences& p) { return p.GetMaxFrameRate(); }},
        {"kMaxFrameRate", 300, 256, [](const IPreferences& p) { return p.GetMaxFrameRate(); }},
        {"kMaxFrameRate", 256, 256, [](const IPreferences& p) { return p.GetMaxFrameRate(); }},
        {"kMaxPacketSize", 399, 400, [](const IPreferences& p) { return p.GetPacketSize(); }},
        {"kMaxPacketSize", 1501, 1500, [](const IPreferences& p) { return p.GetPacketSize(); }},
        {"kMaxPacketSize", 400, 400, [](const IPreferences& p) { return p.GetPacketSize(); }},
        {"kVideoSize", 0, 1, [](const IPreferences& p) { return p.GetVideoSize(); }},
        {"kVideoSize", 9, 8, [](const IPreferences& p) { return p.GetVideoSize(); }},
        {"kChatMarker", 0, 0,
         [](const IPreferences& p) { return p.GetChatMarker(); }},  // 0 = off, kept
    };
    // kUsePlist makes Load read the store. Each key is deleted after its case, so the next case
    // sees only its own stored value.
    fStore.Write("kUsePlist", true);
    for (const auto& item : cases) {
        SCOPED_TRACE(std::string(item.key) + " " + std::to_string(item.stored));
        fStore.Write(item.key, item.stored);
        Load();
        EXPECT_EQ(item.getter(fBlock), item.expected);
        fStore.Delete(item.key);
    }
    // Saving clamps too: a frame rate of 0 is saved as 1, 300 as 256.
    for (const auto& [rate, saved] : {std::pair{0, 1}, std::pair{300, 256}}) {
        preferences_t block = fBlock.Values();
        block.maxFrameRate = rate;
        fBlock.SetValues(block);
        fBlock.Save(fStore, fLegacy);
        int value = 0;
        EXPECT_EQ(fStore.Read("kMaxFrameRate", &value), 0);
        EXPECT_EQ(value, saved);
    }
    int width, height;
    // Index 8 gives a width of 2400. Index 42, beyond the range, gives a height of 1800.
    CPrefBlock::VideoSizeOf(8, &width, &height);
    EXPECT_EQ(width, 2400);
    CPrefBlock::VideoSizeOf(42, &width, &height);
    EXPECT_EQ(height, 1800);
}

TEST_F(PrefBlockTest, EscapeHidesOnlyInExtendedMode) {
    fStore.Write("kUsePlist", true);
    fStore.Write("kESCHidesZorvi", true);
    Load();
    // The stored true is hidden while extended mode is off. The getter checks the mode on every
    // call, because switching the mode after Load changes the result.
    EXPECT_FALSE(fBlock.GetESCHidesZorvi());
    CPreferences::SetCMVForTesting(true);
    EXPECT_TRUE(fBlock.GetESCHidesZorvi());
    CPreferences::SetCMVForTesting(false);
}

TEST_F(PrefBlockTest, LongStoredTextsAreCutToTheirField) {
    fStore.Write("kUsePlist", true);
    fStore.Write("kVidBannerText", std::string(200, 'b').c_str());
    std::string longPath(5000, 'p');
    fStore.Write("kLogViewer", longPath.data(), longPath.size());
    Load();
    // The banner field holds 63 characters and the log viewer 1023, each plus a terminator, so
    // longer stored values are cut to fit.
    EXPECT_EQ(std::strlen(fBlock.GetVidBannerText()), 63u);
    EXPECT_EQ(std::strlen(fBlock.GetLogViewer()), 1023u);
}

}  // namespace
