/*
 * Tests the resource-string layer through CTableStrings, a map-backed IResourceStrings installed
 * with SetResourceStrings. getrestring copies a string into a buffer, cutting it to fit, and gives
 * empty text when the pair is missing or no table is installed. GetCurrentLanguage reads string 12
 * of list 1000, matches "(fr)" and "(ja)" in any case, and falls back to English. cleanupstring
 * rewrites a length-prefixed name for either a given language or the current one.
 */
#include "foundation/ResourceStrings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

// Fake string table keyed by (list, index); an unknown pair returns false and leaves text alone,
// which callers see as a missing string.
class CTableStrings : public IResourceStrings {
public:
    bool GetResourceString(int list, int index, std::string& text) const override {
        auto found = fStrings.find({list, index});
        if (found == fStrings.end())
            return false;
        text = found->second;
        return true;
    }
    std::map<std::pair<int, int>, std::string> fStrings;
};

class ResourceStringsTest : public testing::Test {
protected:
    void Install(const char* languageTag) {
        // List 1000, index 12 is the slot GetCurrentLanguage reads its tag from.
        fTable.fStrings[{1000, 12}] = languageTag;
        SetResourceStrings(&fTable);
    }
    // Uninstalling stops later tests from reaching a table that is destroyed with the fixture.
    void TearDown() override { SetResourceStrings(nullptr); }
    CTableStrings fTable;
};

TEST_F(ResourceStringsTest, GetrestringReadsTheInstalledListsAndCutsToFit) {
    fTable.fStrings[{200, 3}] = "Connect";
    SetResourceStrings(&fTable);
    char out[8];
    EXPECT_STREQ(getrestring(200, 3, out, sizeof out), "Connect");
    char small[4];
    // "Connect" in a 4-byte buffer keeps 3 characters plus the terminator, giving "Con".
    EXPECT_STREQ(getrestring(200, 3, small, sizeof small), "Con");
    EXPECT_STREQ(getrestring(200, 4, out, sizeof out), "");
    EXPECT_EQ(getrestring(201, 3), "");
    SetResourceStrings(nullptr);
    EXPECT_EQ(getrestring(200, 3), "");
}

TEST_F(ResourceStringsTest, LanguageComesFromString12OfList1000) {
    struct Case {
        const char* tag;
        uint32_t language;
    } cases[] = {
        {"(en)", kLanguageEnglish},  {"(fr)", kLanguageFrench},   {"(FR)", kLanguageFrench},
        {"(ja)", kLanguageJapanese}, {"(Ja)", kLanguageJapanese}, {"(de)", kLanguageEnglish},
        {"", kLanguageEnglish},      {"fr", kLanguageEnglish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Each Install calls SetResourceStrings again, and only then is the language read anew, as
        // the next test shows by changing the table alone.
        Install(c.tag);
        EXPECT_EQ(GetCurrentLanguage(), c.language);
    }
    SetResourceStrings(nullptr);
    EXPECT_EQ(GetCurrentLanguage(), kLanguageEnglish);
}

TEST_F(ResourceStringsTest, LanguageIsDecidedOnce) {
    Install("(fr)");
    EXPECT_EQ(GetCurrentLanguage(), kLanguageFrench);
    fTable.fStrings[{1000, 12}] = "(ja)";  // changed behind its back: no effect
    EXPECT_EQ(GetCurrentLanguage(), kLanguageFrench);
}

// Converts to a length-prefixed Str255, cleans it with an explicit language, and reads back p[0]
// bytes starting at p + 1.
std::string Clean(const std::string& name, int limit, uint32_t language) {
    Str255 p;
    ctopstr(p, name.c_str());
    cleanupstring(p, limit, language);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST(Cleanupstring, MakesNamesSafeForTheInterfaceLanguage) {
    // 0xF0 plus 18 'n' is 19 bytes; the added space would make 20, which reaches the limit of 20,
    // so the last 'n' is dropped and 19 bytes remain.
    const std::string nineteen = "\xF0" + std::string(18, 'n');
    struct Case {
        const char* name;
        std::string input;
        int limit;
        uint32_t language;
        std::string expected;
    } cases[] = {
        {"other: leading F0 gets a space and loses the last character at the limit", nineteen, 20,
         kLanguageEnglish, " " + nineteen.substr(0, 18)},
        {"other: room left, nothing lost",
         "\xF0"
         "ab",
         20, kLanguageEnglish,
         " \xF0"
         "ab"},
        {"other: other high bytes untouched",
         "\xF1"
         "ab\xF0",
         20, kLanguageFrench,
         "\xF1"
         "ab\xF0"},
        {"other: a 255-character name stays within 255", "\xF0" + std::string(254, 'x'), 300,
         kLanguageEnglish, " \xF0" + std::string(253, 'x')},
        {"japanese: leading high byte becomes a space",
         "\xF5"
         "ab",
         20, kLanguageJapanese, " ab"},
        {"japanese: later high byte after plain text becomes a space",
         "ab\xFC"
         "c",
         20, kLanguageJapanese, "ab c"},
        {"japanese: high byte after a lead byte is kept", "a\x81\xF0\xE0\xFC", 20,
         kLanguageJapanese, "a\x81\xF0\xE0\xFC"},
        {"japanese: bytes outside F0-FC kept", "a\xEF\xFD", 20, kLanguageJapanese, "a\xEF\xFD"},
        {"empty name", "", 20, kLanguageJapanese, ""},
    };
    // For non-Japanese languages only a leading 0xF0 gets a space in front; for Japanese, bytes
    // 0xF0 to 0xFC become spaces at the start or after plain text, but stay when they follow a
    // lead byte such as 0x81.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Clean(c.input, c.limit, c.language), c.expected);
    }
}

TEST_F(ResourceStringsTest, CleanupstringUsesTheCurrentLanguage) {
    Install("(ja)");
    Str255 p;
    ctopstr(p,
            "\xF0"
            "x");
    // The two-argument form uses the installed "(ja)", so 0xF0 is replaced by a space; English
    // would have given " \xF0x".
    cleanupstring(p, 20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 1), p[0]), " x");
}

}  // namespace
