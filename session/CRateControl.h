#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "session/KorvanaHeader.h"
#include "session/OpenContinue.h"
#include "session/RateControl.h"

// The session's rate settings and the state of its query/reply exchange with the reflector.
// Queries, replies and their evaluation run on the session thread; `SetRates` may come from
// the main thread, so the settings are atomics.
class CRateControl {
public:
    explicit CRateControl(uint32_t nowMs);

    // Stores the limits (kilobits per second) and sets the current send rate to the maximum.
    void SetRates(double minSend, double maxSend, double minRecv, double maxRecv);

    // Our query: `sentBytes` is the session's sent-byte count, kept as the last query.
    ratecontrolquery_t MakeQuery(const header_source_t& source, uint16_t reflectorPort,
                                 uint32_t sentBytes, uint32_t nowMs);
    // The reply to a received query; updates the smoothed receive loss.
    ratecontrolreply_t HandleRateControlQuery(const ratecontrolquery_t& query,
                                              const header_source_t& source, uint16_t reflectorPort,
                                              uint32_t receivedBytes, uint32_t nowMs);
    // Evaluates a reply to our latest query. True when the current send rate was set anew
    // (the caller gives it to the protocol socket as its pacing limit).
    bool DoRateReplyPacket(const ratecontrolreply_t& reply, uint32_t nowMs);

    // The rate block of our open/continue record: the limits truncated, and the measured
    // rates (see MeasuredRateKbps).
    ratereportdata_t RateReport(uint16_t measuredSend, uint16_t measuredRecv) const;

    double GetMinSend() const { return fMinSend.load(std::memory_order_relaxed); }
    double GetMaxSend() const { return fMaxSend.load(std::memory_order_relaxed); }
    double GetMinRecv() const { return fMinRecv.load(std::memory_order_relaxed); }
    double GetMaxRecv() const { return fMaxRecv.load(std::memory_order_relaxed); }
    double GetCurrentSend() const { return fCurrentSend.load(std::memory_order_relaxed); }
    int GetSendMax() const { return int(GetMaxSend()); }
    int GetRTTmsecs() const { return fRoundTrip.load(std::memory_order_relaxed); }
    int GetReflectorCap() const { return fReflectorCap; }
    double GetReceiveLoss() const { return fReceiveLoss.load(std::memory_order_relaxed); }
    double GetSendLoss() const { return fSendLoss.load(std::memory_order_relaxed); }

private:
    std::atomic<double> fMinSend{1};
    std::atomic<double> fMaxSend{1};
    std::atomic<double> fMinRecv{1};
    std::atomic<double> fMaxRecv{1};
    std::atomic<double> fCurrentSend{1};

    ratecontrolquery_t fLastQuery;
    ratecontrolreply_t fLastReply;
    bool fHaveQuery = false;
    uint32_t fPrevTotalSent = 0;
    uint32_t fPrevTotalRecv = 0;
    uint32_t fPrevEvaluation;
    int fReflectorCap = 0;
    std::atomic<int> fRoundTrip{0};
    std::atomic<double> fReceiveLoss{0};
    std::atomic<double> fSendLoss{0};
};
