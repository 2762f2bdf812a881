/*
 * Accept classifies one transport record with AcceptDatagram, updates the receive time and byte
 * and packet counts for counted records, then drops it, hands RTP and rate messages to the
 * optional callbacks in fHandlers, or queues it in the shared CInputBacklog. Queuing wakes the
 * main side at most once until Drain clears fWakePending. Drain takes queued records for at most
 * kDrainTicks and routes each by its kind byte to the CKorvanaDispatcher or the RTP callback.
 */
#include "session/CDatagramIntake.h"

#include <time.h>

#include <algorithm>
#include <cstring>

#include "foundation/CClock.h"
#include "session/Pacing.h"

CDatagramIntake::CDatagramIntake(CInputBacklog& inputQueue, intake_handlers_t handlers)
    : fInput(inputQueue), fHandlers(std::move(handlers)) {}

EAcceptance CDatagramIntake::Accept(const transport_t& record, uint32_t fromAddress) {
    // A negative length counts as empty and a longer one is cut to kTransportDataSize, so the span
    // never runs past data.
    const size_t size = record.length > 0 ? size_t(record.length) : 0;
    const std::span<const uint8_t> bytes(record.data, std::min(size, kTransportDataSize));
    const acceptance_t result =
        AcceptDatagram({fReflector.load(), fHalted.load()}, fromAddress, record.kind, bytes);
    if (result.Counted()) {
        fLastReceive = int64_t(time(nullptr));
        fReceivedBytes += uint32_t(bytes.size() + kDatagramOverhead);
        ++fReceivedPackets;
    }
    switch (result.verdict) {
        case EAcceptance::kDropForeignSource:
        case EAcceptance::kDropHalted:
        case EAcceptance::kDropTruncated:
            return result.verdict;
        case EAcceptance::kRtp:
            if (fHandlers.rtp && fHandlers.rtp(record))
                fConnected = true;
            return result.verdict;
        default:
            break;
    }
    if (result.verdict == EAcceptance::kQueue && fHandlers.admitSender &&
        DataTypeOf(result.header) == kDataTypeOpenContinue &&
        result.header.message != kMessageClose &&
        !fHandlers.admitSender(result.header.src_address)) {
        fConnected = true;  // the reflector answers, whatever it forwards
        return EAcceptance::kDropNewSender;
    }
    // creditSender sees every record that got this far, rate messages included, with the header's
    // source and length.
    if (fHandlers.creditSender)
        fHandlers.creditSender(result.header.src_address, result.header.length);
    if (result.verdict == EAcceptance::kRateQuery) {
        if (fHandlers.rateQuery)
            fHandlers.rateQuery(bytes);
    } else if (result.verdict == EAcceptance::kRateReply) {
        if (fHandlers.rateReply)
            fHandlers.rateReply(bytes);
    } else {
        // Only the received bytes travel; the drain never reads past them.
        if (fInput.Add(record, NowMillis()))
            WakeMainOnce();
    }
    fConnected = true;
    return result.verdict;
}

void CDatagramIntake::WakeMainOnce() {
    if (!fWakePending.exchange(true) && fHandlers.wakeMain)
        fHandlers.wakeMain();
}

int CDatagramIntake::Drain(CKorvanaDispatcher& dispatcher,
                           const std::function<void(const uint8_t* data, int size)>& rtp) {
    // Cleared before taking, so a record queued while draining can wake the main side again.
    fWakePending = false;
    fInput.SampleMeanLength();
    const uint32_t start = TickCount();
    int taken = 0;
    std::unique_ptr<uint8_t[]> item;
    int itemSize = 0;
    for (;;) {
        // Out of time: if records remain and intake is not halted, request one more wake rather
        // than keep looping.
        if (TickCount() - start > kDrainTicks) {
            if (fInput.Length() > 0 && !fHalted)
                WakeMainOnce();
            break;
        }
        if (!fInput.Take(item, itemSize, NowMillis()))
            break;
        ++taken;
        if (fHalted)
            break;
        // Records shorter than the header are skipped yet still counted in the return value; the
        // stated length is clipped to the bytes actually stored.
        if (itemSize < int(offsetof(transport_t, data)))
            continue;
        const uint8_t kind = item[offsetof(transport_t, kind)];
        int32_t length = 0;
        std::memcpy(&length, item.get() + offsetof(transport_t, length), sizeof length);
        const int available = itemSize - int(offsetof(transport_t, data));
        const int size = std::min<int>(length, available);
        const uint8_t* data = item.get() + offsetof(transport_t, data);
        if (kind == kTransportProtocol)
            dispatcher.DoKorvana(data, size);
        else if (kind == kTransportRtp && rtp)
            rtp(data, size);
    }
    return taken;
}
