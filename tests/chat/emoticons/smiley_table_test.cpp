// The emoticon definition file: well-formed entries and a table of malformed ones.
#include <gtest/gtest.h>

#include <string>

#include "SmileyBundle.h"
#include "chat/emoticons/SmileyTableFile.h"

namespace {

// Parse hands the string's bytes and size to ParseSmileyTable. An empty optional means the file
// gave nothing at all, while an empty vector is a readable file with no usable entries; the
// malformed table below depends on telling these apart.
std::optional<std::vector<SmileyDefinition>> Parse(const std::string& xml) {
    return ParseSmileyTable(xml.data(), xml.size());
}

// List puts entry XML into the top-level dictionary under the SmileyList key, and PlistDocument
// then wraps that as a whole document. The cases that use it vary only the entries.
std::string List(const std::string& entries) {
    return PlistDocument("<dict><key>SmileyList</key><array>" + entries + "</array></dict>");
}

// kGood is one complete entry. The malformed cases append it after a bad item, so a count of 1
// shows the bad item was skipped and reading went on past it.
const std::string kGood =
    "<dict><key>ASCII</key><array><string>:)</string></array>"
    "<key>Filename</key><string>smile</string><key>SmileyName</key><string>Smile</string>"
    "</dict>";

TEST(SmileyTable, ReadsEntriesInOrderWithAllCodes) {
    auto definitions = Parse(
        SmileyTableXml({{{":)", ":-)"}, "smile", true, "Smile"}, {{"<3"}, "", true, "Heart"}}));
    ASSERT_TRUE(definitions);
    ASSERT_EQ(definitions->size(), 2u);
    EXPECT_EQ((*definitions)[0].codes, (std::vector<std::string>{":)", ":-)"}));
    EXPECT_EQ((*definitions)[0].fileName, "smile");
    EXPECT_EQ((*definitions)[0].name, "Smile");
    EXPECT_EQ((*definitions)[1].codes, (std::vector<std::string>{"<3"}));
    EXPECT_FALSE((*definitions)[1].fileName.has_value());
}

TEST(SmileyTable, TextsBecomeMacRoman) {
    // é is 0x8E in Mac Roman; a name may lose characters, a code or file name may not.
    auto definitions =
        Parse(SmileyTableXml({{{":\xC3\xA9"}, "caf\xC3\xA9", true, "\xE2\x98\xBA ok"}}));
    ASSERT_TRUE(definitions);
    ASSERT_EQ(definitions->size(), 1u);
    // The two UTF-8 bytes of é become the single Mac Roman byte 0x8E, so the code is two bytes
    // long.
    EXPECT_EQ((*definitions)[0].codes.front(), ":\x8E");
    EXPECT_EQ((*definitions)[0].fileName, "caf\x8E");
    // The name's first character has no Mac Roman form and becomes a single '?', while the rest of
    // the name is kept.
    EXPECT_EQ((*definitions)[0].name, "? ok");
}

TEST(SmileyTable, CodeLengthBound) {
    // kMaxSmileyCode is the bound on a code's length in bytes: longest sits exactly at it and
    // tooLong is one byte over.
    std::string longest(kMaxSmileyCode, 'x');
    std::string tooLong(kMaxSmileyCode + 1, 'y');
    auto definitions = Parse(SmileyTableXml({{{tooLong, longest, ""}, "a"}, {{tooLong}, "b"}}));
    ASSERT_TRUE(definitions);
    // Empty and over-long codes are dropped; an entry left with none is skipped.
    ASSERT_EQ(definitions->size(), 1u);
    // Entry "a" had tooLong, longest and "" as codes, and only longest survives. Entry "b" had
    // only tooLong, so it disappears and the count is 1.
    EXPECT_EQ((*definitions)[0].codes, (std::vector<std::string>{longest}));
}

// One row of the parameterized table; what labels any failure message.
struct MalformedCase {
    const char* what;
    std::string xml;
    int entries;  // -1: the file gives nothing
};

class MalformedSmileyTable : public ::testing::TestWithParam<MalformedCase> {};

// A negative entries value requires Parse to give no optional. Otherwise it must give a list of
// exactly that many entries.
TEST_P(MalformedSmileyTable, SkipsWhatItCannotUse) {
    auto definitions = Parse(GetParam().xml);
    if (GetParam().entries < 0) {
        EXPECT_FALSE(definitions) << GetParam().what;
        return;
    }
    ASSERT_TRUE(definitions) << GetParam().what;
    EXPECT_EQ(static_cast<int>(definitions->size()), GetParam().entries) << GetParam().what;
}

// Faults in the file as a whole give nothing: not a plist, truncated, wrong top-level type,
// SmileyList missing or of the wrong type, an escaped NUL, or over the size bound. Faults in one
// item drop only that item, so kGood still counts. The raw-NUL case builds its string with an
// explicit length of 64 so the bytes after the NUL are kept. The last case stays well-formed XML
// but uses a comment to push the file past kMaxSmileyTableBytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSmileyTable,
    ::testing::Values(
        MalformedCase{"empty file", "", -1}, MalformedCase{"not a plist", "hello :)", -1},
        MalformedCase{"truncated", List(kGood).substr(0, 150), -1},
        MalformedCase{"top level is an array", PlistDocument("<array>" + kGood + "</array>"), -1},
        MalformedCase{"no SmileyList", PlistDocument("<dict><key>Other</key><array/></dict>"), -1},
        MalformedCase{"SmileyList is a dictionary",
                      PlistDocument("<dict><key>SmileyList</key>" + kGood + "</dict>"), -1},
        MalformedCase{"SmileyList is empty", List(""), 0},
        MalformedCase{"an item is a string", List("<string>:)</string>" + kGood), 1},
        MalformedCase{"ASCII missing",
                      List("<dict><key>Filename</key><string>a</string></dict>" + kGood), 1},
        MalformedCase{"ASCII is a string",
                      List("<dict><key>ASCII</key><string>:)</string></dict>" + kGood), 1},
        MalformedCase{"ASCII holds a number",
                      List("<dict><key>ASCII</key><array><string>:(</string><integer>3</integer>"
                           "</array></dict>" +
                           kGood),
                      1},
        MalformedCase{"Filename is a number",
                      List("<dict><key>ASCII</key><array><string>:(</string></array>"
                           "<key>Filename</key><integer>1</integer></dict>" +
                           kGood),
                      1},
        MalformedCase{"SmileyName is an array",
                      List("<dict><key>ASCII</key><array><string>:(</string></array>"
                           "<key>SmileyName</key><array/></dict>" +
                           kGood),
                      1},
        MalformedCase{"code without Mac Roman form",
                      List("<dict><key>ASCII</key><array><string>:(</string>"
                           "<string>\xE2\x98\xBA</string></array></dict>" +
                           kGood),
                      1},
        MalformedCase{"file name without Mac Roman form",
                      List("<dict><key>ASCII</key><array><string>:(</string></array>"
                           "<key>Filename</key><string>\xE4\xB8\xAD</string></dict>" +
                           kGood),
                      1},
        MalformedCase{"code holding a NUL",
                      List(std::string("<dict><key>ASCII</key><array><string>:\0(</string>"
                                       "</array></dict>",
                                       64) +
                           kGood),
                      1},
        MalformedCase{"code holding an escaped NUL (refused by the XML reader)",
                      List("<dict><key>ASCII</key><array><string>:&#0;(</string>"
                           "</array></dict>" +
                           kGood),
                      -1},
        MalformedCase{"only missing keys: name and file are optional",
                      List("<dict><key>ASCII</key><array><string>:(</string></array></dict>"), 1},
        MalformedCase{"larger than the bound",
                      List(kGood + "<!--" + std::string(kMaxSmileyTableBytes, ' ') + "-->"), -1}));

// Neither a file that does not exist nor a folder path yields a table.
TEST(SmileyTable, MissingFileGivesNothing) {
    TempFolder folder;
    EXPECT_FALSE(ReadSmileyTable(folder.File("SmileyTable.plist")));
    EXPECT_FALSE(ReadSmileyTable(folder.Path()));
}

}  // namespace
