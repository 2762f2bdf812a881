// Matching codes against text, pictures, bundles in order, and the set that ships.
#include <gtest/gtest.h>

#include <QPainter>
#include <cstdlib>
#include <string>

#include "SmileyBundle.h"
#include "chat/emoticons/CSmilies.h"

namespace {

// Match collects GetEmoticon's return value together with the length and entry it writes through
// its pointers.
struct Match {
    bool found = false;
    std::size_t length = 0;
    int entry = -1;
};

Match MatchAt(const CSmilies& smilies, const std::string& text) {
    Match match;
    match.found = smilies.GetEmoticon(text.data(), text.size(), &match.length, &match.entry);
    return match;
}

// Codes sharing first bytes, one emoticon without a picture, and one whose file is missing.
class SmiliesMatching : public ::testing::Test {
protected:
    // Entry indices are 0 for ":)" and ":-)", 1 for ">:)", 2 for "<3", 3 for "<3<3", 4 for ":(("
    // and 5 for ":(". The expectations below use these indices.
    SmiliesMatching()
        : fBundle({{{":)", ":-)"}, "smile"},
                   {{">:)"}, "devil"},
                   {{"<3"}, "heart"},
                   {{"<3<3"}, "", true},      // no "Filename": no picture
                   {{":(("}, "gone", false},  // picture file missing
                   {{":("}, "frown"}}) {
        // LoadBundle returns 0 on success; the tests further down see -1 on failure.
        EXPECT_EQ(fSmilies.LoadBundle(fBundle.Path()), 0);
    }

    SmileyBundle fBundle;
    CSmilies fSmilies;
};

struct MatchCase {
    const char* text;
    bool found;
    std::size_t length;
    int entry;
};

// Matching starts only at the first byte and takes the longest code that fits. ":-) hi" matches 3
// bytes of entry 0 through its second code. ":):)" matches only its first 2 bytes. ":-(" matches
// no code.
TEST_F(SmiliesMatching, LongestCodeFirstAndCodesWithoutPictureStayText) {
    const MatchCase cases[] = {
        {":)", true, 2, 0},       {":-) hi", true, 3, 0},
        {">:) and", true, 3, 1},  // the three-byte code, not ">" then ":)"
        {":):)", true, 2, 0},     {"<3", true, 2, 2},
        {"<3<3", false, 0, -1},  // the longer code has no picture: "<3" is not tried
        {"<3<3<3", false, 0, -1}, {":((", false, 0, -1},  // its picture file is missing
        {":( ", true, 2, 5},      {":-(", false, 0, -1},
        {"x:)", false, 0, -1},  // only at the start
        {":", false, 0, -1},      {"", false, 0, -1},
    };
    for (const MatchCase& c : cases) {
        Match match = MatchAt(fSmilies, c.text);
        EXPECT_EQ(match.found, c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(match.length, c.length) << c.text;
            EXPECT_EQ(match.entry, c.entry) << c.text;
        }
    }
    // The longest code is "<3<3" at 4 bytes, so codes without a picture still count toward this
    // length.
    EXPECT_EQ(fSmilies.GetLongestCode(), 4u);
}

TEST_F(SmiliesMatching, LengthBoundsTheText) {
    // Only the bytes given count, and a NUL ends the text.
    std::string text = ">:)";
    std::size_t length = 0;
    int entry = -1;
    // With a length of 2 only ">:" is visible, and that is no code.
    EXPECT_FALSE(fSmilies.GetEmoticon(text.data(), 2, &length, &entry));
    EXPECT_FALSE(fSmilies.GetEmoticon(nullptr, 0, &length, &entry));
    std::string withNul(":)\0\0", 4);
    ASSERT_TRUE(fSmilies.GetEmoticon(withNul.data(), withNul.size(), &length, &entry));
    EXPECT_EQ(length, 2u);
    // The octal escape puts a NUL between '<' and '3', so matching stops after "<" and finds
    // nothing.
    std::string nulInside("<\0003", 3);
    EXPECT_FALSE(fSmilies.GetEmoticon(nulInside.data(), nulInside.size(), &length, &entry));
}

TEST_F(SmiliesMatching, RecordsKeepPictureNameAndFirstCode) {
    // The count includes entries 3 and 4 even though neither has a picture. GetFirstCode gives an
    // empty string for an index out of range.
    EXPECT_EQ(fSmilies.GetCount(), 6);
    EXPECT_TRUE(fSmilies.HasPicture(0));
    EXPECT_FALSE(fSmilies.HasPicture(3));
    EXPECT_FALSE(fSmilies.HasPicture(4));
    EXPECT_EQ(fSmilies.GetFirstCode(0), ":)");
    EXPECT_EQ(fSmilies.GetHelpTag(0), "Face");
    EXPECT_EQ(fSmilies.GetFirstCode(99), "");
}

// Entry 0's picture is scaled into the 16 by 16 rect at (8,8): (8,8) and (23,23) are its corners,
// and (7,7) and (24,24) just outside stay white. Drawing entry 3 or 42 leaves (2,2) white.
TEST_F(SmiliesMatching, DrawsThePictureScaledIntoTheRect) {
    QImage canvas(32, 32, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        fSmilies.DrawEmoticon(painter, QRect(8, 8, 16, 16), 0);
        fSmilies.DrawEmoticon(painter, QRect(0, 0, 8, 8), 3);    // no picture: nothing
        fSmilies.DrawEmoticon(painter, QRect(0, 24, 8, 8), 42);  // no such entry
    }
    EXPECT_EQ(canvas.pixel(8, 8), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(23, 23), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(7, 7), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(24, 24), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(2, 2), qRgb(255, 255, 255));
}

TEST_F(SmiliesMatching, TypesTheFirstCode) {
    std::string typed;
    // SendMessage passes the entry's first code to the callback given to the constructor. Indices
    // -1 and 6 are out of range and add nothing.
    CSmilies smilies([&typed](const std::string& code) { typed += code; });
    ASSERT_EQ(smilies.LoadBundle(fBundle.Path()), 0);
    smilies.SendMessage(0);
    smilies.SendMessage(-1);
    smilies.SendMessage(6);
    EXPECT_EQ(typed, ":)");
}

// A second bundle's entries follow the first: 3 + 2 gives 5. The user's "<3" at index 4 hides the
// application's index 2. ":-)))" shows the longest-code bound still covers the earlier bundle.
TEST(SmiliesBundles, UserBundleAddsCodesAndHidesEqualOnes) {
    SmileyBundle application({{{":)"}, "smile"}, {{":-)))"}, "wide"}, {{"<3"}, "heart"}});
    SmileyBundle user({{{";)"}, "wink"}, {{"<3"}, "mine"}});
    CSmilies alone;
    ASSERT_EQ(alone.LoadBundle(application.Path()), 0);
    EXPECT_FALSE(MatchAt(alone, ";)").found);

    CSmilies both;
    ASSERT_EQ(both.LoadBundle(application.Path()), 0);
    ASSERT_EQ(both.LoadBundle(user.Path()), 0);
    EXPECT_EQ(both.GetCount(), 5);
    EXPECT_EQ(MatchAt(both, ";)").entry, 3);
    EXPECT_EQ(MatchAt(both, "<3").entry, 4);
    // Longer than every code of the user's bundle, still found.
    Match wide = MatchAt(both, ":-)))");
    EXPECT_TRUE(wide.found);
    EXPECT_EQ(wide.length, 5u);
}

// A folder with no table, a path that does not exist and an unreadable table each return -1 and
// leave the count at 0.
TEST(SmiliesBundles, MissingOrBrokenBundlesAddNothing) {
    TempFolder empty;
    CSmilies smilies;
    EXPECT_EQ(smilies.LoadBundle(empty.Path()), -1);
    EXPECT_EQ(smilies.LoadBundle(empty.File("nowhere")), -1);
    WriteText(empty.File("SmileyTable.plist"), "not a plist");
    EXPECT_EQ(smilies.LoadBundle(empty.Path()), -1);
    EXPECT_EQ(smilies.GetCount(), 0);
    EXPECT_FALSE(MatchAt(smilies, ":)").found);
}

// The first file name leaves the bundle through "../" into a sibling folder, and the second names
// a file that is not an image. Neither gets a picture, so ":x" stays text.
TEST(SmiliesBundles, PicturesStayInsideTheirBundleAndMustBePictures) {
    TempFolder outside;
    WritePicture(outside.File("outside.tiff"), Qt::blue);
    SmileyBundle bundle(
        {{{":x"}, "../" + outside.Path().substr(outside.Path().rfind('/') + 1) + "/outside", false},
         {{":y"}, "junk", false}});
    WriteText(bundle.File("junk.tiff"), "not a picture");
    CSmilies smilies;
    ASSERT_EQ(smilies.LoadBundle(bundle.Path()), 0);
    EXPECT_FALSE(smilies.HasPicture(0));
    EXPECT_FALSE(smilies.HasPicture(1));
    EXPECT_FALSE(MatchAt(smilies, ":x").found);
}

// The 640 by 320 picture comes back at 64 by 32, keeping its 2:1 ratio.
TEST(SmiliesBundles, LargePicturesAreKeptSmall) {
    SmileyBundle bundle({{{":B"}, "big", false}});
    QImage big(640, 320, QImage::Format_ARGB32);
    big.fill(Qt::green);
    ASSERT_TRUE(big.save(QString::fromStdString(bundle.File("big.tiff")), "tiff"));
    CSmilies smilies;
    ASSERT_EQ(smilies.LoadBundle(bundle.Path()), 0);
    ASSERT_TRUE(smilies.GetPicture(0));
    EXPECT_EQ(smilies.GetPicture(0)->size(), QSize(64, 32));
}

// The source folder comes from ZORVI_SOURCE_DIR. Every shipped entry needs a picture and a help
// tag, and each listed code must match over its full length.
TEST(SmiliesBundles, ShippedSetLoadsWithEveryPicture) {
    const char* source = getenv("ZORVI_SOURCE_DIR");
    ASSERT_TRUE(source);
    CSmilies smilies;
    ASSERT_EQ(smilies.LoadBundle(std::string(source) + "/resources/emoticons/set"), 0);
    EXPECT_GE(smilies.GetCount(), 15);
    for (int entry = 0; entry < smilies.GetCount(); entry++) {
        EXPECT_TRUE(smilies.HasPicture(entry)) << smilies.GetFirstCode(entry);
        EXPECT_FALSE(smilies.GetHelpTag(entry).empty());
    }
    for (const char* code :
         {":)", ":-)", ";)", ":(", ":D", ":P", ":o", "8)", ":/", ":|", "<3", "</3", ">:)", ":'("}) {
        Match match = MatchAt(smilies, code);
        EXPECT_TRUE(match.found) << code;
        EXPECT_EQ(match.length, std::string(code).size()) << code;
    }
}

}  // namespace
