// Two real zorvi programs on one settings folder, offscreen. On a session bus of the test's
// own, a second start hands its link to the first and ends: the first joins the test
// reflector, or refuses a bad link and changes nothing. With no session bus the lock alone
// keeps the second start out and it says so; a lock left by a killed program keeps nobody out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/CPeerProcess.h"
#include "tests/support/TempHome.h"

namespace {

constexpr int kEventMs = 15'000;

// zorvi with its standard error on the output the test reads.
bool StartZorvi(CPeerProcess& zorvi, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"-c", "exec \"$0\" \"$@\" 2>&1", BuildPath("app/zorvi")};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return zorvi.Start("/bin/sh", words);
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The PID in the settings folder's lock file, once it is `pid` (or any, for 0); -1 if it
// never was within the time.
long WaitForLock(const TempHome& home, long pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const long holder = std::atol(ReadFile(home.Config() + "/zorvi.lock").c_str());
        if (holder > 0 && (pid == 0 || holder == pid))
            return holder;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// Waits until the file at `path` holds `text`; false if it did not within the time.
bool WaitForText(const std::string& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadFile(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A session bus of the test's own, ended by its PID with the test (SIGTERM, so that it
// removes its socket).
class PrivateBus {
public:
    ~PrivateBus() { fDaemon.Kill(SIGTERM); }
    bool Start() {
        if (!fDaemon.Start("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address"}))
            return false;
        std::string address;
        if (!fDaemon.ReadLine(address, kEventMs) || address.empty())
            return false;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        return true;
    }

private:
    CPeerProcess fDaemon;
};

class SingleInstance : public testing::Test {
protected:
    void SetUp() override {
        setenv("ZORVI_BIND_ADDRESS", UniqueLoopbackAddress(2).c_str(), 1);
        reflectorPort = StartTestReflector(reflector, kEventMs);
        ASSERT_GT(reflectorPort, 0);
    }

    std::string Link(const std::string& port) const {
        return "korvana://" + UniqueLoopbackAddress(1) + ":" + port;
    }

    TempHome home;
    CPeerProcess reflector;
    int reflectorPort = -1;
};

TEST_F(SingleInstance, ASecondStartHandsItsLinkToTheFirstAndEnds) {
    PrivateBus bus;
    ASSERT_TRUE(bus.Start());
    CPeerProcess first;
    ASSERT_TRUE(StartZorvi(first, {}));
    ASSERT_EQ(WaitForLock(home, first.GetPid()), first.GetPid());

    // A bad link: the first refuses it (in a notice of its own) and joins nothing.
    CPeerProcess bad;
    ASSERT_TRUE(StartZorvi(bad, {Link("70000")}));
    EXPECT_FALSE(
        bad.WaitFor({"the port \"70000\" is not a number from 1 to 65535"}, kEventMs).empty());
    EXPECT_EQ(bad.WaitForExit(kEventMs), 2);

    // Nothing to join: the first only comes to the front.
    CPeerProcess show;
    ASSERT_TRUE(StartZorvi(show, {}));
    EXPECT_FALSE(show.WaitFor({"already runs", "brought to the front"}, kEventMs).empty());
    EXPECT_EQ(show.WaitForExit(kEventMs), 0);

    // The link and a nickname: the second start ends at once and the first joins.
    CPeerProcess second;
    ASSERT_TRUE(
        StartZorvi(second, {"--nickname", "desk-user", Link(std::to_string(reflectorPort))}));
    EXPECT_FALSE(second.WaitFor({"was handed korvana://"}, kEventMs).empty());
    EXPECT_EQ(second.WaitForExit(kEventMs), 0);
    EXPECT_FALSE(
        reflector.WaitFor({"\"client-joined\"", "desk-user", UniqueLoopbackAddress(2)}, kEventMs)
            .empty());
    EXPECT_EQ(reflector.Count({"\"client-seen\""}), 1);  // the first program alone

    const int status = first.Kill(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(reflector.WaitFor({"\"client-left\""}, kEventMs).empty());

    // The later starts never touched the first's diagnostics, which tell what it was handed.
    EXPECT_NE(ReadFile(home.Root() + "/state/zorvi/zorvi.out").find("main window shown"),
              std::string::npos);
    const std::string told = ReadFile(home.Root() + "/state/zorvi/zorvi.error");
    EXPECT_NE(told.find("the port \"70000\" is not a number"), std::string::npos) << told;
    EXPECT_NE(told.find("joining " + Link(std::to_string(reflectorPort))), std::string::npos)
        << told;
}

TEST_F(SingleInstance, WithoutASessionBusTheLockAloneKeepsASecondStartOut) {
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.Root() + "/no-bus").c_str(), 1);
    const std::string diagnostics = home.Root() + "/state/zorvi/zorvi.error";
    CPeerProcess first;
    ASSERT_TRUE(StartZorvi(first, {}));
    ASSERT_EQ(WaitForLock(home, first.GetPid()), first.GetPid());
    EXPECT_TRUE(WaitForText(diagnostics, "zorvi: no session bus: a second start cannot hand"));

    CPeerProcess second;
    ASSERT_TRUE(StartZorvi(second, {Link(std::to_string(reflectorPort))}));
    EXPECT_FALSE(
        second.WaitFor({"already runs", "no session bus", "switch to its window"}, kEventMs)
            .empty());
    EXPECT_EQ(second.WaitForExit(kEventMs), 1);
    EXPECT_EQ(reflector.Count({"\"client-seen\""}), 0);
    EXPECT_EQ(WaitForLock(home, 0), first.GetPid());

    // A lock left by a program that was killed keeps nobody out.
    first.Kill(SIGKILL);
    std::remove(diagnostics.c_str());
    CPeerProcess next;
    ASSERT_TRUE(StartZorvi(next, {}));
    EXPECT_EQ(WaitForLock(home, next.GetPid()), next.GetPid());
    EXPECT_TRUE(WaitForText(diagnostics, "zorvi: no session bus"));
    EXPECT_TRUE(next.IsRunning());
}

}  // namespace
