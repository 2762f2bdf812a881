/*
 * Encodes and decodes the rate-control query and reply, whose fields sit at fixed offsets after
 * the shared header. It also holds the arithmetic that turns their counters into loss and a new
 * send rate. The fields start at offset 26, right after what EncodeHeader writes, so 36 and 48 are
 * each last field's offset plus 4.
 */
#include "session/RateControl.h"

#include <algorithm>

#include "session/WireBytes.h"

void EncodeRateQuery(const ratecontrolquery_t& query, uint8_t* out) {
    EncodeHeader(query.header, out);
    wire::PutU16(out + 26, query.send_cap);
    wire::PutU32(out + 28, query.total_bytes);
    wire::PutU32(out + 32, query.time_sent);
}

void EncodeRateReply(const ratecontrolreply_t& reply, uint8_t* out) {
    EncodeHeader(reply.header, out);
    wire::PutU16(out + 26, reply.recv_cap);
    wire::PutU32(out + 28, reply.seq_num);
    wire::PutU32(out + 32, reply.total_sent);
    wire::PutU32(out + 36, reply.total_recv);
    wire::PutU32(out + 40, reply.time_sent);
    wire::PutU32(out + 44, reply.time_recv);
}

std::optional<ratecontrolquery_t> DecodeRateQuery(std::span<const uint8_t> datagram) {
    auto header = DecodeHeader(datagram);
    // Both checks are needed: the received size guards the reads, and the header's length refuses
    // a sender that claims a shorter record.
    if (!header || datagram.size() < kRateQuerySize || header->length < kRateQuerySize)
        return std::nullopt;
    const uint8_t* p = datagram.data();
    ratecontrolquery_t query;
    query.header = *header;
    query.send_cap = wire::GetU16(p + 26);
    query.total_bytes = wire::GetU32(p + 28);
    query.time_sent = wire::GetU32(p + 32);
    return query;
}

std::optional<ratecontrolreply_t> DecodeRateReply(std::span<const uint8_t> datagram) {
    auto header = DecodeHeader(datagram);
    if (!header || datagram.size() < kRateReplySize || header->length < kRateReplySize)
        return std::nullopt;
    const uint8_t* p = datagram.data();
    ratecontrolreply_t reply;
    reply.header = *header;
    reply.recv_cap = wire::GetU16(p + 26);
    reply.seq_num = wire::GetU32(p + 28);
    reply.total_sent = wire::GetU32(p + 32);
    reply.total_recv = wire::GetU32(p + 36);
    reply.time_sent = wire::GetU32(p + 40);
    reply.time_recv = wire::GetU32(p + 44);
    return reply;
}

double SmoothingWeight(double dtMs) {
    // For example, 2000 ms gives (10 - 2) / 10 = 0.8, and 10 s or more gives 0.
    return std::clamp((10.0 - dtMs / 1000.0) / 10.0, 0.0, 1.0);
}

double ReceiveLossPercent(int64_t sent, int64_t received) {
    if (received == 0)
        return 100.0;
    // For example, 110 sent and 100 received gives 10. A received count above the sent count would
    // come out negative and is clamped to 0.
    return std::clamp(double(sent - received) * 100.0 / double(received), 0.0, 100.0);
}

double AdaptSendRate(double current, double maxSend, double lossFraction, double reflectorCap,
                     double minSend) {
    const double f = std::clamp(lossFraction, 0.0, 1.0);
    // For example, with current 1000 and max 2000: a loss of 0.2 gives 1000 * 0.9 = 900, which is
    // raised to the floor of 1000. A loss of 0.05 gives 1000 + 0.2 * 1000 = 1200.
    const double v = f > 0.1 ? current * (1.0 - 0.5 * f) : current + 0.2 * (maxSend - current);
    double rate = std::min(maxSend, std::max(0.5 * maxSend, v));
    rate = std::min(rate, reflectorCap);
    return std::max(rate, minSend);
}

uint16_t MeasuredRateKbps(uint32_t bytesNow, uint32_t bytesBefore, uint32_t msNow,
                          uint32_t msBefore) {
    // Unsigned subtraction keeps both differences right when the millisecond or byte counters
    // wrap.
    const uint32_t elapsed = msNow - msBefore;
    if (elapsed == 0)
        return 0;
    // For example, 25000 bytes over 1000 ms is 25000 * 8 / 1000 = 200 kbps.
    return uint16_t((bytesNow - bytesBefore) * 8u / elapsed);
}
