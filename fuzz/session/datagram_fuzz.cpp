// One received protocol datagram through acceptance, dispatch and every handler of the wire
// layer: open/continue parsing and change detection, rate control, refusal and message of
// the day.
#include <cstddef>
#include <cstdint>
#include <span>

#include "session/CKorvanaDispatcher.h"
#include "session/COCChangeDetector.h"
#include "session/CRateControl.h"
#include "session/DatagramAcceptance.h"
#include "session/OpenContinue.h"
#include "session/ReflectorNotice.h"

namespace {

constexpr uint32_t kReflector = 0x0100000A;  // 10.0.0.1 in network order

class FuzzHost : public IAddressMismatchHost {
public:
    bool GetFixAddressMismatch() const override { return true; }
    uint32_t GetPublicAddress() const override { return 0x1401A8C0; }
    uint32_t GetRefAddress() const override { return kReflector; }
    void StopIdleTask() override {}
    int AskAddressMismatch(uint32_t, uint32_t) override { return 901; }
    void AcceptReportedAddress(uint32_t) override {}
};

void HandleOpenContinue(std::span<const uint8_t> bytes) {
    auto record = ParseOpenContinue(bytes);
    if (!record)
        return;
    volatile size_t sink = record->fixed.Name().size();
    if (record->versionData)
        sink = record->versionData->FirstLine().size();
    (void)sink;
    COCChangeDetector detector;
    detector.OCHasChanged(bytes);
    detector.OCHasChanged(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> received(data, size);
    const acceptance_t verdict = AcceptDatagram({kReflector, false}, kReflector, 1, received);

    CRateControl rates(1000);
    rates.SetRates(1, 300, 1, 400);
    const header_source_t source{7649, 0x1401A8C0, 1};
    if (verdict.verdict == EAcceptance::kRateQuery) {
        if (auto query = DecodeRateQuery(received))
            rates.HandleRateControlQuery(*query, source, 7648, 5000, 4000);
        return 0;
    }
    if (verdict.verdict == EAcceptance::kRateReply) {
        if (auto reply = DecodeRateReply(received))
            rates.DoRateReplyPacket(*reply, 5000);
        return 0;
    }
    if (verdict.verdict != EAcceptance::kQueue)
        return 0;

    FuzzHost host;
    CAddressMismatch rule(host);
    CKorvanaDispatcher dispatcher(rule);
    dispatcher.SetHandler(
        kDataTypeOpenContinue,
        [](const korvana_hdr_t&, std::span<const uint8_t> bytes) { HandleOpenContinue(bytes); });
    dispatcher.SetHandler(kDataTypeRefusal,
                          [](const korvana_hdr_t&, std::span<const uint8_t> b) { RefusalText(b); });
    dispatcher.SetHandler(
        kDataTypeMessageOfTheDay,
        [](const korvana_hdr_t&, std::span<const uint8_t> b) { MessageOfTheDayText(b); });
    dispatcher.DoKorvana(data, int(size));
    // The same bytes once more, now past the address rule; and the open/continue parser on
    // its own, whatever the type, so it sees every shape of input.
    dispatcher.DoKorvana(data, int(size));
    HandleOpenContinue(received);
    WalkOpenContinueBlocks(received, 0);
    return 0;
}
