/*
 * Drives a CClientList with announcement records from Record and checks its list order, observer
 * events, the record-version rule, expiry, auto-filtering, name lookups, sort orders and the
 * client info each participant reports. SetUp installs the fixture's fake clock with SetClock and
 * TearDown removes it, so every time the roster sees comes from AdvanceMillis. Tests steer the
 * roster through FakeRosterContext settings changed before or between calls, and attach the
 * recording observer where the order of arrivals and departures matters.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CClock.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "tests/participants/Announcements.h"
#include "tests/participants/FakeRosterContext.h"

using ::testing::ElementsAre;

namespace {

// Names in the given order, so a sorted result can be compared as text.
std::vector<std::string> Names(const std::vector<CClient*>& clients) {
    std::vector<std::string> names;
    for (const CClient* c : clients)
        names.emplace_back(c->GetUserName());
    return names;
}

class RosterTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&clock); }
    void TearDown() override { SetClock(nullptr); }

    // The roster's own iteration order, not a sort; these tests show it puts the newest arrival
    // first.
    std::vector<std::string> ListOrder() {
        std::vector<std::string> names;
        roster.ForEach([&](CClient& c) { names.emplace_back(c.GetUserName()); });
        return names;
    }

    CFakeClock clock;
    FakeRosterContext context;
    RecordingRosterObserver observer;  // outlives the roster, which reports its last records
    CClientList roster{context};
};

TEST_F(RosterTest, AnnouncementsCreateUpdateAndCloseParticipants) {
    roster.SetObserver(&observer);
    roster.UpdateClient(Record({"10.0.0.1", "alice"}));
    roster.UpdateClient(Record({"10.0.0.2", "bob"}));
    roster.UpdateClient(Record({"10.0.0.3", "carol"}));
    EXPECT_THAT(ListOrder(), ElementsAre("carol", "bob", "alice"));  // newest at the head

    // A close from the head leaves the rest intact, with the next record at the head.
    roster.UpdateClient(Record({"10.0.0.3", "carol", 1, kMessageClose}));
    EXPECT_THAT(ListOrder(), ElementsAre("bob", "alice"));
    // A close from someone unknown does nothing.
    roster.UpdateClient(Record({"10.0.0.9", "nobody", 1, kMessageClose}));
    EXPECT_EQ(roster.Count(), 2u);
    EXPECT_THAT(observer.events,
                ElementsAre("arrived alice", "arrived bob", "arrived carol", "left carol closed"));
    EXPECT_EQ(roster.GetWindowTitle(), " (2)");
}

TEST_F(RosterTest, OlderRecordVersionOnlyRefreshesLastHeard) {
    roster.UpdateClient(Record({"10.0.0.1", "alice", 5}));
    roster.UpdateClient(Record({"10.0.0.1", "renamed", 5}));  // equal version: accepted
    EXPECT_EQ(roster.FindClient(Addr("10.0.0.1"), false)->GetUserName(), "renamed");

    clock.AdvanceMillis(20'000);
    // Version 4 is below the stored 5, so the name stays.
    roster.UpdateClient(Record({"10.0.0.1", "older", 4}));
    CClient* client = roster.FindClient(Addr("10.0.0.1"), false);
    EXPECT_EQ(client->GetUserName(), "renamed");
    // Without the refresh the TTL would be 30,000 - 20,000 = 10,000 ms.
    EXPECT_EQ(client->GetTTL(), 30'000);  // heard just now, although ignored
}

TEST_F(RosterTest, RecordsWithSeveralEntriesAreIgnored) {
    clientinfo_t one{Addr("10.0.0.7"), 0x0F, 7, 1, 1, 0, 0};
    clientinfo_t two{Addr("10.0.0.8"), 0x0F, 7, 1, 1, 0, 0};
    // Two entries make the whole record be ignored, so no participant is created; with one entry
    // the record is taken, its viewing field of 1 makes alice want video, and the counts show one
    // viewer and one audio listener.
    roster.UpdateClient(Record({"10.0.0.1", "alice", 1, kMessageOpenContinue, {one, two}}));
    EXPECT_EQ(roster.Count(), 0u);
    roster.UpdateClient(Record({"10.0.0.1", "alice", 1, kMessageOpenContinue, {one}}));
    ASSERT_EQ(roster.Count(), 1u);
    EXPECT_TRUE(roster.FindClient(Addr("10.0.0.1"), false)->WantsVideo());
    EXPECT_EQ(roster.CountViewers(), 1);
    EXPECT_EQ(roster.CountAudioListeners(), 1);
}

TEST_F(RosterTest, SilentParticipantsExpireKeepingTheOthersInOrder) {
    roster.SetObserver(&observer);
    roster.UpdateClient(Record({"10.0.0.1", "alice"}));
    roster.UpdateClient(Record({"10.0.0.2", "bob"}));
    roster.UpdateClient(Record({"10.0.0.3", "carol"}));
    // Bob is left unrefreshed, heard only at 0 s, while alice and carol are heard again at 10 s.
    clock.AdvanceMillis(10'000);
    roster.UpdateClient(Record({"10.0.0.1", "alice"}));
    roster.UpdateClient(Record({"10.0.0.3", "carol"}));

    clock.AdvanceMillis(19'500);  // bob silent for 29.5 s: 500 ms left
    EXPECT_EQ(roster.FindClient(Addr("10.0.0.2"), false)->GetTTL(), 500);
    roster.ExpirePass();
    EXPECT_EQ(roster.Count(), 3u);

    clock.AdvanceMillis(500);  // 30 s: gone at the next pass
    roster.ExpirePass();
    // Bob's removal leaves carol ahead of alice and reports him as expired.
    EXPECT_THAT(ListOrder(), ElementsAre("carol", "alice"));
    EXPECT_EQ(observer.events.back(), "left bob expired");
}

TEST_F(RosterTest, IdleTaskExpiresEveryThreeSecondsOnly) {
    roster.UpdateClient(Record({"10.0.0.1", "alice"}));
    clock.AdvanceMillis(31'000);
    // Alice's 30 s time-to-live ran out 1 s before this single DoSpendTime call, which removes
    // her.
    roster.DoSpendTime();
    EXPECT_EQ(roster.Count(), 0u);

    roster.UpdateClient(Record({"10.0.0.2", "bob"}));
    clock.AdvanceMillis(31'000);
    roster.DoSpendTime();  // refreshed and expired together
    EXPECT_EQ(roster.Count(), 0u);
}

TEST_F(RosterTest, AutoFilterAddsANewNameOnce) {
    context.autoFilter = true;
    roster.UpdateClient(Record({"10.0.0.1", "alice"}));
    roster.UpdateClient(Record({"10.0.0.2", "alice"}));
    // The name is filtered once, at its first arrival; the second address with that name and the
    // repeat from the first add nothing, yet the second address is filtered by name.
    roster.UpdateClient(Record({"10.0.0.1", "alice"}));
    EXPECT_EQ(context.filterAdds, 1);
    EXPECT_TRUE(roster.FindClient(Addr("10.0.0.2"), false)->ChatIsFiltered());
    // Filtered participants are not told we accept their chat.
    const clientinfo_t info = roster.FindClient(Addr("10.0.0.2"), false)->GetClientInfo();
    // A filtered participant's entry clears the chat flag and drops chat level to 0, against 7 for
    // others.
    EXPECT_EQ(info.flags & kInfoChat, 0);
    EXPECT_EQ(info.chat_level, 0);
}

TEST_F(RosterTest, NameLookups) {
    roster.UpdateClient(Record({"10.0.0.1", "b"}));
    roster.UpdateClient(Record({"10.0.0.2", "bonnie"}));
    roster.UpdateClient(Record({"10.0.0.3", "bob"}));
    // The first match in list order wins: bob arrived last, so he is nearer the head than bonnie
    // or b.
    EXPECT_EQ(roster.FindMatchingName("bo", 2)->GetUserName(), "bob");  // list order
    EXPECT_EQ(roster.FindMatchingName("b", 1)->GetUserName(), "bob");
    EXPECT_EQ(roster.FindMatchingName("bx", 2), nullptr);
    EXPECT_EQ(roster.FindMatchingName("bo", 0), nullptr);
    EXPECT_EQ(roster.FindMatchingName(nullptr, 2), nullptr);
    // FindByName compares whole names without regard to case, so a prefix finds nobody.
    EXPECT_EQ(roster.FindByName("BONNIE")->GetAddress(), Addr("10.0.0.2"));
    EXPECT_EQ(roster.FindByName("bonn"), nullptr);
}

TEST_F(RosterTest, SortOrders) {
    // Carol is heard at 0 s, alice at 1 s with no version text, bob and Bob at 2 s with versions
    // that sort on either side of carol's.
    roster.UpdateClient(Record({"10.0.0.9", "carol"}));
    clock.AdvanceMillis(1000);
    roster.UpdateClient(Record({"10.0.0.2", "alice", 1, kMessageOpenContinue, {}, ""}));
    clock.AdvanceMillis(1000);
    roster.UpdateClient(Record({"10.0.0.5", "bob", 1, kMessageOpenContinue, {}, "Zeta 2"}));
    roster.UpdateClient(Record({"10.0.0.7", "Bob", 1, kMessageOpenContinue, {}, "Alpha 1"}));

    struct Case {
        uint32_t order;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {kSortName, {"alice", "bob", "Bob", "carol"}},  // equal names by address
        {kSortAddress, {"alice", "bob", "Bob", "carol"}},
        {kSortElapsed, {"bob", "Bob", "alice", "carol"}},  // most recent first
        {kSortVersion, {"alice", "Bob", "carol", "bob"}},  // no version first
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(roster.SetSortOrder(c.order));
        EXPECT_EQ(Names(roster.SortedClients()), c.expected) << std::hex << c.order;
    }
    // An unrecognized order is refused and the last accepted one, kSortVersion, stays.
    EXPECT_FALSE(roster.SetSortOrder(0x41424344));
    EXPECT_EQ(roster.GetSortOrder(), kSortVersion);
}

TEST_F(RosterTest, SortOrderIsRestoredAndSaved) {
    context.storedOrder = kSortElapsed;
    {
        // The constructor takes its order from the context, and the order set afterwards is in the
        // context once this roster is gone.
        CClientList other(context);
        EXPECT_EQ(other.GetSortOrder(), kSortElapsed);
        other.SetSortOrder(kSortViewers);
    }
    EXPECT_EQ(context.storedOrder, kSortViewers);
}

TEST_F(RosterTest, EntriesWeSendDescribeOurWishes) {
    roster.UpdateClient(Record({"10.0.0.1", "alice"}));
    CClient* alice = roster.FindClient(Addr("10.0.0.1"), false);

    clientinfo_t info = alice->GetClientInfo();
    EXPECT_EQ(info.address, Addr("10.0.0.1"));
    // The defaults ask for her chat at level 7.
    EXPECT_EQ(info.flags, kInfoAlways | kInfoChat);
    EXPECT_EQ(info.chat_level, 7);
    EXPECT_EQ(info.viewing, 1);  // auto-open
    EXPECT_EQ(info.reserved, 1);

    context.defaultSource = true;  // nothing to show in return: ask for nothing
    EXPECT_EQ(alice->GetClientInfo().viewing, 0);
    context.defaultSource = false;

    alice->DoCloseMyVid();
    EXPECT_EQ(alice->GetClientInfo().flags & kInfoCloseVideo, kInfoCloseVideo);

    // Alice asks us to close her video: we stop asking for it.
    alice->SetClientInfo({Addr("10.0.0.99"), kInfoAlways | kInfoCloseVideo, 7, 0, 1, 0, 0});
    EXPECT_EQ(alice->GetClientInfo().viewing, 0);

    // After WindowClosed we still do not ask for her video once she stops asking us to close it,
    // and she stays in the roster.
    alice->WindowClosed();
    alice->SetClientInfo({Addr("10.0.0.99"), kInfoAlways, 7, 0, 1, 0, 0});
    EXPECT_EQ(alice->GetClientInfo().viewing, 0);
    EXPECT_EQ(roster.CopyClients().size(), 1u);
}

TEST_F(RosterTest, DatagramAccountingOnlyForKnownSenders) {
    roster.UpdateClient(Record({"10.0.0.1", "alice"}));
    // Only a sender already in the roster is credited; the same byte count from an unknown address
    // is refused.
    EXPECT_TRUE(roster.AccountDatagram(Addr("10.0.0.1"), 100));
    EXPECT_FALSE(roster.AccountDatagram(Addr("10.0.0.2"), 100));
}

TEST_F(RosterTest, VersionStringIsTheFirstLineWithoutLineEnds) {
    roster.UpdateClient(
        Record({"10.0.0.1", "alice", 1, kMessageOpenContinue, {}, "Zorvi 1\r\nmore"}));
    EXPECT_EQ(roster.FindClient(Addr("10.0.0.1"), false)->GetVersionString(), "Zorvi 1");
}

}  // namespace
