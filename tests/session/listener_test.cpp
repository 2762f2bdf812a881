// The listener of direct calls: which datagrams ring (a table of malformed ones that do not),
// a call waiting for its decision, denied callers turned away, and stopping while a call waits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "session/CListener.h"
#include "session/IncomingCall.h"
#include "session/NetUtils.h"
#include "session/OpenContinue.h"
#include "session/WireBytes.h"
#include "tests/peers/CPeerProcess.h"

namespace {

// A fresh record as a client sends it to a reflector it has just joined.
std::vector<uint8_t> Call(const std::string& name, uint16_t message = kMessageOpenContinue) {
    // Builds an open/continue record with BuildOpenContinue in a 1500-byte buffer and keeps the
    // number of bytes it reports written; the source sequence number is 1 and the message defaults
    // to kMessageOpenContinue.
    oc_build_t build;
    build.source = {kKorvanaPort, inet_addr("192.0.2.9"), 1};
    build.message = message;
    build.nickname = name;
    build.versionText = "Zorvi test";
    std::array<uint8_t, 1500> buffer{};
    return {buffer.begin(), buffer.begin() + long(BuildOpenContinue(build, buffer))};
}

TEST(IncomingCallTest, OnlyAFreshRecordWithoutEntriesIsACall) {
    const std::vector<uint8_t> call = Call("alice");
    ASSERT_GT(call.size(), kOpenContinueFixedSize);
    EXPECT_EQ(ParseIncomingCall(call), "alice");

    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
    };
    std::vector<Case> cases;
    // Copies the valid call and applies one edit, so each case differs from an accepted call in
    // one way.
    const auto edited = [&](const char* what, auto edit) {
        std::vector<uint8_t> d = call;
        edit(d);
        cases.push_back({what, d});
    };
    cases.push_back({"empty", {}});
    // Offsets 20, 22 and 24 below are the header's message, data type and length fields.
    cases.push_back({"a header alone", {call.begin(), call.begin() + 26}});
    cases.push_back({"one byte short of the fixed part", {call.begin(), call.begin() + 55}});
    edited("length beyond the datagram",
           [](auto& d) { wire::PutU16(&d[24], uint16_t(d.size() + 1)); });
    edited("length below the fixed part", [](auto& d) { wire::PutU16(&d[24], 55); });
    edited("a close record", [](auto& d) { wire::PutU16(&d[20], kMessageClose); });
    edited("another data type", [](auto& d) { wire::PutU16(&d[22], kDataTypeChat); });
    edited("one participant entry", [](auto& d) { wire::PutU16(&d[kOCEntryCount], 1); });
    // Every malformed case must yield no caller name.
    for (const Case& c : cases)
        EXPECT_FALSE(ParseIncomingCall(c.datagram)) << c.what;

    // Flag bits above the type do not matter; a length byte beyond the name field is held to
    // the field's 19 characters; bytes after the record's length are never read.
    std::vector<uint8_t> flagged = call;
    wire::PutU16(&flagged[22], 0x8000 | kDataTypeOpenContinue);
    EXPECT_EQ(ParseIncomingCall(flagged), "alice");
    std::vector<uint8_t> longName = call;
    longName[kOCName] = 255;
    EXPECT_EQ(ParseIncomingCall(longName)->size(), kMaxNameLength);
    std::vector<uint8_t> trailing = call;
    trailing.resize(trailing.size() + 40, 0xEE);
    EXPECT_EQ(ParseIncomingCall(trailing), "alice");
}

// Name and address deny lists behind one mutex, since the listener's thread checks them while the
// test thread adds entries.
class DenyNames : public ICallerDenyList {
public:
    bool Denied(uint32_t address) override {
        std::lock_guard<std::mutex> lock(fLock);
        return fAddresses.count(address) != 0;
    }
    bool Denied(std::string_view name) override {
        std::lock_guard<std::mutex> lock(fLock);
        return fNames.count(std::string(name)) != 0;
    }
    void Deny(std::string_view name) override {
        std::lock_guard<std::mutex> lock(fLock);
        fNames.insert(std::string(name));
    }
    void DenyAddress(uint32_t address) {
        std::lock_guard<std::mutex> lock(fLock);
        fAddresses.insert(address);
    }

private:
    std::mutex fLock;
    std::set<std::string> fNames;
    std::set<uint32_t> fAddresses;
};

class ListenerTest : public ::testing::Test {
protected:
    // The listener and the caller use two different loopback addresses, so calls arrive from a
    // source the tests can check and deny; port 0 leaves the choice to Start, and the port is read
    // back with GetPort.
    void SetUp() override {
        fAddress = inet_addr(UniqueLoopbackAddress(1).c_str());
        ASSERT_EQ(fListener.Start(fAddress, 0), 0);
        ASSERT_TRUE(fListener.Listens());
        fCaller = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        setsockaddr(&local, inet_addr(UniqueLoopbackAddress(2).c_str()), 0);
        ASSERT_EQ(bind(fCaller, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    }
    void TearDown() override { close(fCaller); }

    void Send(const std::vector<uint8_t>& datagram) {
        sockaddr_in to{};
        // Sends to the port the listener actually bound, not the 0 it was started with; the sendto
        // result is not checked.
        setsockaddr(&to, fAddress, fListener.GetPort());
        sendto(fCaller, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
    }

    // The call that rings within `ms`, polled as the main thread would.
    std::optional<incoming_call_t> WaitForCall(int ms = 3000) {
        // Polls TakeCall every 10 ms until `ms` has passed; tests expecting silence wait 300 ms,
        // the others up to 3000.
        for (int waited = 0; waited < ms; waited += 10) {
            if (auto call = fListener.TakeCall())
                return call;
            msleep(10);
        }
        return std::nullopt;
    }

    DenyNames fDenyList;
    // Declared after fDenyList, which it is given and which must exist first.
    CListener fListener{fDenyList};
    uint32_t fAddress = 0;
    int fCaller = -1;
};

TEST_F(ListenerTest, ACallWaitsForItsDecisionAndOthersRingOnlyAfterIt) {
    Send(Call("alice"));
    const std::optional<incoming_call_t> call = WaitForCall();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->name, "alice");
    EXPECT_EQ(AddressToDotted(call->address), UniqueLoopbackAddress(2));
    EXPECT_FALSE(fListener.TakeCall());  // handed out once

    // While the decision is pending the thread examines nothing else.
    Send(Call("bob"));
    // Bob's record is not handed out within 300 ms because alice's call is still undecided; Answer
    // releases the listener, and bob rings next.
    EXPECT_FALSE(WaitForCall(300));
    fListener.Answer();
    const std::optional<incoming_call_t> next = WaitForCall();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->name, "bob");
    // Bob's call is answered too, so none is pending when the test ends.
    fListener.Answer();
}

TEST_F(ListenerTest, MalformedDatagramsDoNotRing) {
    const std::vector<uint8_t> call = Call("carol");
    std::vector<uint8_t> withEntry = call;
    wire::PutU16(&withEntry[kOCEntryCount], 1);
    // Ten zero bytes, a record with one entry, a close record, and a record cut to 40 bytes, past
    // the header but short of the fixed part.
    for (const std::vector<uint8_t>& datagram :
         {std::vector<uint8_t>(10, 0), withEntry, Call("carol", kMessageClose),
          std::vector<uint8_t>(call.begin(), call.begin() + 40)})
        Send(datagram);
    EXPECT_FALSE(WaitForCall(300));
    // Malformed datagrams neither ring nor stop the listener.
    EXPECT_TRUE(fListener.Listens());
}

TEST_F(ListenerTest, DeniedCallersAreTurnedAwayWithoutRinging) {
    fDenyList.Deny("mallory");
    Send(Call("mallory"));
    EXPECT_FALSE(WaitForCall(300));
    std::vector<incoming_call_t> turnedAway = fListener.TakeTurnedAway();
    ASSERT_EQ(turnedAway.size(), 1u);
    EXPECT_EQ(turnedAway[0].name, "mallory");

    // Trent's name is not denied; his call is turned away because the caller socket's address now
    // is.
    fDenyList.DenyAddress(inet_addr(UniqueLoopbackAddress(2).c_str()));
    Send(Call("trent"));
    EXPECT_FALSE(WaitForCall(300));
    // Only trent's call: the earlier TakeTurnedAway already emptied the list.
    EXPECT_EQ(fListener.TakeTurnedAway().size(), 1u);
    EXPECT_TRUE(fListener.Listens());
}

TEST_F(ListenerTest, StoppingReleasesAPendingCallAndThePortCanBeHadAgain) {
    Send(Call("dave"));
    ASSERT_TRUE(WaitForCall());
    const uint16_t port = fListener.GetPort();
    // Listening ends with dave's call still pending, and TakeCall then finds nothing.
    fListener.Stop();  // returns although nobody answered
    EXPECT_FALSE(fListener.Listens());
    EXPECT_FALSE(fListener.TakeCall());

    // A port someone else holds cannot be had; once free it can.
    DenyNames other;
    CListener second(other);
    // The second listener takes the port fListener just freed; while it holds it, Start on
    // fListener fails with -1 and leaves it not listening.
    ASSERT_EQ(second.Start(fAddress, port), 0);
    EXPECT_EQ(fListener.Start(fAddress, port), -1);
    EXPECT_FALSE(fListener.Listens());
    second.Stop();
    EXPECT_EQ(fListener.Start(fAddress, port), 0);
}

}  // namespace
