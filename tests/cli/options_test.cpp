#include <gtest/gtest.h>

#include "cli/CliOptions.h"
#include "cli/JsonLine.h"

namespace {

TEST(CliOptions, GoodCommandLines) {
    auto parsed =
        ParseCliOptions({"--connect", "refl.example:7000", "--conference", "12", "--nickname",
                         "bob", "--send-kbps", "64", "--bind", "127.0.0.2", "--ttl", "5"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->host, "refl.example");
    EXPECT_EQ(parsed.options->port, 7000);
    EXPECT_EQ(parsed.options->conferenceId, 12);
    EXPECT_EQ(parsed.options->sendKbps, 64);
    EXPECT_EQ(parsed.options->ttlSeconds, 5);
    EXPECT_EQ(ParseCliOptions({"--connect", "host"}).options->port, 7648);
    EXPECT_TRUE(ParseCliOptions({"--help"}).options->help);
}

TEST(CliOptions, BadCommandLinesSayWhy) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--connect"},
        {"--connect", ":7000"},
        {"--connect", "host:0"},
        {"--connect", "host:70000"},
        {"--connect", "host", "--conference", "-1"},
        {"--connect", "host", "--conference", "65536"},
        {"--connect", "host", "--nickname", "a-name-much-too-long-for-it"},
        {"--connect", "host", "--send-kbps", "fast"},
        {"--connect", "host", "--bind", "localhost"},
        {"--connect", "host", "--frobnicate", "1"},
        {"stray"},
    };
    for (const auto& arguments : cases) {
        auto parsed = ParseCliOptions(arguments);
        EXPECT_FALSE(parsed.options) << testing::PrintToString(arguments);
        EXPECT_FALSE(parsed.error.empty());
    }
}

TEST(JsonLine, EscapesAndConvertsMacRoman) {
    const std::string line = JsonLine("chat")
                                 .MacText("text", "caf\x8E \"q\"\n\x01")
                                 .Null("target")
                                 .Integer("n", -3)
                                 .Finish();
    EXPECT_EQ(line,
              "{\"event\":\"chat\",\"text\":\"caf\xC3\xA9 \\\"q\\\"\\n\\u0001\",\"target\":null,"
              "\"n\":-3}");
}

}  // namespace
