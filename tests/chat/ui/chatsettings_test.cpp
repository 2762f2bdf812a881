/*
 * Runs CChatSettingsStores over a real CPrefStore and a real CPreferences file kept in a temporary
 * folder, and checks how reads and writes are divided between the two. Each call takes a name for
 * the property list and a four-character code for the legacy file. The tests show that a read
 * prefers the property list, falls back to the legacy file and leaves its output untouched when
 * neither store holds the key, while a write goes to both stores in their own formats.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "chat/ui/CChatSettingsStores.h"
#include "settings/CPrefStore.h"
#include "settings/CPreferences.h"
#include "tests/support/TempFolder.h"

namespace {

// PrefCode turns the four-character tag into the 32-bit key the legacy store uses, computed at
// compile time.
constexpr uint32_t kSize = PrefCode("CHFS");
constexpr uint32_t kSpell = PrefCode("SPEL");
constexpr uint32_t kFont = PrefCode("CFON");

// The chat window's settings over the program's real stores.
class ChatSettingsStores : public ::testing::Test {
protected:
    TempFolder fFolder;
    CPrefStore fStore{fFolder.File("zorvi.plist")};
    CPreferences fLegacy{fFolder.File("Settings")};
    // The lambda supplies the chat-marker interval, 0 here, which is what ChatMarkerMinutes
    // returns.
    CChatSettingsStores<CPrefStore, CPreferences> fSettings{fStore, fLegacy, [] { return 0; }};
};

TEST_F(ChatSettingsStores, PropertyListFirstLegacySecondNeitherLeavesValue) {
    ASSERT_TRUE(fLegacy.IsOpen());
    const int32_t legacySize = 14;
    const uint8_t legacySpell = 1;
    // Legacy records are raw bytes: a 4-byte int for the size, one byte for the flag, and the font
    // name as 7 bytes with no terminator.
    fLegacy.Write(kPrefClassSetting, kSize, &legacySize, sizeof legacySize);
    fLegacy.Write(kPrefClassSetting, kSpell, &legacySpell, 1);
    fLegacy.Write(kPrefClassSetting, kFont, "Courier", 7);

    int size = 0;
    bool spell = false;
    std::string font;
    EXPECT_TRUE(fSettings.ReadInt("kChatFontSize", kSize, &size));
    EXPECT_EQ(size, 14);
    EXPECT_TRUE(fSettings.ReadBool("kSpellingCheck", kSpell, &spell));
    EXPECT_TRUE(spell);
    EXPECT_TRUE(fSettings.ReadText("kChatFont", kFont, &font));
    EXPECT_EQ(font, "Courier");

    // Once the property list holds 18, that value wins over the legacy 14.
    fStore.Write("kChatFontSize", 18);
    EXPECT_TRUE(fSettings.ReadInt("kChatFontSize", kSize, &size));
    EXPECT_EQ(size, 18);

    int untouched = 99;
    // No store has TSRC, so ReadInt returns false and the output keeps 99.
    EXPECT_FALSE(fSettings.ReadInt("kTranslateInputSrc", PrefCode("TSRC"), &untouched));
    EXPECT_EQ(untouched, 99);
    EXPECT_EQ(fSettings.ChatMarkerMinutes(), 0);
}

TEST_F(ChatSettingsStores, WritesGoToBothStores) {
    fSettings.WriteInt("kChatFontSize", kSize, 11);
    fSettings.WriteBool("kSpellingCheck", kSpell, true);
    fSettings.WriteText("kChatFont", kFont, "DejaVu Sans");

    int size = 0;
    bool spell = false;
    char font[64] = {};
    // A return of 0 means the read succeeded.
    EXPECT_EQ(fStore.Read("kChatFontSize", &size), 0);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(fStore.Read("kSpellingCheck", &spell), 0);
    EXPECT_TRUE(spell);
    EXPECT_EQ(fStore.Read("kChatFont", font, sizeof font), 0);
    EXPECT_STREQ(font, "DejaVu Sans");

    int32_t legacySize = 0;
    std::size_t length = sizeof legacySize;
    EXPECT_EQ(fLegacy.Read(kPrefClassSetting, kSize, &legacySize, &length), 0);
    EXPECT_EQ(length, sizeof legacySize);
    EXPECT_EQ(legacySize, 11);
    uint8_t legacySpell[4] = {};
    length = sizeof legacySpell;
    EXPECT_EQ(fLegacy.Read(kPrefClassSetting, kSpell, legacySpell, &length), 0);
    // The buffer has room for 4 bytes, but the stored flag record is 1 byte long, as the returned
    // length shows.
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(legacySpell[0], 1);
}

TEST_F(ChatSettingsStores, OddLegacyRecordsAreRefused) {
    const uint8_t three[3] = {1, 2, 3};
    fLegacy.Write(kPrefClassSetting, kSize, three, sizeof three);
    int size = 7;
    // A 3-byte record cannot be a 4-byte int, so the read is refused and size keeps 7 instead of
    // taking partial bytes.
    EXPECT_FALSE(fSettings.ReadInt("kChatFontSize", kSize, &size));
    EXPECT_EQ(size, 7);
}

}  // namespace
