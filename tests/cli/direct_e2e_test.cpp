// Two zorvi-cli processes calling each other directly on loopback, without a reflector: the
// callee listens on port 7648 of its own address and accepts, denies or ignores; the caller
// joins the callee as if it were a reflector.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/peers/CPeerProcess.h"

namespace {

constexpr int kEventMs = 10'000;
// The listener waits 9 s after every call before it listens again.
constexpr int kRelistenMs = 15'000;

std::unique_ptr<CPeerProcess> Callee(const std::string& answer) {
    auto callee = std::make_unique<CPeerProcess>();
    callee->Start(BuildPath("cli/zorvi-cli"), {"--listen", "--answer", answer, "--bind",
                                               UniqueLoopbackAddress(2), "--nickname", "callee"});
    return callee;
}

std::unique_ptr<CPeerProcess> Caller(const std::string& name, int host, int timeoutSeconds = 10) {
    auto caller = std::make_unique<CPeerProcess>();
    caller->Start(BuildPath("cli/zorvi-cli"),
                  {"--direct", UniqueLoopbackAddress(2), "--bind", UniqueLoopbackAddress(host),
                   "--nickname", name, "--timeout", std::to_string(timeoutSeconds)});
    return caller;
}

std::string From(int host) {
    return "\"address\":\"" + UniqueLoopbackAddress(host) + "\"";
}

class DirectCallEndToEnd : public ::testing::Test {
protected:
    void Listening(CPeerProcess& callee, int timeoutMs = kEventMs) {
        ASSERT_FALSE(callee.WaitFor({"\"listening\"", "\"port\":7648"}, timeoutMs).empty());
    }

    // The caller joins the callee, and each sees the other as the only participant.
    void Connected(CPeerProcess& callee, CPeerProcess& caller, const std::string& callerName) {
        ASSERT_FALSE(
            callee.WaitFor({"\"call\"", "\"name\":\"" + callerName + "\""}, kEventMs).empty());
        ASSERT_FALSE(
            callee.WaitFor({"\"call-answered\"", "\"answer\":\"accept\""}, kEventMs).empty());
        ASSERT_FALSE(callee.WaitFor({"\"connected\"", "\"direct\":true"}, kEventMs).empty());
        ASSERT_FALSE(caller.WaitFor({"\"connected\"", "\"direct\":true"}, kEventMs).empty());
        ASSERT_FALSE(
            callee.WaitFor({"participant-joined", "\"name\":\"" + callerName + "\""}, kEventMs)
                .empty());
        ASSERT_FALSE(
            caller.WaitFor({"participant-joined", "\"name\":\"callee\"", From(2)}, kEventMs)
                .empty());
    }
};

TEST_F(DirectCallEndToEnd, AnAcceptedCallCarriesChatAndEndsWhenEitherSideCloses) {
    auto callee = Callee("accept");
    Listening(*callee);
    auto alice = Caller("alice", 3);
    Connected(*callee, *alice, "alice");
    alice->WriteLine("chat hello callee");
    EXPECT_FALSE(
        callee->WaitFor({"\"chat\"", "\"sender\":\"alice\"", "hello callee"}, kEventMs).empty());

    // The caller leaves: the callee's session ends with it, and it listens again.
    alice->WriteLine("quit");
    EXPECT_EQ(alice->WaitForExit(kEventMs), 0);
    EXPECT_FALSE(callee->WaitFor({"participant-left", "\"name\":\"alice\""}, kEventMs).empty());
    EXPECT_FALSE(callee->WaitFor({"\"closed\""}, kEventMs).empty());
    Listening(*callee, kRelistenMs);

    // A second call; this time the callee leaves and the caller's session ends.
    auto bob = Caller("bob", 4);
    Connected(*callee, *bob, "bob");
    callee->WriteLine("quit");
    EXPECT_EQ(callee->WaitForExit(kEventMs), 0);
    EXPECT_FALSE(bob->WaitFor({"\"closed\"", "\"reason\":\"ended\""}, kEventMs).empty());
    EXPECT_EQ(bob->WaitForExit(kEventMs), 0);
}

TEST_F(DirectCallEndToEnd, ADeniedCallerIsSentAwayAndLaterTurnedAwayUnasked) {
    auto callee = Callee("deny");
    Listening(*callee);
    auto mallory = Caller("mallory", 3);
    EXPECT_FALSE(callee->WaitFor({"\"call-answered\"", "\"answer\":\"deny\""}, kEventMs).empty());
    // Our close record ends the caller's attempt long before its time-out.
    EXPECT_FALSE(mallory->WaitFor({"\"closed\"", "\"reason\":\"ended\""}, 5000).empty());
    EXPECT_EQ(mallory->WaitForExit(kEventMs), 0);
    EXPECT_EQ(callee->Count({"\"connected\""}), 0);

    // Calling again under the denied name: turned away at once, without a question and
    // without an answer, so the caller only gives up at its time-out.
    Listening(*callee, kRelistenMs);
    auto again = Caller("mallory", 4, 3);
    EXPECT_FALSE(
        callee->WaitFor({"\"call-turned-away\"", "\"name\":\"mallory\"", From(4)}, 5000).empty());
    EXPECT_FALSE(again->WaitFor({"\"error\"", "no-answer"}, kEventMs).empty());
    EXPECT_EQ(again->WaitForExit(kEventMs), 1);
    EXPECT_EQ(callee->Count({"\"call\""}), 1);
    EXPECT_EQ(callee->Count({"\"connected\""}), 0);
    callee->WriteLine("quit");
    EXPECT_EQ(callee->WaitForExit(kEventMs), 0);
}

TEST_F(DirectCallEndToEnd, AnIgnoredCallerIsSentAwayButMayRingAgain) {
    auto callee = Callee("ignore");
    Listening(*callee);
    auto carol = Caller("carol", 3);
    EXPECT_FALSE(callee
                     ->WaitFor({"\"call-answered\"", "\"name\":\"carol\"", "\"answer\":\"ignore\""},
                               kEventMs)
                     .empty());
    EXPECT_FALSE(carol->WaitFor({"\"closed\"", "\"reason\":\"ended\""}, 5000).empty());
    EXPECT_EQ(carol->WaitForExit(kEventMs), 0);

    Listening(*callee, kRelistenMs);
    auto again = Caller("carol", 4);
    EXPECT_FALSE(callee->WaitFor({"\"call\"", "\"name\":\"carol\"", From(4)}, kEventMs).empty());
    EXPECT_FALSE(again->WaitFor({"\"closed\""}, 5000).empty());
    EXPECT_EQ(callee->Count({"call-turned-away"}), 0);
    callee->WriteLine("quit");
    EXPECT_EQ(callee->WaitForExit(kEventMs), 0);
}

}  // namespace
