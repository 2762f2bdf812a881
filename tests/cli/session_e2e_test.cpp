// Real zorvi-cli processes in conferences of the test reflector, over loopback.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "tests/peers/CPeerProcess.h"

namespace {

constexpr int kJoinMs = 15'000;
constexpr int kEventMs = 10'000;

class SessionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        port = StartTestReflector(reflector, kEventMs);
        ASSERT_GT(port, 0);
    }

    // A client on its own loopback address.
    std::unique_ptr<CPeerProcess> Client(const std::string& name, int host,
                                         std::vector<std::string> extra = {}) {
        return StartCliClient(port, name, host, extra);
    }

    // Two clients that have seen each other join.
    void JoinAliceAndBob(std::vector<std::string> bobExtra = {}) {
        alice = Client("alice", 2);
        bob = Client("bob", 3, bobExtra);
        ASSERT_FALSE(alice->WaitFor({"\"connected\""}, kJoinMs).empty());
        ASSERT_FALSE(bob->WaitFor({"\"connected\""}, kJoinMs).empty());
        ASSERT_FALSE(alice->WaitFor({"participant-joined", "\"bob\""}, kJoinMs).empty());
        ASSERT_FALSE(bob->WaitFor({"participant-joined", "\"alice\""}, kJoinMs).empty());
    }

    CPeerProcess reflector;
    int port = 0;
    std::unique_ptr<CPeerProcess> alice;
    std::unique_ptr<CPeerProcess> bob;
};

TEST_F(SessionEndToEnd, ChatArrivesOnceAndPrivateChatIsAcknowledged) {
    JoinAliceAndBob();
    alice->WriteLine("chat hello everybody");
    EXPECT_FALSE(bob->WaitFor({"\"chat\"", "\"sender\":\"alice\"", "\"target\":null",
                               "\"text\":\"hello everybody\""},
                              kEventMs)
                     .empty());
    bob->WriteLine("private alice just for you");
    EXPECT_FALSE(alice
                     ->WaitFor({"\"chat\"", "\"sender\":\"bob\"", "\"private\":true",
                                "\"text\":\"just for you\""},
                               kEventMs)
                     .empty());

    // Three copies of each went out; each is shown once. The copies are spread out in time,
    // so a slow run waits for alice's three acknowledgements before quitting.
    const std::vector<std::string> acknowledgement = {
        "\"datagram\"", "\"address\": \"" + UniqueLoopbackAddress(2) + "\"", "\"type\": 256",
        "\"length\": 38"};
    for (int seen = reflector.Count(acknowledgement); seen < 3; ++seen)
        reflector.WaitFor(acknowledgement, kEventMs);
    alice->WriteLine("quit");
    bob->WriteLine("quit");
    EXPECT_EQ(alice->WaitForExit(kEventMs), 0);
    EXPECT_EQ(bob->WaitForExit(kEventMs), 0);
    std::string line;
    while (alice->ReadLine(line, 100)) {
    }
    while (bob->ReadLine(line, 100)) {
    }
    EXPECT_EQ(bob->Count({"\"chat\"", "hello everybody"}), 1);
    EXPECT_EQ(alice->Count({"\"chat\"", "just for you"}), 1);

    reflector.WriteLine("quit");
    while (reflector.ReadLine(line, 1000)) {
    }
    // Alice acknowledged each copy of the private message: 38-byte supervisor datagrams.
    EXPECT_EQ(reflector.Count(acknowledgement), 3);
    // ...and sent its public message three times (58 + 1 + 5 + 15 bytes).
    EXPECT_EQ(reflector.Count({"\"datagram\"", "\"type\": 257", "\"length\": 79"}), 3);
}

TEST_F(SessionEndToEnd, LeavingIsSeenAtOnceAndSilenceExpires) {
    JoinAliceAndBob({"--ttl", "4"});
    auto carol = Client("carol", 4);
    ASSERT_FALSE(bob->WaitFor({"participant-joined", "\"carol\""}, kJoinMs).empty());

    alice->WriteLine("quit");  // says goodbye with close records
    EXPECT_FALSE(bob->WaitFor({"participant-left", "\"alice\"", "\"closed\""}, 3000).empty());

    carol->Kill(SIGKILL);  // vanishes without a word
    EXPECT_FALSE(bob->WaitFor({"participant-left", "\"carol\"", "\"expired\""}, 12'000).empty());
}

TEST_F(SessionEndToEnd, AHoleIsFilledByRetransmission) {
    JoinAliceAndBob();
    alice->WriteLine("chat first");
    ASSERT_FALSE(bob->WaitFor({"\"chat\"", "first"}, kEventMs).empty());

    reflector.WriteLine("drop-every 1 257");  // every copy of the next message is lost
    ASSERT_FALSE(reflector.WaitFor({"\"ok\"", "drop-every"}, kEventMs).empty());
    alice->WriteLine("chat lost on the way");
    ASSERT_FALSE(reflector.WaitFor({"\"dropped\"", "\"type\": 257"}, kEventMs).empty());
    ASSERT_FALSE(reflector.WaitFor({"\"dropped\"", "\"type\": 257"}, kEventMs).empty());
    ASSERT_FALSE(reflector.WaitFor({"\"dropped\"", "\"type\": 257"}, kEventMs).empty());
    reflector.WriteLine("drop-none");
    alice->WriteLine("chat after the gap");
    ASSERT_FALSE(bob->WaitFor({"\"chat\"", "after the gap"}, kEventMs).empty());

    // Alice's next report lists the lost item; bob asks for it and it comes again.
    EXPECT_FALSE(bob->WaitFor({"\"chat\"", "lost on the way"}, 15'000).empty());
    bob->WriteLine("stats");
    EXPECT_FALSE(bob->WaitFor({"\"stats\"", "\"items_requested\":1"}, kEventMs).empty());
}

TEST_F(SessionEndToEnd, MessageOfTheDayIsReported) {
    reflector.WriteLine("motd-on-join Welcome to the test reflector");
    ASSERT_FALSE(reflector.WaitFor({"\"ok\""}, kEventMs).empty());
    alice = Client("alice", 2);
    EXPECT_FALSE(alice->WaitFor({"\"motd\"", "Welcome to the test reflector"}, kJoinMs).empty());
}

TEST_F(SessionEndToEnd, RefusalEndsTheSessionWithItsText) {
    reflector.WriteLine("refuse This reflector is full");
    ASSERT_FALSE(reflector.WaitFor({"\"ok\""}, kEventMs).empty());
    alice = Client("alice", 2);
    EXPECT_FALSE(alice->WaitFor({"\"refused\"", "This reflector is full"}, kJoinMs).empty());
    EXPECT_FALSE(alice->WaitFor({"\"closed\"", "\"refused\""}, kEventMs).empty());
    EXPECT_EQ(alice->WaitForExit(kEventMs), 0);
}

TEST_F(SessionEndToEnd, NoAnswerGivesUpAfterTheTimeout) {
    reflector.WriteLine("silence");
    ASSERT_FALSE(reflector.WaitFor({"\"ok\""}, kEventMs).empty());
    alice = Client("alice", 2, {"--timeout", "2"});
    EXPECT_FALSE(alice->WaitFor({"\"closed\"", "\"no-answer\""}, kJoinMs).empty());
    EXPECT_EQ(alice->WaitForExit(kEventMs), 1);
}

// Quitting while a silent reflector is tried ends at once, and the reflector still hears our
// three close records.
TEST_F(SessionEndToEnd, QuitWhileTryingASilentReflectorClosesAtOnce) {
    reflector.WriteLine("silence");
    ASSERT_FALSE(reflector.WaitFor({"\"ok\""}, kEventMs).empty());
    alice = Client("alice", 2, {"--timeout", "60"});
    ASSERT_FALSE(reflector.WaitFor({"\"unanswered\"", "\"type\": 101"}, kJoinMs).empty());
    const auto asked = std::chrono::steady_clock::now();
    alice->WriteLine("quit");
    EXPECT_FALSE(alice->WaitFor({"\"closed\"", "\"quit\""}, 1000).empty());
    EXPECT_EQ(alice->WaitForExit(1000), 1);  // it never joined
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    const std::vector<std::string> close = {"\"unanswered\"", "\"type\": 101", "\"message\": 6"};
    for (int i = reflector.Count(close); i < 3; ++i)
        reflector.WaitFor(close, kEventMs);
    EXPECT_EQ(reflector.Count(close), 3);
}

// The reflector reports loss: with 20 % the rate steps down by a tenth per reply (300, 270,
// 243...); with 80 %
// it falls to its floor, half the maximum, and no further.
TEST_F(SessionEndToEnd, SendRateFollowsTheReportedLoss) {
    reflector.WriteLine("loss 20");
    ASSERT_FALSE(reflector.WaitFor({"\"ok\""}, kEventMs).empty());
    alice = Client("alice", 2, {"--send-kbps", "300"});
    ASSERT_FALSE(alice->WaitFor({"\"connected\""}, kJoinMs).empty());

    const auto rate = [&] {
        alice->WriteLine("stats");
        const std::string stats = alice->WaitFor({"\"stats\""}, kEventMs);
        const size_t at = stats.find("\"send_rate_kbps\":");
        return at == std::string::npos ? -1.0 : std::stod(stats.substr(at + 17));
    };
    // Replies come every 3 s; wait for the first evaluated one.
    double seen = 300;
    for (int i = 0; i < 30 && seen >= 299; ++i) {
        reflector.WaitFor({"\"rate-reply\""}, 4000);
        seen = rate();
    }
    // A loaded machine may let two replies pass before we look: every step is a tenth off.
    const int steps = int(std::lround(std::log(seen / 300) / std::log(0.9)));
    EXPECT_GE(steps, 1) << seen;
    EXPECT_NEAR(seen, 300 * std::pow(0.9, steps), 2.0 * steps);

    reflector.WriteLine("loss 80");
    for (int i = 0; i < 40 && seen > 150.5; ++i) {
        reflector.WaitFor({"\"rate-reply\""}, 4000);
        seen = rate();
    }
    EXPECT_NEAR(seen, 150, 0.5);
    reflector.WaitFor({"\"rate-reply\""}, 4000);
    reflector.WaitFor({"\"rate-reply\""}, 4000);
    EXPECT_NEAR(rate(), 150, 0.5);
}

TEST(ZorviCli, BadArgumentsExitWithStatusTwo) {
    CPeerProcess cli;
    ASSERT_TRUE(cli.Start(BuildPath("cli/zorvi-cli"), {"--connect", "host", "--conference", "x"}));
    EXPECT_EQ(cli.WaitForExit(kEventMs), 2);
    CPeerProcess help;
    ASSERT_TRUE(help.Start(BuildPath("cli/zorvi-cli"), {"--help"}));
    EXPECT_FALSE(help.WaitFor({"--connect HOST[:PORT]"}, kEventMs).empty());
    EXPECT_EQ(help.WaitForExit(kEventMs), 0);
}

}  // namespace
