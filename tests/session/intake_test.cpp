/*
 * Exercises CDatagramIntake, which judges each received record as it arrives and later drains the
 * ones it queued. Accept drops records from anyone but the reflector and everything after Halt; it
 * counts the rest as received, drops those whose header length exceeds the received size, credits
 * the sender of protocol records, hands rate queries and replies straight to their handlers,
 * passes RTP records to the rtp handler and puts the others into a CInputBacklog. Drain then takes
 * queued records, sending protocol ones to a CKorvanaDispatcher and RTP ones to a callback, within
 * a tick budget read from the installed clock. The fixture logs every handler call in vectors that
 * the tests compare.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/CClock.h"
#include "session/CDatagramIntake.h"
#include "session/CInputBacklog.h"
#include "session/WireBytes.h"

namespace {

const uint32_t kReflector = inet_addr("10.0.0.1");

// Builds a record of `size` received bytes whose header claims `length`; below kKorvanaHeaderSize
// no header is encoded, so such a record is too short to carry one.
transport_t Record(uint8_t kind, size_t size, uint16_t length, uint16_t dataType,
                   uint32_t srcAddress = inet_addr("10.0.0.7")) {
    transport_t record;
    record.kind = kind;
    record.length = int32_t(size);
    korvana_hdr_t header;
    header.src_address = srcAddress;
    header.data_type = dataType;
    header.length = length;
    if (size >= kKorvanaHeaderSize)
        EncodeHeader(header, record.data);
    return record;
}

class NoMismatch : public IAddressMismatchHost {
public:
    bool GetFixAddressMismatch() const override { return false; }
    uint32_t GetPublicAddress() const override { return 0; }
    uint32_t GetRefAddress() const override { return 0; }
    void StopIdleTask() override {}
    int AskAddressMismatch(uint32_t, uint32_t) override { return 901; }
    void AcceptReportedAddress(uint32_t) override {}
};

class IntakeTest : public ::testing::Test {
protected:
    IntakeTest() : intake(queue, Handlers()), rule(host), dispatcher(rule) {
        intake.SetReflectorAddress(kReflector);
        // Each handler logs the type and the byte count it was given and, once a fake clock is
        // set, advances it 2 ticks, the cost DrainSpendsAtMostSixTicks counts on.
        for (uint16_t type : {3, 101, 200, 999}) {
            dispatcher.SetHandler(
                type, [this](const korvana_hdr_t& header, std::span<const uint8_t> bytes) {
                    dispatched.push_back({DataTypeOf(header), bytes.size()});
                    if (clock)
                        clock->AdvanceTicks(2);
                });
        }
    }
    // Unsets the clock so nothing reads a test's local fake clock after it is destroyed.
    ~IntakeTest() override { SetClock(nullptr); }

    intake_handlers_t Handlers() {
        intake_handlers_t handlers;
        handlers.creditSender = [this](uint32_t address, uint16_t length) {
            credited.push_back({address, length});
        };
        handlers.rateQuery = [this](std::span<const uint8_t> bytes) {
            queries.push_back(bytes.size());
        };
        handlers.rateReply = [this](std::span<const uint8_t> bytes) {
            replies.push_back(bytes.size());
        };
        // RTP records reach the queue through this handler, which adds them stamped with the
        // current time.
        handlers.rtp = [this](const transport_t& record) {
            ++rtpSeen;
            queue.Add(record, NowMillis());
            return true;
        };
        return handlers;
    }

    int Drain() {
        return intake.Drain(dispatcher,
                            [this](const uint8_t*, int size) { rtpDispatched.push_back(size); });
    }

    // Declared before intake because members are built in declaration order and intake is given
    // this queue in its constructor.
    CInputBacklog queue;
    CDatagramIntake intake;
    NoMismatch host;
    CAddressMismatch rule;
    CKorvanaDispatcher dispatcher;
    CFakeClock* clock = nullptr;
    std::vector<std::pair<uint16_t, size_t>> dispatched;
    std::vector<std::pair<uint32_t, uint16_t>> credited;
    std::vector<size_t> queries, replies;
    std::vector<int> rtpDispatched;
    int rtpSeen = 0;
};

TEST_F(IntakeTest, AcceptedDatagramsAreCountedCreditedQueuedAndDispatched) {
    EXPECT_FALSE(intake.IsConnected());
    EXPECT_EQ(intake.Accept(Record(1, 40, 30, 101), inet_addr("10.0.0.9")),
              EAcceptance::kDropForeignSource);
    // Length 41 in a 40-byte record is truncated: unlike the foreign record it still counts as
    // received, but it is neither credited nor queued.
    EXPECT_EQ(intake.Accept(Record(1, 40, 41, 101), kReflector), EAcceptance::kDropTruncated);
    EXPECT_FALSE(intake.IsConnected());
    EXPECT_EQ(intake.GetReceivedPackets(), 1u);  // the truncated one counts as received
    EXPECT_EQ(intake.GetReceivedBytes(), 40u + 28);

    // The first record that gets through makes the intake connected; the rejected ones above did
    // not.
    EXPECT_EQ(intake.Accept(Record(1, 40, 30, 101), kReflector), EAcceptance::kQueue);
    EXPECT_TRUE(intake.IsConnected());
    EXPECT_EQ(intake.Accept(Record(1, 36, 36, 110), kReflector), EAcceptance::kRateQuery);
    EXPECT_EQ(intake.Accept(Record(1, 48, 48, 111), kReflector), EAcceptance::kRateReply);
    EXPECT_EQ(intake.Accept(Record(1, 26, 26, 999), kReflector), EAcceptance::kQueue);
    EXPECT_EQ(intake.Accept(Record(2, 12, 0, 0), kReflector), EAcceptance::kRtp);
    EXPECT_EQ(queries, std::vector<size_t>{36});
    EXPECT_EQ(replies, std::vector<size_t>{48});
    // Credited: 101, 110, 111 and 999, rate control included; the RTP record is not credited.
    EXPECT_EQ(credited.size(), 4u);
    EXPECT_EQ(credited[0].second, 30);  // `length`, not the received size
    EXPECT_EQ(queue.Length(), 3u);      // rate control never waits in the queue

    // Three taken: two go to the dispatcher with their full received size, the RTP one to the
    // callback.
    EXPECT_EQ(Drain(), 3);
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[0], (std::pair<uint16_t, size_t>{101, 40}));  // every received byte
    EXPECT_EQ(dispatched[1], (std::pair<uint16_t, size_t>{999, 26}));
    EXPECT_EQ(rtpDispatched, std::vector<int>{12});
}

TEST_F(IntakeTest, HaltedSessionTakesNothingAndStopsDraining) {
    intake.Accept(Record(1, 30, 30, 3), kReflector);
    intake.Accept(Record(1, 30, 30, 3), kReflector);
    intake.Halt();
    EXPECT_EQ(intake.Accept(Record(1, 30, 30, 3), kReflector), EAcceptance::kDropHalted);
    // One record is reported taken after Halt, yet no handler runs.
    EXPECT_EQ(Drain(), 1);
    EXPECT_TRUE(dispatched.empty());
}

TEST_F(IntakeTest, DrainSpendsAtMostSixTicks) {
    CFakeClock fake;
    SetClock(&fake);
    clock = &fake;
    for (int i = 0; i < 10; ++i)
        intake.Accept(Record(1, 30, 30, 200), kReflector);
    EXPECT_EQ(Drain(), 4);  // each dispatch takes 2 ticks: 0, 2, 4, 6 ticks in, then stop
    EXPECT_EQ(queue.Length(), 6u);
    EXPECT_EQ(Drain(), 4);
    // The last drain stops because the queue is empty, not because of the budget: 10 = 4 + 4 + 2.
    EXPECT_EQ(Drain(), 2);
}

// A full roster: announcements from new addresses are dropped before they are queued, while
// known participants, close records and other datagrams pass as before.
TEST(IntakeLimitTest, AnnouncementsFromNewSendersAreDroppedBeforeTheQueue) {
    const uint32_t known = inet_addr("10.0.0.7");
    const uint32_t stranger = inet_addr("10.0.0.8");
    CInputBacklog queue;
    std::vector<uint32_t> asked;
    std::vector<uint32_t> credited;
    intake_handlers_t handlers;
    handlers.creditSender = [&](uint32_t address, uint16_t) { credited.push_back(address); };
    // Asked only for non-close announcements long enough to hold a header; it admits the known
    // address alone.
    handlers.admitSender = [&](uint32_t address) {
        asked.push_back(address);
        return address == known;
    };
    CDatagramIntake intake(queue, handlers);
    intake.SetReflectorAddress(kReflector);

    // Rewrites the encoded message field, so a record can become a close record after Record built
    // it.
    auto withMessage = [](transport_t record, uint16_t message) {
        wire::PutU16(record.data + kHdrMessage, message);
        return record;
    };
    struct Case {
        const char* what;
        transport_t record;
        EAcceptance verdict;
        bool asks;
    };
    const Case cases[] = {
        {"announcement, known", Record(1, 80, 80, kDataTypeOpenContinue, known),
         EAcceptance::kQueue, true},
        {"announcement, new", Record(1, 80, 80, kDataTypeOpenContinue, stranger),
         EAcceptance::kDropNewSender, true},
        {"close, new",
         withMessage(Record(1, 80, 80, kDataTypeOpenContinue, stranger), kMessageClose),
         EAcceptance::kQueue, false},
        {"chat, new", Record(1, 40, 40, kDataTypeChat, stranger), EAcceptance::kQueue, false},
        {"announcement, new, truncated", Record(1, 20, 20, kDataTypeOpenContinue, stranger),
         EAcceptance::kDropTruncated, false},
    };
    int queued = 0;
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_EQ(intake.Accept(c.record, kReflector), c.verdict) << c.what;
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u) << c.what;
        queued += c.verdict == EAcceptance::kQueue;
    }
    EXPECT_EQ(queue.Length(), size_t(queued));
    // The dropped record is not credited to anyone, but it was received from the reflector.
    EXPECT_EQ(credited, (std::vector<uint32_t>{known, stranger, stranger}));
    // All five came from the reflector, so each counts as received, dropped or not.
    EXPECT_EQ(intake.GetReceivedPackets(), 5u);
    EXPECT_TRUE(intake.IsConnected());
}

}  // namespace
