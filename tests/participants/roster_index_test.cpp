// The roster's indexes, its ordered view, its limit and the pace of its expiry, checked
// against what a plain walk of the list says.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/CClock.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/IRosterView.h"
#include "tests/participants/Announcements.h"
#include "tests/participants/FakeRosterContext.h"

using ::testing::ElementsAre;

namespace {

// A list view that knows only what the roster tells it row by row.
class RowMirror : public IRosterView {
public:
    std::vector<CClient*> rows;
    int resets = 0;

    void RowsReset(const std::vector<CClient*>& sorted) override {
        rows = sorted;
        ++resets;
    }
    void RowInserted(size_t row, CClient& client) override {
        ASSERT_LE(row, rows.size());
        rows.insert(rows.begin() + std::ptrdiff_t(row), &client);
    }
    void RowRemoved(size_t row, CClient& client) override {
        ASSERT_LT(row, rows.size());
        ASSERT_EQ(rows[row], &client);
        rows.erase(rows.begin() + std::ptrdiff_t(row));
    }
    void RowMoved(size_t from, size_t to, CClient& client) override {
        ASSERT_LT(from, rows.size());
        ASSERT_EQ(rows[from], &client);
        rows.erase(rows.begin() + std::ptrdiff_t(from));
        ASSERT_LE(to, rows.size());
        rows.insert(rows.begin() + std::ptrdiff_t(to), &client);
    }
};

std::string Dotted(int i) {
    return "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

class RosterIndexTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&clock); }
    void TearDown() override {
        roster.reset();
        SetClock(nullptr);
    }

    void Announce(int i, const std::string& name, uint32_t version = 1,
                  std::string versionText = "Test 1.0") {
        const std::string from = Dotted(i);
        roster->UpdateClient(Record({from.c_str(),
                                     name.c_str(),
                                     version,
                                     kMessageOpenContinue,
                                     {},
                                     std::move(versionText)}));
    }
    void Close(int i) {
        const std::string from = Dotted(i);
        roster->UpdateClient(Record({from.c_str(), "x", 1, kMessageClose}));
    }
    CClient* At(int i) { return roster->FindClient(Addr(Dotted(i).c_str()), false); }

    // The order a full sort of the list gives, by the record comparisons.
    std::vector<CClient*> FullSort() {
        std::vector<CClient*> all;
        roster->ForEach([&](CClient& c) { all.push_back(&c); });
        const client_compare_t compare = CompareFunctionFor(roster->GetSortOrder());
        std::stable_sort(all.begin(), all.end(), [&](const CClient* a, const CClient* b) {
            const int c = compare(a, b);
            return c != 0 ? c < 0 : ntohl(a->GetAddress()) < ntohl(b->GetAddress());
        });
        return all;
    }

    CFakeClock clock;
    FakeRosterContext context;
    RecordingRosterObserver observer;
    std::unique_ptr<CClientList> roster = std::make_unique<CClientList>(context);
};

TEST_F(RosterIndexTest, ViewFollowsEveryChangeOneRowAtATime) {
    RowMirror view;
    for (int i = 0; i < 6; ++i)
        Announce(i, "p" + std::to_string(i % 3));
    roster->SetView(&view);
    EXPECT_EQ(view.resets, 1);
    EXPECT_EQ(view.rows, FullSort());

    // A mixed run of arrivals, renames, version and viewing changes, closes, a filter change
    // and expiry; after each step the mirrored rows equal a full sort, in every order.
    const uint32_t orders[] = {kSortName,    kSortVersion, kSortViewers, kSortElapsed,
                               kSortAddress, kSortFilters, kSortCodec};
    int step = 0;
    for (uint32_t order : orders) {
        ASSERT_TRUE(roster->SetSortOrder(order));
        EXPECT_EQ(view.rows, FullSort()) << std::hex << order;
        for (int round = 0; round < 12; ++round, ++step) {
            const int who = (step * 7) % 20;
            switch (step % 6) {
                case 0:
                    Announce(who, "Name" + std::to_string(step % 5), 1 + uint32_t(step));
                    break;
                case 1:
                    Announce(who, "n" + std::to_string(step), 1 + uint32_t(step),
                             step % 4 ? "V" + std::to_string(step % 3) : "");
                    break;
                case 2:
                    if (CClient* c = At(who))
                        c->SetClientInfo({0, kInfoAlways, 7, uint8_t(step % 2), 1, 0, 0});
                    break;
                case 3:
                    Close(who);
                    break;
                case 4:
                    context.filtered.insert("Name" + std::to_string(step % 5));
                    roster->ChatFilterChanged();
                    break;
                case 5:
                    clock.AdvanceMillis(7'000);
                    roster->ExpirePass();
                    break;
            }
            ASSERT_EQ(view.rows, FullSort()) << "step " << step << " order " << std::hex << order;
        }
    }
    EXPECT_EQ(view.resets, 7);  // the attachment and six order changes; every step row by row
    roster->SetView(nullptr);
    Announce(30, "after");
    EXPECT_EQ(roster->SortedClients(), FullSort());  // sorted on demand without a view
}

TEST_F(RosterIndexTest, LookupsFollowRenamesSourcesAndDepartures) {
    Announce(1, "alice");
    Announce(2, "bob");
    Announce(3, "Alice");  // the same name to the framework's comparison: the newest answers
    EXPECT_EQ(roster->FindByName("ALICE"), At(3));
    Announce(3, "carol", 2);
    EXPECT_EQ(roster->FindByName("alice"), At(1));
    EXPECT_EQ(roster->FindByName("Carol"), At(3));
    Close(1);
    EXPECT_EQ(roster->FindByName("alice"), nullptr);

    At(2)->SetSSRC(kRtpAudioPayloadType, 77);
    At(3)->SetSSRC(kRtpVideoPayloadTypeDynamic, 77);
    EXPECT_EQ(roster->FindClientBySSRC(kRtpAudioPayloadType, 77), At(2));
    EXPECT_EQ(roster->FindClientBySSRC(kRtpVideoPayloadType, 77), At(3));
    EXPECT_EQ(roster->FindClientBySSRC(8, 77), nullptr);
    At(2)->SetSSRC(kRtpAudioPayloadType, 78);
    EXPECT_EQ(roster->FindClientBySSRC(kRtpAudioPayloadType, 77), nullptr);
    EXPECT_EQ(roster->FindClientBySSRC(kRtpAudioPayloadType, 78), At(2));
    Close(2);
    EXPECT_EQ(roster->FindClientBySSRC(kRtpAudioPayloadType, 78), nullptr);

    // Viewer and listener counts follow entries and departures.
    constexpr uint8_t kNoAudio = kInfoAlways & ~kInfoAudio;
    At(3)->SetClientInfo({0, kInfoAlways, 7, 1, 1, 0, 0});
    Announce(4, "dave");
    At(4)->SetClientInfo({0, kNoAudio, 7, 1, 1, 0, 0});
    EXPECT_EQ(roster->CountViewers(), 2);
    EXPECT_EQ(roster->CountAudioListeners(), 1);
    At(3)->SetClientInfo({0, kNoAudio, 7, 1, 1, 0, 0});
    EXPECT_EQ(roster->CountAudioListeners(), 0);
    Close(4);
    EXPECT_EQ(roster->CountViewers(), 1);
}

TEST_F(RosterIndexTest, LimitDropsNewAddressesOnlyAndSaysSoOnce) {
    context.participantLimit = 3;
    roster = std::make_unique<CClientList>(context);
    roster->SetObserver(&observer);
    for (int i = 0; i < 5; ++i)
        Announce(i, "p" + std::to_string(i));
    EXPECT_EQ(roster->Count(), 3u);
    EXPECT_EQ(roster->GetDroppedRecords(), 2u);
    EXPECT_EQ(At(3), nullptr);

    // Those already there go on as before; the session thread's check agrees.
    Announce(0, "renamed", 2);
    EXPECT_EQ(At(0)->GetUserName(), "renamed");
    EXPECT_TRUE(roster->AdmitsSender(Addr(Dotted(1).c_str())));
    EXPECT_FALSE(roster->AdmitsSender(Addr(Dotted(4).c_str())));
    EXPECT_EQ(roster->GetDroppedRecords(), 3u);
    roster->DoSpendTime();

    // Room again after a departure; a second overflow is counted but not announced again.
    Close(1);
    EXPECT_TRUE(roster->AdmitsSender(Addr(Dotted(4).c_str())));
    Announce(4, "p4");
    Announce(5, "p5");
    EXPECT_EQ(roster->Count(), 3u);
    EXPECT_EQ(roster->GetDroppedRecords(), 4u);
    EXPECT_EQ(std::count(observer.events.begin(), observer.events.end(), "limit 3"), 1);
    EXPECT_EQ(observer.events[3], "limit 3");  // at the first refusal, after three arrivals
}

TEST_F(RosterIndexTest, RefusalOnTheSessionThreadIsAnnouncedOnTheNextPass) {
    context.participantLimit = 1;
    roster = std::make_unique<CClientList>(context);
    roster->SetObserver(&observer);
    Announce(0, "only");
    EXPECT_FALSE(roster->AdmitsSender(Addr(Dotted(1).c_str())));
    EXPECT_FALSE(roster->LimitReached());
    roster->DoSpendTime();
    EXPECT_TRUE(roster->LimitReached());
    EXPECT_THAT(observer.events, ElementsAre("arrived only", "limit 1"));
}

// The expiry pass runs every 3 seconds of the idle task, which runs on every loop pass: a
// participant silent for the whole time-to-live is gone at most 3 s later, not before.
// (Passes at 3, 6, ... 33 s after the roster began; its time runs out at 31 s.)
TEST_F(RosterIndexTest, IdleTaskExpiresWithinThreeSecondsOfTheTimeToLive) {
    context.ttlSeconds = 30;
    // Heard a second after the roster began, so its time runs out between two passes.
    Announce(2, "talker");
    roster->DoSpendTime();
    clock.AdvanceMillis(1'000);
    Announce(1, "quiet");
    int64_t goneAfterMs = -1;
    for (int64_t ms = 0; ms <= 60'000; ms += 250) {
        if (ms % 10'000 == 0)
            Announce(2, "talker");
        roster->DoSpendTime();
        if (!At(1)) {
            goneAfterMs = ms;
            break;
        }
        clock.AdvanceMillis(250);
    }
    EXPECT_GE(goneAfterMs, 30'000);
    EXPECT_LE(goneAfterMs, 33'000);
    EXPECT_NE(At(2), nullptr);
}

TEST_F(RosterIndexTest, LargeExpiryIsSpreadOverPassesOldestFirst) {
    const int count = int(CClientList::kExpiryBatch) * 2 + 10;
    for (int i = 0; i < count; ++i)
        Announce(i, "p" + std::to_string(i));
    clock.AdvanceMillis(1'000);
    Announce(count, "late");  // heard a second later than all the others
    clock.AdvanceMillis(29'500);
    roster->ExpirePass();
    EXPECT_EQ(roster->Count(), size_t(count + 1) - CClientList::kExpiryBatch);
    roster->DoSpendTime();  // the next pass goes on at once
    roster->DoSpendTime();
    EXPECT_EQ(roster->Count(), 1u);
    EXPECT_NE(At(count), nullptr);
}

}  // namespace
