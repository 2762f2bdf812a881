// Direct calls as the program drives them while no session runs: when the listener listens,
// each answer (accept starts a direct session, deny and ignore send the caller our close
// record, deny also denies the name), and the listener switched off while a call waits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/CClock.h"
#include "session/KorvanaHeader.h"
#include "session/NetUtils.h"
#include "session/OpenContinue.h"
#include "session/engine/CConference.h"
#include "session/engine/CDirectCalls.h"
#include "tests/peers/CPeerProcess.h"

namespace {

// Drives CDirectCalls the way the program does while no session runs, with a fake clock and a
// Caller socket that sends open-continue records from another loopback address to the callee's
// port. CallHost answers calls from its `decision` field and records each caller name it was asked
// about. DenyList records the names denied. Each test first waits out the quiet time: one
// DoSpendTime pass, then 9.5 seconds of clock and another pass, after which the listener must
// listen. A denied or ignored call has to bring three close records back to the caller. An
// accepted call becomes the conference's direct session, and the listener returns only once that
// session has drained after Close.
class Settings : public IConferenceSettings {
public:
    uint32_t bindAddress = 0;
    int PacketSize() const override { return 550; }
    bool FixAddressMismatch() const override { return false; }
    bool UseRTP() const override { return false; }
    uint32_t StoredPublicAddress() const override { return 0; }
    void StorePublicAddress(uint32_t) override {}
    uint32_t BindAddress() const override { return bindAddress; }
    int ConnectionTimeoutSeconds() const override { return 3; }
    int SessionTimeoutSeconds() const override { return 0; }
    int ClientTTLSeconds() const override { return 10; }
    bool AutoOpenVideo() const override { return false; }
    bool AutoFilterChat() const override { return false; }
    bool TypingIndicator() const override { return false; }
};

class DenyList : public ICallerDenyList {
public:
    // Address checks always pass, so only names can be denied here.
    bool Denied(uint32_t) override { return false; }
    bool Denied(std::string_view name) override {
        // The lock guards `names` inside these calls; the tests read `names` directly once the
        // call has been answered.
        std::lock_guard<std::mutex> lock(fLock);
        return names.count(std::string(name)) != 0;
    }
    void Deny(std::string_view name) override {
        std::lock_guard<std::mutex> lock(fLock);
        names.insert(std::string(name));
    }
    std::set<std::string> names;

private:
    std::mutex fLock;
};

class CallHost : public IDirectCallHost {
public:
    bool enabled = true;
    uint32_t decision = kAccept;
    uint32_t address = 0;
    // Names of every call the host was asked about, in order.
    std::vector<std::string> asked;
    int listening = 0;

    bool ListenerEnabled() const override { return enabled; }
    uint32_t ListenAddress() const override { return address; }
    std::string CallNickname() const override { return "callee"; }
    answer_t AnswerCall(const incoming_call_t& call) override {
        asked.push_back(call.name);
        // Whatever `decision` holds is returned for every call.
        return {decision, 64, 128};
    }
    // Counts only the notifications that turned listening on.
    void ListenerChanged(bool on, uint16_t) override { listening += on ? 1 : 0; }
};

// The caller's side: one UDP socket that sends a fresh record to the callee's port 7648.
class Caller {
public:
    explicit Caller(const std::string& address) {
        // Binding to port 0 gives the caller an ephemeral port of its own.
        fSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        setsockaddr(&local, inet_addr(address.c_str()), 0);
        bind(fSocket, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    ~Caller() { close(fSocket); }

    void Call(uint32_t callee, const std::string& name) {
        // Only the nickname is set; the rest of the record comes from oc_build_t's defaults.
        oc_build_t build;
        build.nickname = name;
        std::array<uint8_t, 1500> buffer{};
        const size_t length = BuildOpenContinue(build, buffer);
        sockaddr_in to{};
        setsockaddr(&to, callee, kKorvanaPort);
        sendto(fSocket, buffer.data(), length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    // The headers of what arrived within `ms`, and from which port.
    std::vector<korvana_hdr_t> Receive(int ms, uint16_t* fromPort = nullptr) {
        std::vector<korvana_hdr_t> received;
        pollfd entry{fSocket, POLLIN, 0};
        // Waits `ms` for the first datagram, then 100 ms for each next one, so it gathers one
        // burst; datagrams under 26 bytes are skipped, and `fromPort` keeps the sender port of the
        // last datagram read.
        while (poll(&entry, 1, ms) > 0) {
            uint8_t buffer[2048];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = recvfrom(fSocket, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (got >= 26)
                received.push_back(*DecodeHeader({buffer, size_t(got)}));
            if (fromPort)
                *fromPort = ntohs(from.sin_port);
            ms = 100;
        }
        return received;
    }

private:
    int fSocket = -1;
};

class DirectCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&fClock);
        // The callee's one loopback address is both the conference's bind address and the
        // listener's listen address.
        fCallee = inet_addr(UniqueLoopbackAddress(2).c_str());
        fSettings.bindAddress = fCallee;
        fHost.address = fCallee;
        fConference = std::make_unique<CConference>(fSettings, fMaxPacketLength);
        fCalls = std::make_unique<CDirectCalls>(*fConference, fDenyList, fHost);
    }
    void TearDown() override {
        // The direct-call handler is destroyed before the conference it was built on is shut down
        // and released.
        fCalls.reset();
        fConference->Shutdown();
        fConference.reset();
        SetClock(nullptr);
    }

    // Passes until the listener listens (after the quiet time since the last session).
    void ListenAfterQuietTime() {
        // The first pass starts the quiet time, so the listener must not listen yet; 9.5 seconds
        // of clock later it must.
        fCalls->DoSpendTime();
        ASSERT_FALSE(fCalls->Listener().Listens());
        fClock.AdvanceMillis(9500);
        fCalls->DoSpendTime();
        ASSERT_TRUE(fCalls->Listener().Listens());
    }

    // Passes until the host was asked (or `ms` passed).
    void PassUntilAsked(size_t count, int ms = 3000) {
        // Bounded by real time: about `ms` milliseconds in 10 ms sleeps, ending early once `count`
        // calls were asked about.
        for (int waited = 0; waited < ms && fHost.asked.size() < count; waited += 10) {
            fCalls->DoSpendTime();
            msleep(10);
        }
    }

    static int Count(const std::vector<korvana_hdr_t>& headers, uint16_t message) {
        return int(std::count_if(headers.begin(), headers.end(), [&](const korvana_hdr_t& h) {
            return DataTypeOf(h) == kDataTypeOpenContinue && h.message == message;
        }));
    }

    CFakeClock fClock;
    Settings fSettings;
    CMaxPacketLength fMaxPacketLength;
    DenyList fDenyList;
    CallHost fHost;
    std::unique_ptr<CConference> fConference;
    std::unique_ptr<CDirectCalls> fCalls;
    uint32_t fCallee = 0;
};

TEST_F(DirectCallsTest, ADeniedCallerGetsOurCloseRecordAndItsNameIsDenied) {
    ListenAfterQuietTime();
    Caller caller(UniqueLoopbackAddress(3));
    fHost.decision = IDirectCallHost::kDeny;
    caller.Call(fCallee, "mallory");
    PassUntilAsked(1);
    ASSERT_EQ(fHost.asked, std::vector<std::string>{"mallory"});
    EXPECT_EQ(fDenyList.names.count("mallory"), 1u);
    uint16_t fromPort = 0;
    // Three close records arrive, sent from the protocol port itself rather than another port.
    EXPECT_EQ(Count(caller.Receive(1000, &fromPort), kMessageClose), 3);
    EXPECT_EQ(fromPort, kKorvanaPort);
    EXPECT_FALSE(fConference->HasSession());

    // Like after a session: quiet for a while, then listening again.
    fCalls->DoSpendTime();
    EXPECT_FALSE(fCalls->Listener().Listens());
    fClock.AdvanceMillis(9500);
    fCalls->DoSpendTime();
    EXPECT_TRUE(fCalls->Listener().Listens());
}

TEST_F(DirectCallsTest, AnIgnoredCallerIsSentAwayButNotDenied) {
    ListenAfterQuietTime();
    Caller caller(UniqueLoopbackAddress(3));
    fHost.decision = IDirectCallHost::kIgnore;
    caller.Call(fCallee, "carol");
    PassUntilAsked(1);
    EXPECT_EQ(Count(caller.Receive(1000), kMessageClose), 3);
    // Ignoring sends the same close records as denying but adds nothing to the deny list.
    EXPECT_TRUE(fDenyList.names.empty());
}

TEST_F(DirectCallsTest, AnAcceptedCallBecomesADirectSessionAndItsEndRestartsTheQuietTime) {
    ListenAfterQuietTime();
    Caller caller(UniqueLoopbackAddress(3));
    caller.Call(fCallee, "alice");
    PassUntilAsked(1);
    ASSERT_TRUE(fConference->HasSession());
    CConnection* session = fConference->Session();
    EXPECT_TRUE(session->IsDirect());
    // The session's reference address is the caller's, and it uses the protocol port the listener
    // had, so the listener must have let that port go.
    EXPECT_EQ(session->GetRefIPAddr(), UniqueLoopbackAddress(3));
    EXPECT_EQ(session->GetLocalPort(), kKorvanaPort);
    EXPECT_FALSE(fCalls->Listener().Listens());
    // Our records go to the caller at once, without waiting for anything.
    EXPECT_GE(Count(caller.Receive(2000), kMessageOpenContinue), 1);

    fConference->Close();
    // Eight seconds after Close is not yet enough for the listener to return.
    fClock.AdvanceMillis(8000);
    fCalls->DoSpendTime();
    EXPECT_FALSE(fCalls->Listener().Listens());
    // Once the closed session has drained and freed the port, the listener is back.
    for (int step = 0; step < 100 && !fCalls->Listener().Listens(); ++step) {
        fClock.AdvanceMillis(1100);
        msleep(20);
        fConference->DoSpendTime();  // releases the drained session, closing its port
        fCalls->DoSpendTime();
    }
    EXPECT_TRUE(fCalls->Listener().Listens());
}

TEST_F(DirectCallsTest, SwitchedOffWhileACallWaitsTheAnswerIsDisabledAndTheListenerStops) {
    ListenAfterQuietTime();
    Caller caller(UniqueLoopbackAddress(3));
    caller.Call(fCallee, "erin");
    // Turned off after the call was sent but before any pass handled it.
    fHost.enabled = false;
    incoming_call_t call;
    int transmit = 0;
    int receive = 0;
    uint32_t answer = IDirectCallHost::kNone;
    // Accept is polled directly, without DoSpendTime, for up to about three seconds until it
    // returns something other than kNone.
    for (int waited = 0; waited < 3000 && answer == IDirectCallHost::kNone; waited += 10) {
        answer = fCalls->Accept(&call, &transmit, &receive);
        msleep(10);
    }
    EXPECT_EQ(answer, IDirectCallHost::kDisabled);
    // A disabled answer comes without the host ever being asked.
    EXPECT_TRUE(fHost.asked.empty());
    fCalls->DoSpendTime();
    EXPECT_FALSE(fCalls->Listener().Listens());
    EXPECT_FALSE(fConference->HasSession());
}

}  // namespace
