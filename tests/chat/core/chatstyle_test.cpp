/*
 * Tests CChatStyle, which maps chat keywords to text styles kept in the two settings stores of
 * ChatStores, and also the font family table. Records are stored as a block of fixed 268-byte
 * records, with the same bytes in the property list and in the legacy file. GetStyle compares a
 * word with each keyword, folding only ASCII case, and fills in the default font and size when
 * nothing matches. Edit hands the editor callback a copy of the records and the default style, and
 * keeps the changes only when it returns true.
 */
#include "chat/core/CChatStyle.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ChatStores.h"
#include "chat/core/FontFamilies.h"

namespace {

// Four-character code of the legacy item that holds the same block.
constexpr uint32_t kStyleItem = PrefCode("STYL");

// Font and size default to 0 and 12, and the other TextStyle fields keep their defaults.
TextStyle Style(uint8_t face, uint16_t red, int16_t font = 0, int16_t size = 12) {
    TextStyle style;
    style.font = font;
    style.face = face;
    style.size = size;
    style.red = red;
    return style;
}

class ChatStyleTest : public ::testing::Test {
protected:
    ChatStores fStores;
};

TEST_F(ChatStyleTest, MatchingIgnoresAsciiCaseAndTheFirstKeywordWins) {
    CChatStyle styles(fStores.Store(), fStores.Legacy());
    // Font 3 at size 14 is what GetStyle gives when no keyword matches.
    styles.SetDefaultStyle(3, 14);
    styles.SetRecords({
        MakeKeywordStyle("Alice", Style(kFaceBold, 0xFFFF)),
        MakeKeywordStyle("ALICE", Style(kFaceItalic, 0x1111)),
        MakeKeywordStyle("bob_42", Style(kFaceUnderline, 0x2222)),
        MakeKeywordStyle("Jos\x8E", Style(kFaceBold, 0x3333)),
    });
    struct Case {
        const char* word;
        bool found;
        TextStyle style;
    };
    // The result on a miss: the default font and size, with every other field at its TextStyle
    // default.
    TextStyle fallback;
    fallback.font = 3;
    fallback.size = 14;
    const Case cases[] = {
        {"Alice", true, Style(kFaceBold, 0xFFFF)},
        {"alice", true, Style(kFaceBold, 0xFFFF)},  // the first of two wins
        {"ALICE", true, Style(kFaceBold, 0xFFFF)},
        {"BOB_42", true, Style(kFaceUnderline, 0x2222)},
        {"bob", false, fallback},
        {"Alice,", false, fallback},
        {"Jos\x8E", true, Style(kFaceBold, 0x3333)},
        {"jos\x8E", true, Style(kFaceBold, 0x3333)},
        {"JOS\xE9", false, fallback},  // only ASCII letters fold ("É" is another byte)
        {"", false, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Starting from an unrelated style shows that GetStyle overwrites the output on a miss as
        // well as on a hit.
        TextStyle style = Style(kFaceItalic, 7, 9, 9);
        EXPECT_EQ(styles.GetStyle(std::string_view(c.word), &style), c.found);
        EXPECT_EQ(style, c.style);
    }
    TextStyle style;
    // Length byte 5 takes alice, and the trailing ! lies outside the string.
    const unsigned char prefixed[] = {5, 'a', 'l', 'i', 'c', 'e', '!'};
    EXPECT_TRUE(styles.GetStyle(prefixed, &style));
    EXPECT_TRUE(styles.GetStyle("bob_42", &style));
}

TEST_F(ChatStyleTest, RecordsRoundTripThroughBothStores) {
    keyword_style_t record =
        MakeKeywordStyle("alice", Style(kFaceBold | kFaceUnderline, 0x1234, 2, 18));
    record.green = 0x5678;
    record.blue = 0x9ABC;
    {
        CChatStyle styles(fStores.Store(), fStores.Legacy());
        // The 300-byte keyword is cut to 255 bytes plus a terminator.
        styles.SetRecords({record, MakeKeywordStyle(std::string(300, 'k'), Style(0, 1))});
    }
    std::vector<uint8_t> stored, legacy;
    ASSERT_EQ(fStores.Store().Read(CChatStyle::kSettingsKey, &stored), 0);
    ASSERT_EQ(fStores.Legacy().GetHandle(kStyleItem, &legacy), 0);
    EXPECT_EQ(stored, legacy);
    // Each record is 268 bytes: a 256-byte keyword, then the int16 font at 256, face at 258, a
    // filler byte at 259, size at 260, and red, green and blue at 262.
    ASSERT_EQ(stored.size(), 2 * 268u);
    // Field by field, numbers in the machine's order.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data())), "alice");
    int16_t number;
    std::memcpy(&number, stored.data() + 256, 2);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(stored[258], kFaceBold | kFaceUnderline);
    EXPECT_EQ(stored[259], 0);
    std::memcpy(&number, stored.data() + 260, 2);
    EXPECT_EQ(number, 18);
    uint16_t colour[3];
    std::memcpy(colour, stored.data() + 262, 6);
    EXPECT_EQ(colour[0], 0x1234);
    EXPECT_EQ(colour[1], 0x5678);
    EXPECT_EQ(colour[2], 0x9ABC);
    EXPECT_EQ(stored[268 + 254], 'k');
    EXPECT_EQ(stored[268 + 255], 0);  // a long keyword is cut and terminated

    fStores.Reopen();
    CChatStyle again(fStores.Store(), fStores.Legacy());
    ASSERT_EQ(again.Records().size(), 2u);
    EXPECT_EQ(KeywordText(again.Records()[0]), "alice");
    EXPECT_EQ(StyleOf(again.Records()[0]), StyleOf(record));
    EXPECT_EQ(KeywordText(again.Records()[1]), std::string(255, 'k'));
}

TEST_F(ChatStyleTest, LegacyRecordServesAndDeletingEveryKeywordRemovesBothCopies) {
    // Seeding only the legacy file checks that it serves while the property list lacks the key.
    const std::vector<uint8_t> block =
        SerialiseKeywordStyles({MakeKeywordStyle("old", Style(kFaceItalic, 5))});
    ASSERT_EQ(fStores.Legacy().SaveHandle(kStyleItem, block), 0);
    CChatStyle styles(fStores.Store(), fStores.Legacy());
    TextStyle style;
    EXPECT_TRUE(styles.GetStyle("OLD", &style));
    EXPECT_EQ(style, Style(kFaceItalic, 5));

    styles.SetEditor([](std::vector<keyword_style_t>* records, const TextStyle&) {
        records->clear();
        return true;
    });
    // Saving an empty list deletes both stored copies rather than writing an empty block.
    EXPECT_TRUE(styles.Edit());
    std::vector<uint8_t> left;
    EXPECT_NE(fStores.Store().Read(CChatStyle::kSettingsKey, &left), 0);
    EXPECT_NE(fStores.Legacy().GetHandle(kStyleItem, &left), 0);
    fStores.Reopen();
    CChatStyle again(fStores.Store(), fStores.Legacy());
    EXPECT_TRUE(again.Records().empty());
}

TEST_F(ChatStyleTest, EditorGetsTheDefaultStyleAndCancelChangesNothing) {
    CChatStyle styles(fStores.Store(), fStores.Legacy());
    styles.SetDefaultStyle(4, 16);
    styles.SetRecords({MakeKeywordStyle("a", Style(0, 1))});
    TextStyle given;
    styles.SetEditor([&](std::vector<keyword_style_t>* records, const TextStyle& defaultStyle) {
        given = defaultStyle;
        records->clear();
        return false;
    });
    EXPECT_FALSE(styles.Edit());
    TextStyle expected;
    expected.font = 4;
    expected.size = 16;
    EXPECT_EQ(given, expected);
    // Returning false from the editor keeps the one record, even though the editor cleared its
    // copy.
    EXPECT_EQ(styles.Records().size(), 1u);
}

TEST_F(ChatStyleTest, DamagedStoredBlocks) {
    // A record made of w bytes has no terminator, so loading ends the keyword at 255 bytes.
    std::vector<uint8_t> unterminated(268, 'w');
    std::vector<uint8_t> filler = SerialiseKeywordStyles({MakeKeywordStyle("f", Style(1, 2))});
    // Byte 259 is the filler, and byte 100 lies inside the keyword area after f and its
    // terminator.
    filler[259] = 0xAA;
    filler[100] = 'j';  // junk after the terminator
    std::vector<uint8_t> partial = filler;
    // Adds 100 bytes, less than one record, which the load drops.
    partial.resize(268 + 100, 'p');
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        std::vector<std::string> keywords;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"shorter than a record", std::vector<uint8_t>(267, 'a'), {}},
        {"keyword without terminator", unterminated, {std::string(255, 'w')}},
        {"junk after the terminator and in the filler", filler, {"f"}},
        {"partial record at the end", partial, {"f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(fStores.Store().Write(CChatStyle::kSettingsKey, c.block), 0);
        CChatStyle styles(fStores.Store(), fStores.Legacy());
        std::vector<std::string> keywords;
        for (const keyword_style_t& record : styles.Records()) {
            keywords.emplace_back(KeywordText(record));
            // Every loaded record must have a terminated keyword and a zero filler, whatever the
            // block held.
            EXPECT_EQ(record.keyword[255], 0);
            EXPECT_EQ(record.filler, 0);
        }
        EXPECT_EQ(keywords, c.keywords);
    }
}

TEST(FontFamiliesTest, NumbersAndFamilies) {
    // Number 0 and an unknown number both give the empty name.
    EXPECT_STREQ(FontFamilyName(0), "");
    EXPECT_STREQ(FontFamilyName(12345), "");
    for (const font_family_t& family : FontFamilies()) {
        EXPECT_STREQ(FontFamilyName(family.number), family.family);
        EXPECT_EQ(FontFamilyNumber(family.family), family.number);
    }
    EXPECT_STREQ(FontFamilyName(22), FontFamilyName(4));  // fixed width either way
    // An unknown family name gives 0.
    EXPECT_EQ(FontFamilyNumber("Comic"), 0);
}

}  // namespace
