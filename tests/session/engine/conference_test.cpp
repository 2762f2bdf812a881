// The conference core under the fake clock, against a reflector played by the test on
// loopback: start, time-outs, the reflector's notices, participants, close and drain, and the
// reasons a start fails.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "chat/core/CChatFilter.h"
#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "session/KorvanaHeader.h"
#include "session/NetUtils.h"
#include "session/engine/CConference.h"
#include "tests/chat/core/ChatStores.h"
#include "tests/participants/Announcements.h"
#include "tests/peers/CPeerProcess.h"

namespace {

// Runs CConference against a reflector that the test plays on its own loopback UDP socket, with a
// fake clock driving every time-out. The fixture installs the fake clock before building the
// conference and removes it only after the conference is gone, so all timing reads come from
// CFakeClock. During Start the conference calls back into FakeHost, whose `idle` callable lets a
// test answer, advance time or cancel. After Start, PassUntil runs main-loop passes until the
// Recorder has logged an expected event. That log holds conference and roster notifications as
// short strings. Settings, host and observers are all fakes that hold plain fields the tests
// change before calling Start.
constexpr int kWaitMs = 5000;

class FakeSettings : public IConferenceSettings {
public:
    // Overwritten in SetUp with the conference's own loopback address, which is distinct from the
    // reflector's.
    uint32_t bindAddress = 0;
    int connectTimeout = 3;
    // Zero is what the first test runs with while it expects the session to stay connected after a
    // long silence.
    int sessionTimeout = 0;
    int ttl = 10;
    bool useRtp = false;

    int PacketSize() const override { return 550; }
    bool FixAddressMismatch() const override { return false; }
    bool UseRTP() const override { return useRtp; }
    uint32_t StoredPublicAddress() const override { return 0; }
    void StorePublicAddress(uint32_t) override {}
    uint32_t BindAddress() const override { return bindAddress; }
    int ConnectionTimeoutSeconds() const override { return connectTimeout; }
    int SessionTimeoutSeconds() const override { return sessionTimeout; }
    int ClientTTLSeconds() const override { return ttl; }
    bool AutoOpenVideo() const override { return false; }
    bool AutoFilterChat() const override { return false; }
    bool TypingIndicator() const override { return false; }
};

// Everything the conference tells, in order, as short lines.
class Recorder : public IConferenceObserver, public IRosterObserver {
public:
    // Strings are built exactly as the handlers below format them, so an empty detail leaves a
    // trailing space, as in "closed closed ".
    std::vector<std::string> events;

    // Exact whole-string match against any logged event, in any position.
    bool Has(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    void ConferenceCreated(CConnection&) override { events.push_back("created"); }
    void ConferenceStarting(const session_target_t&) override { events.push_back("starting"); }
    void ConferenceConnected(CConnection&) override { events.push_back("connected"); }
    void ConferenceNotice(ENotice kind, std::string_view text) override {
        events.push_back((kind == ENotice::kRefusal ? "refusal " : "motd ") + std::string(text));
    }
    void ConferenceClosing(CConnection&) override { events.push_back("closing"); }
    void ConferenceFailed(EConferenceEnd reason, std::string_view detail) override {
        events.push_back("failed " + std::string(ConferenceEndName(reason)) + " " +
                         std::string(detail));
    }
    void ConferenceClosed(EConferenceEnd reason, std::string_view detail) override {
        events.push_back("closed " + std::string(ConferenceEndName(reason)) + " " +
                         std::string(detail));
    }
    void ClientArrived(CClient& c) override {
        events.push_back("joined " + std::string(c.GetUserName()));
    }
    void ClientChanged(CClient&) override {}
    void ClientLeaving(CClient& c, ELeave reason) override {
        events.push_back(std::string("left ") + std::string(c.GetUserName()) +
                         (reason == ELeave::kExpired ? " expired" : " other"));
    }
};

class FakeHost : public IConferenceHost {
public:
    // Runs on every IdleWhileStarting call, so a test can act between the conference's waits while
    // Start is still blocking; the default does nothing.
    std::function<int()> idle = [] { return 0; };
    int calls = 0;
    int IdleWhileStarting(int, int) override {
        ++calls;
        return idle();
    }
    // Any address-mismatch question is always answered with cancel.
    int AskAddressMismatch(uint32_t, uint32_t, std::string_view) override { return kAnswerCancel; }
};

// The reflector's side of the wire: one UDP socket on a loopback address of this test.
class FakeReflector {
public:
    // Binding to port 0 lets the kernel pick a free port; getsockname then reads it back so Port()
    // can hand it to Target.
    explicit FakeReflector(const std::string& address) {
        fSocket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = inet_addr(address.c_str());
        bind(fSocket, reinterpret_cast<sockaddr*>(&local), sizeof local);
        socklen_t length = sizeof local;
        getsockname(fSocket, reinterpret_cast<sockaddr*>(&local), &length);
        fAddress = local;
    }
    ~FakeReflector() { close(fSocket); }

    uint16_t Port() const { return ntohs(fAddress.sin_port); }

    // Reads what arrived within `ms`; remembers the client's address.
    bool Receive(int ms) {
        pollfd fd{fSocket, POLLIN, 0};
        if (poll(&fd, 1, ms) <= 0)
            return false;
        uint8_t buffer[2048];
        socklen_t length = sizeof fClient;
        const ssize_t got = recvfrom(fSocket, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&fClient), &length);
        // A datagram under 26 bytes is consumed and counted as an arrival but not decoded; only a
        // recvfrom error returns false.
        if (got < 26)
            return got >= 0;
        auto header = DecodeHeader({buffer, size_t(got)});
        received.push_back(*header);
        return true;
    }
    // Stops at the first wait of `ms` with nothing arriving, so it drains a burst and everything
    // queued before it.
    void ReceiveAll(int ms) {
        while (Receive(ms)) {
        }
    }

    void Send(const std::vector<uint8_t>& datagram) {
        sendto(fSocket, datagram.data(), datagram.size(), 0,
               reinterpret_cast<const sockaddr*>(&fClient), sizeof fClient);
    }
    // A notice of data type 104 (length-prefixed text at 28) or 105 (u16 length at 28).
    void SendNotice(uint16_t type, const std::string& text) {
        // The first 28 bytes are zero and get overwritten by EncodeHeader; for example, a refusal
        // "Full" gives 28 + 1 + 4 = 33 bytes, and a notice "Welcome" gives 28 + 2 + 7 = 37 bytes,
        // the length as 0x00 0x07.
        std::vector<uint8_t> datagram(28);
        if (type == kDataTypeRefusal) {
            datagram.push_back(uint8_t(text.size()));
        } else {
            datagram.push_back(uint8_t(text.size() >> 8));
            datagram.push_back(uint8_t(text.size()));
        }
        datagram.insert(datagram.end(), text.begin(), text.end());
        korvana_hdr_t header;
        BuildHeader(&header, {kKorvanaPort, fAddress.sin_addr.s_addr, 0}, ntohs(fClient.sin_port),
                    0, type);
        // The header's length covers the whole datagram, header bytes included.
        header.length = uint16_t(datagram.size());
        EncodeHeader(header, datagram.data());
        Send(datagram);
    }

    // Counts over everything ever received, not just what came after Close.
    int CountCloseRecords() const {
        return int(std::count_if(received.begin(), received.end(), [](const korvana_hdr_t& h) {
            return DataTypeOf(h) == kDataTypeOpenContinue && h.message == kMessageClose;
        }));
    }

    std::vector<korvana_hdr_t> received;

private:
    int fSocket = -1;
    sockaddr_in fAddress{};
    sockaddr_in fClient{};
};

class ConferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is set before the conference exists so that every time it reads comes from the
        // fake clock.
        SetClock(&fClock);
        fSettings.bindAddress = inet_addr(UniqueLoopbackAddress(2).c_str());
        fConference = std::make_unique<CConference>(fSettings, fMaxPacketLength);
        fConference->SetHost(&fHost);
        fConference->AddObserver(&fRecorder);
        fConference->AddRosterObserver(&fRecorder);
    }
    void TearDown() override {
        // Closed sessions drain for three seconds of the clock.
        fClock.AdvanceMillis(4000);
        fConference.reset();
        SetClock(nullptr);
    }

    // The default host is the same loopback address every FakeReflector in these tests binds to.
    session_target_t Target(uint16_t port, const std::string& host = UniqueLoopbackAddress(1)) {
        session_target_t target;
        target.description = "Test reflector";
        target.host = host;
        target.port = port;
        target.maxSend = 100;
        target.maxRecv = 100;
        return target;
    }

    // While the session starts, the reflector answers our first datagram with `answer`.
    void AnswerFirstDatagram(FakeReflector& reflector, std::function<void()> answer) {
        // `reflector` is captured by reference, so it must outlive Start; the `answered` flag
        // makes the answer fire once, and Receive first learns the conference's address so the
        // answer reaches it.
        fHost.idle = [&reflector, answer, answered = false]() mutable {
            if (!answered && reflector.Receive(20)) {
                answered = true;
                answer();
            }
            return 0;
        };
    }

    // Runs main-loop passes until `done`, waiting a little between them; false on time-out.
    bool PassUntil(const std::function<bool()>& done) {
        // At most 500 passes with 10 ms of real sleep between them, about five seconds of wall
        // time; the fake clock does not move here.
        for (int waited = 0; waited < kWaitMs; waited += 10) {
            CRepeaterLoop::Main().RunPass();
            if (done())
                return true;
            usleep(10'000);
        }
        return false;
    }

    CFakeClock fClock;
    FakeSettings fSettings;
    CMaxPacketLength fMaxPacketLength;
    FakeHost fHost;
    Recorder fRecorder;
    std::unique_ptr<CConference> fConference;
};

TEST_F(ConferenceTest, JoinsHearsParticipantsExpiresThemAndClosesWithThreeRecords) {
    FakeReflector reflector(UniqueLoopbackAddress(1));
    const std::string bob = UniqueLoopbackAddress(9);
    // The reflector answers our first record with a participant's.
    AnswerFirstDatagram(reflector, [&] { reflector.Send(Record({bob.c_str(), "bob"})); });
    ASSERT_EQ(fConference->Start("alice", Target(reflector.Port())), 0);
    EXPECT_TRUE(fConference->IsConnected());
    ASSERT_TRUE(PassUntil([&] { return fRecorder.Has("joined bob"); }));

    reflector.SendNotice(kDataTypeMessageOfTheDay, "Welcome");
    ASSERT_TRUE(PassUntil([&] { return fRecorder.Has("motd Welcome"); }));
    EXPECT_EQ(fConference->MessageOfTheDay(), std::optional<std::string>("Welcome"));

    // Silent past its time to live (and the roster's 3-second sweep), bob leaves.
    fClock.AdvanceMillis((fSettings.ttl + 4) * 1000);
    ASSERT_TRUE(PassUntil([&] { return fRecorder.Has("left bob expired"); }));
    EXPECT_TRUE(fConference->IsConnected());  // no session time-out is set

    reflector.ReceiveAll(50);
    // Close must send three close records and leave exactly one session draining, while HasSession
    // already reports false.
    fConference->Close();
    EXPECT_FALSE(fConference->HasSession());
    EXPECT_TRUE(fRecorder.Has("closed closed "));
    EXPECT_EQ(fConference->DrainingCount(), 1u);
    reflector.ReceiveAll(200);
    EXPECT_EQ(reflector.CountCloseRecords(), 3);

    // The drain lets go after three seconds; the next pass releases the session.
    fClock.AdvanceMillis(3100);
    EXPECT_TRUE(PassUntil([&] { return fConference->DrainingCount() == 0; }));
}

TEST_F(ConferenceTest, ASilentReflectorTimesOutTheStartAndStillHearsThreeCloseRecords) {
    FakeReflector reflector(UniqueLoopbackAddress(1));
    fSettings.connectTimeout = 3;
    // Each idle call moves the clock one second, so with a three-second connection time-out the
    // start should give up after about three calls; six leaves room.
    fHost.idle = [&] {
        reflector.Receive(5);
        fClock.AdvanceMillis(1000);
        return 0;
    };
    // Start returns -1 on failure and 0 on success throughout these tests.
    EXPECT_EQ(fConference->Start("alice", Target(reflector.Port())), -1);
    EXPECT_FALSE(fConference->HasSession());
    EXPECT_TRUE(fRecorder.Has("failed no-answer "));
    EXPECT_LE(fHost.calls, 6);
    reflector.ReceiveAll(200);
    // Even a start that never heard an answer sends the reflector the three close records.
    EXPECT_EQ(reflector.CountCloseRecords(), 3);
}

// A host with nothing on the reflector's port says so (ICMP port unreachable): the start ends
// at once with that reason instead of waiting out the connection time-out.
TEST_F(ConferenceTest, APortWithNothingBehindItFailsTheStartAtOnce) {
    uint16_t closedPort = 0;
    {
        // Destroying the reflector at the end of this scope frees the port, so datagrams to it
        // draw a port-unreachable reply.
        FakeReflector gone(UniqueLoopbackAddress(1));
        closedPort = gone.Port();
    }
    // With 60 seconds and one second per idle call, fewer than 60 calls shows the start did not
    // wait out the time-out.
    fSettings.connectTimeout = 60;
    fHost.idle = [&] {
        fClock.AdvanceMillis(1000);
        return 0;
    };
    EXPECT_EQ(fConference->Start("alice", Target(closedPort)), -1);
    EXPECT_TRUE(fRecorder.Has("failed port-unreachable "));
    EXPECT_LT(fHost.calls, 60);
}

TEST_F(ConferenceTest, CancellingWhileStartingEndsTheAttemptAsCancelled) {
    FakeReflector reflector(UniqueLoopbackAddress(1));
    fSettings.connectTimeout = 60;
    fHost.idle = [&] {
        // Cancel is called on the first idle call, so the attempt ends before any answer could
        // arrive.
        fConference->Cancel();  // what zorvi-cli's input thread does on quit
        return 0;
    };
    EXPECT_EQ(fConference->Start("alice", Target(reflector.Port())), -1);
    EXPECT_TRUE(fRecorder.Has("failed cancelled "));
    reflector.ReceiveAll(200);
    EXPECT_EQ(reflector.CountCloseRecords(), 3);
}

TEST_F(ConferenceTest, ARefusalIsToldAndEndsTheSessionWithItsText) {
    FakeReflector reflector(UniqueLoopbackAddress(1));
    AnswerFirstDatagram(reflector, [&] { reflector.SendNotice(kDataTypeRefusal, "Full"); });
    ASSERT_EQ(fConference->Start("alice", Target(reflector.Port())), 0);
    // The last event is printed on failure to show what the conference did instead.
    ASSERT_TRUE(PassUntil([&] { return fRecorder.Has("closed refused Full"); }))
        << fRecorder.events.back();
    EXPECT_TRUE(fRecorder.Has("refusal Full"));
    EXPECT_FALSE(fConference->HasSession());
}

TEST_F(ConferenceTest, ASessionThatHearsNothingForTheSessionTimeOutEnds) {
    FakeReflector reflector(UniqueLoopbackAddress(1));
    // Twenty seconds of silence; the clock steps below go to 19 s (still connected) and then to 21
    // s, on either side of the limit.
    fSettings.sessionTimeout = 20;
    AnswerFirstDatagram(reflector, [&] {
        reflector.Send(Record({UniqueLoopbackAddress(9).c_str(), "bob"}));
    });
    ASSERT_EQ(fConference->Start("alice", Target(reflector.Port())), 0);
    CRepeaterLoop::Main().RunPass();
    fClock.AdvanceMillis(19'000);
    CRepeaterLoop::Main().RunPass();
    EXPECT_TRUE(fConference->IsConnected());
    fClock.AdvanceMillis(2'000);
    ASSERT_TRUE(PassUntil([&] { return !fConference->HasSession(); }));
    EXPECT_TRUE(fRecorder.Has("closed timed-out "));
}

// The application's chat answers: the real filter, which the session thread asks for every
// announcement while the main thread changes it.
class FilterChat : public IConferenceChat {
public:
    // Holds the filter by reference, so the filter must outlive this object and any conference it
    // is set on.
    explicit FilterChat(CChatFilter& filter) : fFilter(filter) {}
    bool IsChatFiltered(std::string_view name) const override { return fFilter.IsFiltered(name); }
    void AddToChatFilter(std::string_view name) override { fFilter.Add(name); }
    bool IsTypingTo(std::string_view) const override { return false; }

private:
    CChatFilter& fFilter;
};

// The main thread changes what our announcements carry (whose chat we filter, whose video we
// want) while the session thread builds them.
TEST_F(ConferenceTest, FilterAndViewingWishChangeWhileTheSessionThreadAnnounces) {
    ChatStores stores;
    CChatFilter filter(stores.Store(), stores.Legacy());
    FilterChat chat(filter);
    fConference->SetChat(&chat);
    // The test's comment says that with a non-default local source the announced entries carry the
    // viewing wish, so the wish changes below reach the wire.
    fConference->SetLocalSourceIsDefault(false);  // so the entries carry the viewing wish
    // An hour-long time to live keeps bob from expiring over the 120 seconds of clock the loop
    // moves.
    fSettings.ttl = 3600;
    FakeReflector reflector(UniqueLoopbackAddress(1));
    AnswerFirstDatagram(reflector, [&] {
        reflector.Send(Record({UniqueLoopbackAddress(9).c_str(), "bob"}));
    });
    ASSERT_EQ(fConference->Start("alice", Target(reflector.Port())), 0);
    ASSERT_TRUE(PassUntil([&] { return fRecorder.Has("joined bob"); }));
    // Every 3 s of the clock the session thread announces bob's entry, asking the filter.
    const size_t before = reflector.received.size();
    // Forty rounds of 3 s each: the filter and viewing wish change on the main thread between
    // passes while the session thread builds announcements, and at least 21 new datagrams must
    // arrive.
    for (int i = 0; i < 40; ++i) {
        fClock.AdvanceMillis(3000);
        filter.ToggleFilter("bob");
        fConference->Session()->Roster().FindByName("bob")->SetViewingWish(i % 2 == 0);
        CRepeaterLoop::Main().RunPass();
        reflector.ReceiveAll(15);
    }
    EXPECT_GT(reflector.received.size(), before + 20);
    // Bob is toggled an even number of times, 40, so he ends unfiltered.
    EXPECT_FALSE(filter.IsFiltered("bob"));
    fConference->Close();
    // Cleared after Close so the conference holds no pointer to `chat`, which lives on this test's
    // stack.
    fConference->SetChat(nullptr);
}

// Keeps UDP ports of one address busy for the life of the test.
class PortBlocker {
public:
    // Binds `count` consecutive ports starting at `first`; the sockets stay open until the blocker
    // is destroyed.
    void Block(const std::string& address, uint16_t first, int count) {
        for (int i = 0; i < count; ++i) {
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = inet_addr(address.c_str());
            local.sin_port = htons(uint16_t(first + i));
            bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local);
            fSockets.push_back(s);
        }
    }
    ~PortBlocker() {
        for (int s : fSockets)
            close(s);
    }

private:
    std::vector<int> fSockets;
};

TEST_F(ConferenceTest, AStartThatCannotBeginSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(FakeSettings&, PortBlocker&, session_target_t&)> arrange;
        std::string expected;
    };
    const std::string own = UniqueLoopbackAddress(2);
    const Case cases[] = {
        {"unknown host",
         [](FakeSettings&, PortBlocker&, session_target_t& t) { t.host = "no-such-host.invalid"; },
         "failed host-not-found no-such-host.invalid"},
        {"every protocol port taken",
         [&](FakeSettings&, PortBlocker& b, session_target_t&) { b.Block(own, 7648, 10); },
         "failed port-in-use "},
        {"RTP on and its port taken",
         [&](FakeSettings& s, PortBlocker& b, session_target_t&) {
             s.useRtp = true;
             b.Block(own, 24032, 1);
         },
         "failed rtp-port-taken "},
    };
    FakeReflector reflector(UniqueLoopbackAddress(1));
    // Each case gets its own PortBlocker, which frees its ports at the end of the iteration, and a
    // fresh event log; useRtp is reset because the RTP case turns it on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortBlocker blocker;
        fSettings.useRtp = false;
        session_target_t target = Target(reflector.Port());
        c.arrange(fSettings, blocker, target);
        fRecorder.events.clear();
        EXPECT_EQ(fConference->Start("alice", target), -1);
        EXPECT_TRUE(fRecorder.Has(c.expected))
            << (fRecorder.events.empty() ? std::string("none") : fRecorder.events.back());
        EXPECT_FALSE(fConference->HasSession());
    }
}

}  // namespace
