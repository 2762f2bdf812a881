// zorvi-cli --list-conferences against the test reflector's control service: the list as
// JSON, and an exit status of 1 with an error when no list comes.
#include <gtest/gtest.h>

#include <string>

#include "tests/peers/CPeerProcess.h"

namespace {

constexpr int kEventMs = 10'000;

class ConferencesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        port = StartTestReflector(reflector, kEventMs);
        ASSERT_GT(port, 0);
    }

    void Command(const std::string& command) {
        ASSERT_TRUE(reflector.WriteLine(command));
        ASSERT_FALSE(reflector.WaitFor({"\"ok\""}, kEventMs).empty()) << command;
    }

    // Runs the listing; its exit status, with its one line of output in `line`.
    int List(std::string& line) {
        CPeerProcess cli;
        cli.Start(BuildPath("cli/zorvi-cli"),
                  {"--connect", UniqueLoopbackAddress(1) + ":" + std::to_string(port),
                   "--list-conferences", "--bind", UniqueLoopbackAddress(2), "--timeout", "5"});
        cli.ReadLine(line, kEventMs);
        return cli.WaitForExit(kEventMs);
    }

    CPeerProcess reflector;
    int port = 0;
};

TEST_F(ConferencesEndToEnd, PrintsTheListAsJson) {
    Command("conference 12 Main \"room\"");
    Command("conference   300 Padded");
    std::string line;
    ASSERT_EQ(List(line), 0) << line;
    EXPECT_NE(line.find("\"event\":\"conferences\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"conferences\":[{\"id\": 12, \"description\": \"12 Main \\\"room\\\"\"}, "
                        "{\"id\": 300, \"description\": \"  300 Padded\"}]"),
              std::string::npos)
        << line;
}

TEST_F(ConferencesEndToEnd, NoListIsAnErrorAndExitStatusOne) {
    for (const char* command : {"control-reply 0000000780000000", "control-off"}) {
        Command(command);
        std::string line;
        EXPECT_EQ(List(line), 1) << command;
        EXPECT_NE(line.find("\"error\""), std::string::npos) << line;
    }
}

}  // namespace
