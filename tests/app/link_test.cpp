// korvana:// links: which join what, and how a bad one is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/KorvanaLink.h"

namespace {

// Each case is parsed. A refused case must name the faulty part and begin with The link ". An
// accepted case must give its host, port and conference and survive a round trip through
// KorvanaLinkText.
TEST(KorvanaLink, LinksAreReadOrRefusedWithTheFaultyPartNamed) {
    struct Case {
        std::string link;
        std::string host;  // empty: refused, with `fault` in the message
        // 7648 wherever the link names no port, which makes 7648 the expected default.
        int port;
        // 0 where the link has no path or an empty one.
        int conference;
        std::string fault;
    };
    const Case cases[] = {
        // valid
        {"korvana://ref.example.org", "ref.example.org", 7648, 0, ""},
        {"korvana://127.0.0.1:7000", "127.0.0.1", 7000, 0, ""},
        {"korvana://127.0.0.1:7000/12", "127.0.0.1", 7000, 12, ""},
        {"KORVANA://Ref-1.Example.ORG/65535", "Ref-1.Example.ORG", 7648, 65535, ""},
        {"korvana://ref.example.org./0", "ref.example.org.", 7648, 0, ""},
        {"korvana://my_host:65535/", "my_host", 65535, 0, ""},
        // missing host
        {"korvana://", "", 0, 0, "no host is named"},
        {"korvana:///12", "", 0, 0, "no host is named"},
        {"korvana://:7000/1", "", 0, 0, "no host is named"},
        // ports out of range or not numbers
        {"korvana://host:0", "", 0, 0, "the port \"0\" is not a number from 1 to 65535"},
        {"korvana://host:70000", "", 0, 0, "the port \"70000\" is not a number from 1 to 65535"},
        {"korvana://host:/1", "", 0, 0, "the port \"\" is not a number"},
        {"korvana://host:+7/1", "", 0, 0, "the port \"+7\" is not a number"},
        {"korvana://host:7x", "", 0, 0, "the port \"7x\" is not a number"},
        // conferences out of range or not numbers
        {"korvana://host/65536", "", 0, 0,
         "the conference \"65536\" is not a number from 0 to 65535"},
        {"korvana://host/-1", "", 0, 0, "the conference \"-1\" is not a number"},
        {"korvana://host/ 1", "", 0, 0, "the conference \" 1\" is not a number"},
        // extra parts
        {"korvana://host/1/2", "", 0, 0, "does not know the part \"/2\" after the conference"},
        {"korvana://host/1/", "", 0, 0, "does not know the part \"/\" after the conference"},
        {"korvana://host/1?key=2", "", 0, 0, "does not know the part \"?key=2\""},
        {"korvana://host?join", "", 0, 0, "does not know the part \"?join\" after the address"},
        {"korvana://host#top", "", 0, 0, "does not know the part \"#top\" after the address"},
        // characters that are not a host name
        {"korvana://exa mple.org", "", 0, 0, "the host \"exa mple.org\" is not a host name"},
        {"korvana://user@host:7000", "", 0, 0, "the host \"user@host\" is not a host name"},
        {"korvana://h\xC3\xB6st.org", "", 0, 0, "is not a host name"},
        {"korvana://host!.org/1", "", 0, 0, "the host \"host!.org\" is not a host name"},
        {"korvana://a..b", "", 0, 0, "the host \"a..b\" is not a host name"},
        {"korvana://[::1]:7000", "", 0, 0, "the host \"[::1]\" is not a host name"},
        {"korvana://host%2Eorg", "", 0, 0, "is not a host name"},
        {"korvana://" + std::string(64, 'a') + ".org", "", 0, 0, "is not a host name"},
        {"korvana://a\tb", "", 0, 0, "The link \"korvana://a?b\" cannot be joined"},
        // not a korvana:// link at all
        {"", "", 0, 0, "does not start with korvana://"},
        {"http://host/1", "", 0, 0, "does not start with korvana://"},
        {"korvana:host", "", 0, 0, "does not start with korvana://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const link_parse_t parsed = ParseKorvanaLink(c.link);
        // An empty expected host marks a refusal; no accepted case has an empty host.
        if (c.host.empty()) {
            ASSERT_FALSE(parsed.link.has_value());
            EXPECT_NE(parsed.error.find(c.fault), std::string::npos) << parsed.error;
            // rfind starting at position 0 checks that the message begins with the prefix.
            EXPECT_EQ(parsed.error.rfind("The link \"", 0), 0u) << parsed.error;
            continue;
        }
        ASSERT_TRUE(parsed.link.has_value()) << parsed.error;
        EXPECT_EQ(parsed.link->host, c.host);
        EXPECT_EQ(parsed.link->port, c.port);
        EXPECT_EQ(parsed.link->conferenceId, c.conference);
        // Written back, the link reads the same.
        const link_parse_t again = ParseKorvanaLink(KorvanaLinkText(*parsed.link));
        ASSERT_TRUE(again.link.has_value()) << KorvanaLinkText(*parsed.link);
        EXPECT_EQ(again.link->host, c.host);
        EXPECT_EQ(again.link->port, c.port);
        EXPECT_EQ(again.link->conferenceId, c.conference);
    }
}

// A link of over 5000 characters must give a message under 600 characters, cut off with ... before
// the closing quote.
TEST(KorvanaLink, ALongLinkIsShownCut) {
    const link_parse_t parsed = ParseKorvanaLink("korvana://host/1/" + std::string(5000, 'x'));
    ASSERT_FALSE(parsed.link.has_value());
    EXPECT_LT(parsed.error.size(), 600u);
    EXPECT_NE(parsed.error.find("...\""), std::string::npos) << parsed.error;
}

// One link, alone or after options, is taken as given. Two links, a link together with --connect
// or --conference, a bad --connect, or no target at all is refused.
TEST(KorvanaLink, TheCommandLineTakesOneLinkOrConnect) {
    struct Case {
        std::vector<std::string> arguments;
        bool accepted;
    };
    const Case cases[] = {
        {{"korvana://host/3"}, true},
        {{"--nickname", "ann", "korvana://host"}, true},
        {{"korvana://host:70000"}, true},  // checked when opened, where the window tells it
        {{"korvana://a", "korvana://b"}, false},
        {{"--connect", "host", "korvana://host"}, false},
        {{"--conference", "3", "korvana://host"}, false},
        {{"--connect", "exa mple.org"}, false},
        {{"--connect", "host:70000"}, false},
        {{"--nickname", "ann"}, false},
        {{""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const app_parse_t parsed = ParseAppOptions(c.arguments);
        // ASSERT stops the case on a mismatch before options is dereferenced below.
        ASSERT_EQ(parsed.options.has_value(), c.accepted) << parsed.error;
        if (c.accepted)
            EXPECT_EQ(parsed.options->link, c.arguments.back());
        else
            EXPECT_FALSE(parsed.error.empty());
    }
    // A bad --connect is checked at once and reports the port with the same wording a link uses.
    EXPECT_NE(ParseAppOptions({"--connect", "host:70000"}).error.find("the port \"70000\""),
              std::string::npos);
}

TEST(KorvanaLink, TheCommandLineAsksForItsLinkOrItsConnect) {
    app_options_t options;
    // With no link and no host the start link is empty.
    EXPECT_EQ(StartLink(options), "");
    options.link = "korvana://anything";
    EXPECT_EQ(StartLink(options), "korvana://anything");
    options = {};
    options.host = "ref.example.org";
    EXPECT_EQ(StartLink(options), "korvana://ref.example.org");
    options.port = 7000;
    options.conferenceId = 3;
    EXPECT_EQ(StartLink(options), "korvana://ref.example.org:7000/3");
}

// The main window's address field is checked by the same reader: what a link refuses as an
// address, a typed entry refuses too.
TEST(KorvanaLink, TypedAddressesAreCheckedTheSameWay) {
    std::string host;
    // Preset to the default port; the good entry overwrites it with 7000.
    uint16_t port = 7648;
    EXPECT_TRUE(SplitHostPort("ref.example.org:7000", &host, &port));
    EXPECT_EQ(host, "ref.example.org");
    EXPECT_EQ(port, 7000);
    for (const char* bad : {"", ":7000", "host:0", "host:70000", "exa mple.org", "a/b", "h@st"}) {
        SCOPED_TRACE(bad);
        // Sentinel values are set before each bad entry, so the checks show that a refused entry
        // leaves both outputs untouched.
        host = "kept";
        port = 1;
        EXPECT_FALSE(SplitHostPort(bad, &host, &port));
        EXPECT_EQ(host, "kept");
        EXPECT_EQ(port, 1);
    }
}

}  // namespace
