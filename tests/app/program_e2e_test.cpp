// The real zorvi program, offscreen: joining a conference of the test reflector from the
// command line, and leaving it cleanly on a termination signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/peers/CPeerProcess.h"
#include "tests/support/TempHome.h"

namespace {

constexpr int kEventMs = 15'000;

TEST(ZorviProgram, JoinsFromTheCommandLineAndLeavesOnSigterm) {
    TempHome home;
    setenv("ZORVI_BIND_ADDRESS", UniqueLoopbackAddress(2).c_str(), 1);

    CPeerProcess reflector;
    const int reflectorPort = StartTestReflector(reflector, kEventMs);
    ASSERT_GT(reflectorPort, 0);
    const std::string port = std::to_string(reflectorPort);

    CPeerProcess zorvi;
    ASSERT_TRUE(
        zorvi.Start(BuildPath("app/zorvi"), {"--connect", UniqueLoopbackAddress(1) + ":" + port,
                                             "--conference", "0", "--nickname", "desk-user"}));
    EXPECT_FALSE(reflector.WaitFor({"\"client-joined\"", "desk-user"}, kEventMs).empty());

    // A termination signal quits like the Quit command: the session says goodbye.
    const int status = zorvi.Kill(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(reflector.WaitFor({"\"client-left\""}, kEventMs).empty());

    // Diagnostics went to the state folder, and the nickname was kept.
    std::ifstream out(home.Root() + "/state/zorvi/zorvi.out");
    std::stringstream diagnostics;
    diagnostics << out.rdbuf();
    EXPECT_NE(diagnostics.str().find("main window shown"), std::string::npos);
    std::ifstream plist(home.Config() + "/zorvi.plist");
    std::stringstream settings;
    settings << plist.rdbuf();
    EXPECT_NE(settings.str().find("desk-user"), std::string::npos);
}

}  // namespace
