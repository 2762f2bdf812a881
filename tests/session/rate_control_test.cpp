/*
 * Tests sender-side rate control: the wire bytes of queries and replies, the minimum sizes the
 * decoders require, the pure formulas for adapting the send rate, weighting old loss and computing
 * receive loss, and how CRateControl combines them as queries are made and answered. The sequences
 * depend on call order: MakeQuery records the latest query, a reply built from an older query is
 * ignored, and a new rate is chosen at most once per second.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

#include "session/CRateControl.h"
#include "session/NetStats.h"
#include "session/RateControl.h"

namespace {

// Shared source header; its sequence of 42 does not reach the encoded query or reply, which carry
// 0 there.
const header_source_t kSource{7649, inet_addr("192.168.1.20"), 42};

TEST(RateControl, QueryBytes) {
    CRateControl control(0);
    control.SetRates(1, 300.9, 1, 400);
    // The total-bytes field is the 1000 bytes sent plus 64, so 1064 (0x428); the send cap of 300
    // is the maximum of 300.9 cut to an integer.
    const ratecontrolquery_t query = control.MakeQuery(kSource, 7648, 1000, 5000);
    uint8_t bytes[36];
    EncodeRateQuery(query, bytes);
    const std::vector<uint8_t> expected = {
        0x00, 0x02, 0x1D, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
        0x1D, 0xE1, 0xC0, 0xA8, 0x01, 0x14, 0x00, 0x00, 0x00, 0x00,  // seq_num 0
        0x00, 0x00, 0x00, 0x6E, 0x00, 0x24,                          // type 110, length 36
        0x01, 0x2C,                                                  // send cap 300
        0x00, 0x00, 0x04, 0x28,                                      // sent bytes + 64
        0x00, 0x00, 0x13, 0x88};                                     // uptime 5000
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 36), expected);
    auto decoded = DecodeRateQuery(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->total_bytes, 1064u);
}

TEST(RateControl, ReplyBytesEchoTheQuery) {
    CRateControl control(0);
    control.SetRates(1, 300, 1, 400);
    ratecontrolquery_t query;
    query.header.seq_num = 0x11223344;
    query.total_bytes = 0x10000;
    query.time_sent = 0xA0000;
    const ratecontrolreply_t reply =
        control.HandleRateControlQuery(query, kSource, 7648, 0x8000, 6000);
    uint8_t bytes[48];
    EncodeRateReply(reply, bytes);
    const std::vector<uint8_t> expected = {
        0x00, 0x02, 0x1D, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
        0x1D, 0xE1, 0xC0, 0xA8, 0x01, 0x14, 0x00, 0x00, 0x00, 0x00,  // seq_num 0
        0x00, 0x00, 0x00, 0x6F, 0x00, 0x30,                          // type 111, length 48
        0x01, 0x90,                                                  // receive cap 400
        0x11, 0x22, 0x33, 0x44,                                      // the query's sequence
        0x00, 0x01, 0x00, 0x00,                                      // its total bytes
        0x00, 0x00, 0x80, 0x00,                                      // what we received
        0x00, 0x0A, 0x00, 0x00,                                      // its time
        0x00, 0x00, 0x17, 0x70};                                     // our uptime
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 48), expected);
    auto decoded = DecodeRateReply(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->seq_num, 0x11223344u);
    // time_recv decodes to the uptime passed to HandleRateControlQuery, not to the query's own
    // time.
    EXPECT_EQ(decoded->time_recv, 6000u);
}

TEST(RateControl, DecodersCheckTheirMinimum) {
    std::vector<uint8_t> bytes(48, 0);
    korvana_hdr_t header;
    header.length = 35;
    EncodeHeader(header, bytes.data());
    // A query needs 36 bytes both received and declared in the header length; a reply needs 48 of
    // each, so a header declaring 36 is refused even when 48 bytes are present.
    EXPECT_FALSE(DecodeRateQuery(bytes));  // `length` too short
    EXPECT_FALSE(DecodeRateQuery(std::span(bytes).first(35)));
    header.length = 36;
    EncodeHeader(header, bytes.data());
    EXPECT_TRUE(DecodeRateQuery(std::span(bytes).first(36)));
    EXPECT_FALSE(DecodeRateReply(std::span(bytes).first(47)));
    EXPECT_FALSE(DecodeRateReply(bytes));  // 48 received, `length` 36
    header.length = 48;
    EncodeHeader(header, bytes.data());
    EXPECT_TRUE(DecodeRateReply(bytes));
}

TEST(RateControl, AdaptationTable) {
    struct Case {
        const char* name;
        double current, max, f, cap, min, expected;
    };
    // The cases fit these rules. Loss above 10 % gives current × (1 − f/2): 300 at 20 % becomes
    // 270, and at total loss 150. Loss of 10 % or less climbs a fifth of the gap: 200 + (300 −
    // 200) / 5 = 220. The cap then bounds the result, and the minimum is the floor.
    const Case cases[] = {
        {"loss 20 %", 300, 300, 0.2, 1000, 1, 270},
        {"loss 80 %", 300, 300, 0.8, 1000, 1, 180},
        {"total loss stops at half the maximum", 300, 300, 1.0, 1000, 1, 150},
        {"loss of exactly 10 % climbs", 200, 300, 0.1, 1000, 1, 220},
        {"low loss climbs a fifth of the way", 150, 300, 0.05, 1000, 1, 180},
        {"the reflector's cap", 300, 300, 0.0, 128, 1, 128},
        {"cap of 0 gives the minimum", 300, 300, 0.0, 0, 16, 16},
        {"minimum above half the maximum", 300, 300, 1.0, 1000, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(AdaptSendRate(c.current, c.max, c.f, c.cap, c.min), c.expected);
    }
}

TEST(RateControl, SmoothingWeightStaysWithinZeroAndOne) {
    // The weight falls linearly from 1 at 0 ms to 0 at 10000 ms and is clamped outside that range,
    // so 3000 ms gives 0.7.
    EXPECT_DOUBLE_EQ(SmoothingWeight(3000), 0.7);
    EXPECT_DOUBLE_EQ(SmoothingWeight(0), 1.0);
    EXPECT_DOUBLE_EQ(SmoothingWeight(10000), 0.0);
    EXPECT_DOUBLE_EQ(SmoothingWeight(60000), 0.0);
    EXPECT_DOUBLE_EQ(SmoothingWeight(-5000), 1.0);
}

TEST(RateControl, ReceiveLossOfAQueryInterval) {
    // Loss is (sent − received) / received × 100, clamped to 0..100: 110 sent and 100 received
    // gives 10, and nothing received gives 100.
    EXPECT_DOUBLE_EQ(ReceiveLossPercent(500, 0), 100);
    EXPECT_DOUBLE_EQ(ReceiveLossPercent(0, 0), 100);
    EXPECT_DOUBLE_EQ(ReceiveLossPercent(110, 100), 10);
    EXPECT_DOUBLE_EQ(ReceiveLossPercent(90, 100), 0);
    EXPECT_DOUBLE_EQ(ReceiveLossPercent(1000, 100), 100);
}

TEST(RateControl, AnsweredQueriesSmoothTheReceiveLoss) {
    CRateControl control(0);
    control.SetRates(1, 300, 1, 400);
    ratecontrolquery_t query;
    query.total_bytes = 1000;
    control.HandleRateControlQuery(query, kSource, 7648, 1000, 3000);
    EXPECT_DOUBLE_EQ(control.GetReceiveLoss(), 0);
    // Nothing received since: 100 % for the interval, weighted 0.3 after 7 s.
    query.total_bytes = 2000;
    control.HandleRateControlQuery(query, kSource, 7648, 1000, 10000);
    // The 0.3 applies to the previous value: 0.3 × 0 + 0.7 × 100 = 70.
    EXPECT_NEAR(control.GetReceiveLoss(), 70, 1e-9);
    // A long silence forgets the history instead of weighting it negatively.
    query.total_bytes = 3000;
    control.HandleRateControlQuery(query, kSource, 7648, 1800, 40000);
    // 1000 bytes were sent and 800 received in the interval, so (1000 − 800) / 800 = 25 %; a
    // weight of 0 keeps none of the earlier 70.
    EXPECT_DOUBLE_EQ(control.GetReceiveLoss(), 25);
}

// A reply from the reflector to our latest query.
ratecontrolreply_t Reply(const ratecontrolquery_t& query, uint32_t received, uint16_t cap) {
    // Copies the query's total bytes and time but not its sequence, so here a reply is tied to its
    // query only through those two fields.
    ratecontrolreply_t reply;
    reply.recv_cap = cap;
    reply.total_sent = query.total_bytes;
    reply.total_recv = received;
    reply.time_sent = query.time_sent;
    return reply;
}

TEST(RateControl, RepliesAdaptTheSendRate) {
    CRateControl control(0);
    control.SetRates(1, 300, 1, 400);
    auto query = control.MakeQuery(kSource, 7648, 9936, 3000);  // 10000 bytes counted
    // RTT is 3100 − 3000 = 100 ms; 8000 of 10000 bytes arrived, which is 20 % loss, so 300 becomes
    // 270.
    EXPECT_TRUE(control.DoRateReplyPacket(Reply(query, 8000, 1000), 3100));
    EXPECT_EQ(control.GetRTTmsecs(), 100);
    EXPECT_DOUBLE_EQ(control.GetCurrentSend(), 270);  // 20 % lost
    // The smoothed send loss takes 0.31 of the new 20 % and 0.69 of the earlier 0.
    EXPECT_NEAR(control.GetSendLoss(), 0.31 * 20, 1e-9);

    // A stale reply (not for the latest query) changes nothing.
    auto stale = Reply(query, 19000, 1000);
    query = control.MakeQuery(kSource, 7648, 19936, 3500);
    EXPECT_FALSE(control.DoRateReplyPacket(stale, 3600));
    EXPECT_DOUBLE_EQ(control.GetCurrentSend(), 270);

    // Less than a second after the previous evaluation: baselines and RTT, no new rate.
    EXPECT_FALSE(control.DoRateReplyPacket(Reply(query, 18000, 1000), 3900));
    // RTT is 3900 − 3500 = 400 ms, but only 800 ms have passed since the evaluation at 3100.
    EXPECT_EQ(control.GetRTTmsecs(), 400);
    EXPECT_DOUBLE_EQ(control.GetCurrentSend(), 270);

    // Lossless: a fifth of the way back up, bounded by the reflector's cap.
    query = control.MakeQuery(kSource, 7648, 29936, 9000);
    EXPECT_TRUE(control.DoRateReplyPacket(Reply(query, 28000, 1000), 9050));
    // 270 + (300 − 270) / 5 = 276; in the next reply the cap of 128 bounds the rate and is stored
    // as the reflector cap.
    EXPECT_DOUBLE_EQ(control.GetCurrentSend(), 276);
    query = control.MakeQuery(kSource, 7648, 39936, 12000);
    EXPECT_TRUE(control.DoRateReplyPacket(Reply(query, 38000, 128), 12050));
    EXPECT_DOUBLE_EQ(control.GetCurrentSend(), 128);
    EXPECT_EQ(control.GetReflectorCap(), 128);

    // More received than sent is useless for adaptation.
    query = control.MakeQuery(kSource, 7648, 40936, 15000);
    // 50000 bytes received against 41000 sent returns false and leaves the rate unchanged.
    EXPECT_FALSE(control.DoRateReplyPacket(Reply(query, 50000, 1000), 15050));
    EXPECT_DOUBLE_EQ(control.GetCurrentSend(), 128);

    control.SetRates(1.9, 500.7, 2, 400.2);
    // SetRates sets the current send rate to the new maximum of 500.7, while GetSendMax and
    // RateReport report the rates cut to integers.
    EXPECT_DOUBLE_EQ(control.GetCurrentSend(), 500.7);
    EXPECT_EQ(control.GetSendMax(), 500);
    EXPECT_EQ(control.RateReport(33, 44), (ratereportdata_t{1, 500, 33, 2, 400, 44}));
}

TEST(RateControl, MeasuredRates) {
    // 3000 bytes over 3000 ms is 24000 bits / 3000 ms = 8 kbps; an interval of 0 gives 0; a result
    // too large for 16 bits wraps the way a uint16_t cast does.
    EXPECT_EQ(MeasuredRateKbps(5000, 2000, 3000, 0), 8);
    EXPECT_EQ(MeasuredRateKbps(5000, 2000, 1000, 1000), 0);
    EXPECT_EQ(MeasuredRateKbps(10'000'000, 0, 1001, 1000), uint16_t(80'000'000u));

    netstat_t before, after;
    after.recvBytes = 3000;
    after.sentBytes = 1500;
    after.recvPackets = 30;
    after.sentPackets = 15;
    // Over 1500 ms, 3000 bytes is 16 kbps and 30 packets is 20 per second; a zero interval gives 0
    // rather than dividing by zero.
    const traffic_rates_t rates = ComputeTrafficRates(before, after, 1500);
    EXPECT_EQ(rates.recvKbps, 16u);
    EXPECT_EQ(rates.sentKbps, 8u);
    EXPECT_EQ(rates.recvPacketsPerSecond, 20u);
    EXPECT_EQ(rates.sentPacketsPerSecond, 10u);
    EXPECT_EQ(ComputeTrafficRates(before, after, 0).recvKbps, 0u);
}

}  // namespace
