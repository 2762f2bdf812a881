#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "session/KorvanaHeader.h"

// Rate-control datagrams: a query says how many bytes its sender has sent, the reply says how
// many of them arrived. Byte counts count every datagram as its size + 28.

constexpr size_t kRateQuerySize = 36;
constexpr size_t kRateReplySize = 48;

struct ratecontrolquery_t {
    korvana_hdr_t header;
    uint16_t send_cap = 0;     // kilobits per second
    uint32_t total_bytes = 0;  // sent bytes + 64
    uint32_t time_sent = 0;    // sender's uptime, ms
};

struct ratecontrolreply_t {
    korvana_hdr_t header;
    uint16_t recv_cap = 0;    // kilobits per second
    uint32_t seq_num = 0;     // the query's header sequence, echoed
    uint32_t total_sent = 0;  // the query's total_bytes, echoed
    uint32_t total_recv = 0;  // bytes the answering side received from us
    uint32_t time_sent = 0;   // the query's time_sent, echoed
    uint32_t time_recv = 0;   // answering side's uptime, ms
};

void EncodeRateQuery(const ratecontrolquery_t& query, uint8_t* out);  // 36 bytes
void EncodeRateReply(const ratecontrolreply_t& reply, uint8_t* out);  // 48 bytes
// Nothing unless both the received bytes and the datagram's `length` hold the whole record.
std::optional<ratecontrolquery_t> DecodeRateQuery(std::span<const uint8_t> datagram);
std::optional<ratecontrolreply_t> DecodeRateReply(std::span<const uint8_t> datagram);

// Weight of the old smoothed loss after `dtMs`: (10 - dt/1000) / 10, kept within 0..1 so a
// long pause forgets the history instead of giving it a negative weight.
double SmoothingWeight(double dtMs);

// Loss in percent seen by the receiving side of an interval: 100 when nothing arrived.
double ReceiveLossPercent(int64_t sent, int64_t received);

// The new send rate after a measured loss fraction `f`: above 10 % cut by half the loss,
// else climb a fifth of the way back to the maximum; never below half the maximum, never
// above the maximum nor the reflector's cap, never below the configured minimum.
double AdaptSendRate(double current, double maxSend, double lossFraction, double reflectorCap,
                     double minSend);

// Bytes (counted with 28 per datagram) per millisecond times 8: kilobits per second, cut to
// 16 bits; 0 when no millisecond has passed.
uint16_t MeasuredRateKbps(uint32_t bytesNow, uint32_t bytesBefore, uint32_t msNow,
                          uint32_t msBefore);
