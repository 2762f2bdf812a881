// A mixed stream of received datagrams (video, audio, open/continue, chat, rate control and a
// few that are dropped) through acceptance, the input queue and dispatch, against copying the
// same datagrams. Prints datagrams per second and the time ratio.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "session/CDatagramIntake.h"
#include "session/CInputBacklog.h"
#include "session/OpenContinue.h"
#include "session/RateControl.h"

namespace {

// Each iteration passes these datagrams once; the rate printed by main divides by this count.
constexpr int kStreamLength = 1000;
// The address the intake is told is the reflector's; all but the foreign datagrams claim to come
// from it.
const uint32_t kReflector = inet_addr("10.0.0.1");

struct datagram_t {
    transport_t record;
    uint32_t from;
};

// size is how many bytes of the record are filled and length is what the header claims, so
// different values make a record that disagrees with itself; body bytes past the header get i * 31
// cut to a byte.
transport_t Record(uint16_t dataType, size_t size, uint16_t length) {
    transport_t record;
    record.kind = kTransportProtocol;
    record.length = int32_t(size);
    korvana_hdr_t header;
    header.src_address = inet_addr("10.0.0.7");
    header.data_type = dataType;
    header.length = length;
    EncodeHeader(header, record.data);
    for (size_t i = kKorvanaHeaderSize; i < size; ++i)
        record.data[i] = uint8_t(i * 31);
    return record;
}

transport_t OpenContinueRecord() {
    clientinfo_t entry{inet_addr("10.0.0.2"), 0x0F, 7, 1, 1, 100, 98};
    oc_build_t build;
    build.source = {7649, inet_addr("10.0.0.7"), 5};
    build.nickname = "Participant";
    build.sendMode = kSendModeVideo;
    build.hasAudio = true;
    build.entries = std::span(&entry, 1);
    build.versionText = "Zorvi 1.1a8 (en)\nhttps://zorvi.example.org/\nZorvi\nDec 21 2006";
    build.videoDescription.emplace();
    build.audioDescription.emplace();
    transport_t record;
    record.kind = kTransportProtocol;
    // The record's length is the byte count BuildOpenContinue wrote into the data area.
    record.length = int32_t(BuildOpenContinue(build, std::span(record.data, kTransportDataSize)));
    return record;
}

// 40 % video, 30 % audio, 10 % open/continue, 10 % chat, 5 % rate control, 5 % dropped.
std::vector<datagram_t> MixedStream() {
    std::vector<datagram_t> stream;
    const transport_t oc = OpenContinueRecord();
    for (int i = 0; i < kStreamLength; ++i) {
        // The stream repeats every 20 datagrams: slots 0 to 7 carry type 0x80C8 at 1000 bytes, 8
        // to 13 audio, 14 and 15 the open/continue record, 16 and 17 chat, 18 a rate query, and 19
        // alternates between the two dropped kinds.
        const int slot = i % 20;
        datagram_t d{{}, kReflector};
        if (slot < 8)
            d.record = Record(0x80C8, 1000, 1000);
        else if (slot < 14)
            d.record = Record(kDataTypeAudio, 120, 120);
        else if (slot < 16)
            d.record = oc;
        else if (slot < 18)
            d.record = Record(kDataTypeChat, 90, 90);
        else if (slot == 18)
            d.record = Record(kDataTypeRateQuery, kRateQuerySize, kRateQuerySize);
        else if (i % 40 == 19)
            d.record = Record(kDataTypeVideo, 60, 80);  // lying length
        else
            d = {Record(kDataTypeVideo, 60, 60), inet_addr("10.0.0.99")};  // foreign source
        stream.push_back(d);
    }
    return stream;
}

// Fixed answers: address-mismatch fixing is off and both addresses read as zero.
class NoMismatch : public IAddressMismatchHost {
public:
    bool GetFixAddressMismatch() const override { return false; }
    uint32_t GetPublicAddress() const override { return 0; }
    uint32_t GetRefAddress() const override { return 0; }
    void StopIdleTask() override {}
    int AskAddressMismatch(uint32_t, uint32_t) override { return 901; }
    void AcceptReportedAddress(uint32_t) override {}
};

void BM_AcceptQueueDispatch(benchmark::State& state) {
    const std::vector<datagram_t> stream = MixedStream();
    CInputBacklog queue;
    // Every handler adds into work, which is kept alive after each pass so the handling cannot be
    // optimised away.
    uint64_t work = 0;
    intake_handlers_t handlers;
    handlers.creditSender = [&work](uint32_t, uint16_t length) { work += length; };
    handlers.rateQuery = [&work](std::span<const uint8_t> bytes) {
        if (auto query = DecodeRateQuery(bytes))
            work += query->total_bytes;
    };
    CDatagramIntake intake(queue, handlers);
    intake.SetReflectorAddress(kReflector);
    NoMismatch host;
    // The dispatcher is built over the mismatch rule, which in turn uses the host above.
    CAddressMismatch rule(host);
    CKorvanaDispatcher dispatcher(rule);
    dispatcher.SetHandler(kDataTypeOpenContinue,
                          [&work](const korvana_hdr_t&, std::span<const uint8_t> bytes) {
                              if (auto record = ParseOpenContinue(bytes))
                                  work += record->fixed.entry_count;
                          });
    for (uint16_t type : {kDataTypeAudio, kDataTypeVideo, kDataTypeChat}) {
        dispatcher.SetHandler(type,
                              [&work](const korvana_hdr_t& header, std::span<const uint8_t> bytes) {
                                  // Reads the first byte after the header, so each record of these
                                  // types needs at least one body byte.
                                  work += header.length + bytes[kKorvanaHeaderSize];
                              });
    }
    // RTP datagrams are ignored here.
    const auto noRtp = [](const uint8_t*, int) {};
    for (auto _ : state) {
        for (const datagram_t& d : stream)
            intake.Accept(d.record, d.from);
        // Drain runs until the backlog is empty, so every accepted datagram is dispatched within
        // the same iteration and the next pass starts with an empty queue.
        while (queue.Length() > 0)
            intake.Drain(dispatcher, noRtp);
        benchmark::DoNotOptimize(work);
    }
    state.SetItemsProcessed(state.iterations() * kStreamLength);
}
BENCHMARK(BM_AcceptQueueDispatch);

void BM_CopySameDatagrams(benchmark::State& state) {
    const std::vector<datagram_t> stream = MixedStream();
    std::vector<uint8_t> destination(sizeof(transport_t));
    for (auto _ : state) {
        for (const datagram_t& d : stream) {
            // Copies only the used part of each record into a buffer sized for a whole
            // transport_t; ClobberMemory keeps each copy from being dropped.
            std::memcpy(destination.data(), &d.record, TransportUsedSize(d.record));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kStreamLength);
}
BENCHMARK(BM_CopySameDatagrams);

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_AcceptQueueDispatch", "BM_CopySameDatagrams"}},
                         [](CRatioReporter& reporter) {
                             CRatioReporter::Spread measured, copy;
                             // If either run is missing from the results, nothing extra is
                             // printed.
                             if (!reporter.Times("BM_AcceptQueueDispatch", measured) ||
                                 !reporter.Times("BM_CopySameDatagrams", copy))
                                 return;
                             // Each iteration passes kStreamLength datagrams, so dividing by the
                             // median iteration time gives a rate: a median of 0.0005 gives
                             // 2,000,000.
                             std::printf("datagrams per second: %.0f (copy only: %.0f)\n",
                                         kStreamLength / measured.median,
                                         kStreamLength / copy.median);
                         });
}
