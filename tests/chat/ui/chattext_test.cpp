/*
 * Unit-tests the text helpers behind the chat panes: cleaning raw input, splitting text into word
 * and separator runs, finding links around an offset, and deciding which links may be opened. Each
 * test runs a table of inputs through one function and compares the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "chat/ui/ChatText.h"

namespace {

// Wraps the pointer-and-length interface so that strings with embedded NUL bytes keep their full
// length.
std::string Clean(const std::string& text) {
    return CleanChatText(text.data(), text.size());
}

// The rows show the rule: printing bytes and high bytes such as 0x8E and 0xA5 stay, a CR stays, LF
// or CR LF becomes one CR, and other controls, NUL and DEL are dropped.
TEST(CleanChatText, KeepsPrintingBytesAndOneBreakPerLine) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"hello", "hello"},
        {"a\r\nb", "a\rb"},                // CR LF is one break
        {"a\nb", "a\rb"},                  // a lone LF is a break
        {"a\n\nb", "a\r\rb"},              // two LFs, two breaks
        {"a\r\rb", "a\r\rb"},              // CRs are kept
        {"a\tb\x01\x1b\x7f", "ab"},        // tab, other controls and DEL go
        {"caf\x8e \xa5", "caf\x8e \xa5"},  // Mac Roman letters and the bullet stay
        {std::string("a\0b", 3), "ab"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Clean(c.in), c.out) << c.in;
}

TEST(CleanChatText, CutsAtTheLimitBeforeCleaning) {
    const std::string longText(kMaxChatTextLength + 10, 'x');
    // Ten bytes over the limit gives exactly kMaxChatTextLength bytes, all of them 'x'.
    EXPECT_EQ(Clean(longText).size(), kMaxChatTextLength);
    // Bytes past the limit never count, even when earlier ones were dropped.
    std::string withTabs(kMaxChatTextLength, '\t');
    withTabs += "visible";
    // All kMaxChatTextLength tabs are dropped and 'visible' lies beyond the cut, so nothing is
    // left.
    EXPECT_EQ(Clean(withTabs), "");
}

TEST(SplitChatRuns, AlternatesWordsAndSeparatorsKeepingUnderscores) {
    const std::string text = "hi, my_name is--bob!";
    std::vector<std::string> words;
    std::vector<std::string> separators;
    // covered tracks the end of the previous run; each run must start there, so the runs are
    // contiguous and together span the whole text.
    std::size_t covered = 0;
    for (const ChatRun& run : SplitChatRuns(text)) {
        EXPECT_EQ(run.start, covered);
        covered += run.length;
        (run.isWord ? words : separators).push_back(text.substr(run.start, run.length));
    }
    EXPECT_EQ(covered, text.size());
    EXPECT_EQ(words, (std::vector<std::string>{"hi", "my_name", "is", "bob"}));
    // A separator run covers the whole gap, so ', ' and '--' are single runs, and empty text gives
    // no runs at all.
    EXPECT_EQ(separators, (std::vector<std::string>{", ", " ", "--", "!"}));
    EXPECT_TRUE(SplitChatRuns("").empty());
}

TEST(FindLink, FindsTheAddressAroundTheSeparator) {
    struct Case {
        std::string text;
        bool found;
        std::string link;
    } cases[] = {
        {"see http://example.com/a?b=1.", true, "http://example.com/a?b=1"},
        {"(https://x.org/p)", true, "https://x.org/p"},
        {"<ftp://host/file>", true, "ftp://host/file"},
        {"://nothing", false, ""},
        {"http:// alone", false, ""},
        {"9http://a.b", true, "http://a.b"},
    };
    for (const auto& c : cases) {
        // FindLinkAt gets the offset of '://'; the rows show the scheme reaches back over letters
        // only (the leading 9 is left out), the address must not be empty, and a trailing '.' or
        // closing bracket is not part of the link.
        const auto link = FindLinkAt(c.text, c.text.find("://"));
        ASSERT_EQ(link.has_value(), c.found) << c.text;
        if (link) {
            EXPECT_EQ(c.text.substr(link->start, link->end - link->start), c.link);
        }
    }
}

TEST(FindLink, AroundAnOffsetIncludingMailto) {
    const std::string text = "go http://a.org/x or mailto:me@b.org now";
    // Any offset inside the link works, and mailto links are found although they have no '://'.
    auto inside = FindLinkAround(text, text.find("a.org"));
    ASSERT_TRUE(inside);
    EXPECT_EQ(text.substr(inside->start, inside->end - inside->start), "http://a.org/x");
    auto mail = FindLinkAround(text, text.find("me@"));
    ASSERT_TRUE(mail);
    EXPECT_EQ(text.substr(mail->start, mail->end - mail->start), "mailto:me@b.org");
    EXPECT_FALSE(FindLinkAround(text, text.find("now")));
    // An offset equal to the text length is outside every link and gives no result.
    EXPECT_FALSE(FindLinkAround(text, text.size()));
}

TEST(IsOpenableLink, OnlyWebAndMail) {
    EXPECT_TRUE(IsOpenableLink("http://a"));
    // Scheme matching ignores case, and among these rows only http, https and mailto are accepted;
    // ftp, file, smb and javascript are refused.
    EXPECT_TRUE(IsOpenableLink("HTTPS://a"));
    EXPECT_TRUE(IsOpenableLink("mailto:x@y"));
    EXPECT_FALSE(IsOpenableLink("file:///etc/passwd"));
    EXPECT_FALSE(IsOpenableLink("javascript://x"));
    EXPECT_FALSE(IsOpenableLink("ftp://host"));
    EXPECT_FALSE(IsOpenableLink("smb://host/share"));
}

}  // namespace
