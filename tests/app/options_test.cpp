// zorvi's command line: what it accepts, and how a bad one ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "tests/peers/CPeerProcess.h"

namespace {

// Each case feeds one argument list to ParseAppOptions; the host, port, conference and nickname
// fields are compared only when the case is accepted.
TEST(AppOptions, CommandLinesAreReadOrRefused) {
    struct Case {
        std::vector<std::string> arguments;
        bool accepted;
        std::string host;
        int port;
        int conference;
        std::string nickname;
    };
    // From these cases: an empty list is accepted with port 7648 and conference 0; a port after a
    // colon replaces 7648; ports 0, 65536 and "7x" are refused, as are an empty host and --connect
    // with no value; the conference must lie in 0–65535; a nickname of 19 characters passes but
    // one of 20 or 0 does not; --conference without --connect is refused, and so is an unknown
    // option.
    const Case cases[] = {
        {{}, true, "", 7648, 0, ""},
        {{"--connect", "ref.example.org"}, true, "ref.example.org", 7648, 0, ""},
        {{"--connect", "127.0.0.1:7000", "--conference", "12", "--nickname", "ann"},
         true,
         "127.0.0.1",
         7000,
         12,
         "ann"},
        {{"--connect", "host:0"}, false, "", 0, 0, ""},
        {{"--connect", "host:65536"}, false, "", 0, 0, ""},
        {{"--connect", "host:7x"}, false, "", 0, 0, ""},
        {{"--connect", ":7000"}, false, "", 0, 0, ""},
        {{"--connect"}, false, "", 0, 0, ""},
        {{"--connect", "h", "--conference", "-1"}, false, "", 0, 0, ""},
        {{"--connect", "h", "--conference", "65536"}, false, "", 0, 0, ""},
        {{"--connect", "h", "--nickname", ""}, false, "", 0, 0, ""},
        {{"--connect", "h", "--nickname", std::string(20, 'n')}, false, "", 0, 0, ""},
        {{"--connect", "h", "--nickname", std::string(19, 'n')},
         true,
         "h",
         7648,
         0,
         std::string(19, 'n')},
        {{"--conference", "3"}, false, "", 0, 0, ""},
        {{"--verbose"}, false, "", 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Labels any failure in this pass with the argument list that caused it.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const app_parse_t parsed = ParseAppOptions(c.arguments);
        // ASSERT stops this case before options is dereferenced when the parse disagrees, and the
        // parser's error text is printed.
        ASSERT_EQ(parsed.options.has_value(), c.accepted) << parsed.error;
        if (!c.accepted) {
            // A refusal must always carry a message.
            EXPECT_FALSE(parsed.error.empty());
            continue;
        }
        EXPECT_EQ(parsed.options->host, c.host);
        EXPECT_EQ(parsed.options->port, c.port);
        EXPECT_EQ(parsed.options->conferenceId, c.conference);
        EXPECT_EQ(parsed.options->nickname, c.nickname);
    }
    // --help on its own is accepted and sets the help flag.
    EXPECT_TRUE(ParseAppOptions({"--help"}).options->help);
}

TEST(AppOptions, TheProgramExplainsItselfAndRefusesBadArguments) {
    CPeerProcess help;
    ASSERT_TRUE(help.Start(BuildPath("app/zorvi"), {"--help"}));
    // Waits up to 10 s for the usage line in the program's output; help must then exit with status
    // 0.
    EXPECT_FALSE(help.WaitFor({"--connect HOST[:PORT]"}, 10'000).empty());
    EXPECT_EQ(help.WaitForExit(10'000), 0);

    CPeerProcess bad;
    ASSERT_TRUE(bad.Start(BuildPath("app/zorvi"), {"--connect", "host:port"}));
    // A non-numeric port makes the built program exit with status 2.
    EXPECT_EQ(bad.WaitForExit(10'000), 2);
}

}  // namespace
