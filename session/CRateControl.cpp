/*
 * Implements both sides of the rate exchange. MakeQuery stamps our sent-byte count and remembers
 * the query. HandleRateControlQuery answers the reflector's query and folds the loss since the
 * previous answer into the receive loss. DoRateReplyPacket accepts only a reply echoing the latest
 * query, then measures loss since its last evaluation and adapts the send rate. Byte and time
 * counters are 32-bit, and differences are taken modulo 2^32.
 */
#include "session/CRateControl.h"

#include <algorithm>

CRateControl::CRateControl(uint32_t nowMs) : fPrevEvaluation(nowMs) {
    // The first received query measures its interval from construction.
    fLastReply.time_recv = nowMs;
}

void CRateControl::SetRates(double minSend, double maxSend, double minRecv, double maxRecv) {
    fMinSend = minSend;
    fMaxSend = maxSend;
    fMinRecv = minRecv;
    fMaxRecv = maxRecv;
    // Every change of limits restarts the send rate at the maximum.
    fCurrentSend = maxSend;
}

ratereportdata_t CRateControl::RateReport(uint16_t measuredSend, uint16_t measuredRecv) const {
    ratereportdata_t report;
    report.min_send = uint16_t(GetMinSend());
    report.max_send = uint16_t(GetMaxSend());
    report.measured_send = measuredSend;
    report.min_recv = uint16_t(GetMinRecv());
    report.max_recv = uint16_t(GetMaxRecv());
    report.measured_recv = measuredRecv;
    return report;
}

ratecontrolquery_t CRateControl::MakeQuery(const header_source_t& source, uint16_t reflectorPort,
                                           uint32_t sentBytes, uint32_t nowMs) {
    ratecontrolquery_t query;
    BuildHeader(&query.header, source, reflectorPort, 0, kDataTypeRateQuery);
    query.header.seq_num = 0;
    query.header.length = uint16_t(kRateQuerySize);
    query.send_cap = uint16_t(GetMaxSend());
    query.total_bytes = sentBytes + 64;
    query.time_sent = nowMs;
    fLastQuery = query;
    fHaveQuery = true;
    return query;
}

ratecontrolreply_t CRateControl::HandleRateControlQuery(const ratecontrolquery_t& query,
                                                        const header_source_t& source,
                                                        uint16_t reflectorPort,
                                                        uint32_t receivedBytes, uint32_t nowMs) {
    ratecontrolreply_t reply;
    BuildHeader(&reply.header, source, reflectorPort, 0, kDataTypeRateReply);
    reply.header.seq_num = 0;
    reply.header.length = uint16_t(kRateReplySize);
    reply.recv_cap = uint16_t(GetMaxRecv());
    reply.seq_num = query.header.seq_num;
    reply.total_sent = query.total_bytes;
    reply.total_recv = receivedBytes;
    reply.time_sent = query.time_sent;
    reply.time_recv = nowMs;

    // Counters are 32-bit and may wrap: differences are taken in 32 bits, then signed.
    const int64_t sent = int32_t(reply.total_sent - fLastReply.total_sent);
    const int64_t received = int32_t(reply.total_recv - fLastReply.total_recv);
    const double dt = double(int32_t(reply.time_recv - fLastReply.time_recv));
    const double w = SmoothingWeight(dt);
    const double loss = ReceiveLossPercent(sent, received);
    // Clamped only below, at zero.
    fReceiveLoss = std::max(0.0, w * fReceiveLoss.load() + (1.0 - w) * loss);
    fLastReply = reply;
    return reply;
}

bool CRateControl::DoRateReplyPacket(const ratecontrolreply_t& reply, uint32_t nowMs) {
    // Only the answer to the latest query counts.
    if (!fHaveQuery || reply.total_sent != fLastQuery.total_bytes)
        return false;
    fReflectorCap = reply.recv_cap;
    const int64_t sent = int32_t(reply.total_sent - fPrevTotalSent);
    const int64_t received = int32_t(reply.total_recv - fPrevTotalRecv);
    const int64_t dt = int32_t(nowMs - fPrevEvaluation);
    fPrevTotalSent = reply.total_sent;
    fPrevTotalRecv = reply.total_recv;
    fPrevEvaluation = nowMs;
    // The round trip is updated even when the evaluation below is skipped.
    fRoundTrip = int(int32_t(nowMs - reply.time_sent));

    // The baselines already moved to this reply, so an interval rejected here, such as one of 1000
    // ms or less, is not added to the next one.
    if (dt <= 1000 || sent <= 0 || received < 0 || sent < received)
        return false;
    // Sent 10000 and received 9000 give 0.1, which counts as 10 percent loss.
    const double f = std::clamp(double(sent - received) / double(sent), 0.0, 1.0);
    const double w = SmoothingWeight(double(dt));
    fSendLoss = std::clamp(w * fSendLoss.load() + (1.0 - w) * 100.0 * f, 0.0, 100.0);
    fCurrentSend =
        AdaptSendRate(GetCurrentSend(), GetMaxSend(), f, double(fReflectorCap), GetMinSend());
    return true;
}
