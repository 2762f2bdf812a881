// Receiving one participant's video, per datagram, on the main thread: RTP packets (H.263,
// routed by their source, assembled into frames) against the reflector's own video datagrams
// (routed by address, reassembled by offset), in the same run, with the same frame size and
// number of datagrams and a decoder that only takes the frames, so the figure is the
// datagram path alone.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/RatioReporter.h"
#include "foundation/CClock.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/CClientVideoLink.h"
#include "participants/IRosterContext.h"
#include "session/OpenContinue.h"
#include "session/WireBytes.h"
#include "video/BigEndian.h"
#include "video/CVideoCodec.h"
#include "video/CodecCodes.h"
#include "video/ColorPacket.h"
#include "video/TamlinColorData.h"
#include "video/VideoDecoderFactory.h"
#include "video/VideoFragmenter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Both runs split each frame into this many datagrams of this many payload bytes, so their totals
// match.
constexpr int kDatagramsPerFrame = 8;
constexpr size_t kPayloadBytes = 1000;
// The same source identifier goes into Alice's record and into every RTP header, which ties the
// packets to her.
constexpr uint32_t kSsrc = 0x1234;

// Reads only the last byte of each frame it is handed, so decoding adds almost nothing and the
// time is the datagram path.
class CTakingDecoder : public CVideoCodec {
public:
    explicit CTakingDecoder(uint32_t code) : CVideoCodec(code) {}
    int Decompress(const uint8_t* data, size_t length) override {
        benchmark::DoNotOptimize(data[length - 1]);
        return 0;
    }

protected:
    int16_t BeginSelf() override { return 0; }
};

class CTakingFactory : public IVideoDecoderFactory {
public:
    CVideoCodec* CreateDecoder(uint32_t code) override { return new CTakingDecoder(code); }
};

// Fixed answers for the roster; AutoOpenVideo is the only question answered true, and the
// participant limit is the default one.
class CBenchContext : public IRosterContext {
public:
    int ClientTTLSeconds() const override { return 30; }
    bool AutoOpenVideo() const override { return true; }
    bool AutoFilterChat() const override { return false; }
    bool TypingIndicator() const override { return false; }
    bool IsChatFiltered(std::string_view) const override { return false; }
    void AddToChatFilter(std::string_view) override {}
    bool LocalSourceIsDefault() const override { return false; }
    bool IsTypingTo(const CClient&) const override { return false; }
    size_t ParticipantLimit() const override { return kDefaultParticipantLimit; }
    uint32_t LoadSortOrder() const override { return 0; }
    void SaveSortOrder(uint32_t) override {}
};

// Alice's announcement: H.263 at 176 x 144, her RTP video source.
Bytes AliceRecord() {
    oc_build_t build;
    build.source.publicAddress = inet_addr("10.0.0.1");
    build.source.localPort = 7648;
    build.nickname = "alice";
    build.versionText = "Bench";
    build.sendMode = kSendModeVideo;
    build.videoDescription = EncodeColorData(MakeColorData(1, 144, 176, codec::kH263));
    Bytes record(2048);
    record.resize(BuildOpenContinue(build, record));
    // Appends a block to the built record: a 16-bit block type and 16-bit length, then
    // kRtpSourceSize bytes whose first four hold the source identifier and whose eighth holds the
    // video payload type; the rest stay zero from the resize.
    const size_t at = record.size();
    record.resize(at + 4 + kRtpSourceSize);
    wire::PutU16(&record[at], kBlockRtpSource);
    wire::PutU16(&record[at + 2], uint16_t(kRtpSourceSize));
    wire::PutU32(&record[at + 4], kSsrc);
    record[at + 4 + 7] = kRtpVideoPayloadType;
    // Rewrites the 16-bit value at byte 24 with the new total size, so the record's size covers
    // the appended block.
    wire::PutU16(&record[24], uint16_t(record.size()));
    return record;
}

// context and factory are declared before roster, so both are built before it and destroyed after
// it.
struct roster_t {
    CBenchContext context;
    CTakingFactory factory;
    CClientList roster{context};
    roster_t() {
        roster.SetVideoDecoderFactory(factory);
        roster.UpdateClient(AliceRecord());
    }
    // Expects Alice on the roster, since FindClient's result is used without a check.
    uint32_t Decoded() {
        return roster.FindClient(inet_addr("10.0.0.1"), false)
            ->Video()
            .Video()
            .GetCounters()
            .decodedFrames;
    }
};

void BM_ReflectorVideoDatagram(benchmark::State& state) {
    CFakeClock clock;
    SetClock(&clock);
    roster_t r;
    const Bytes frame(kPayloadBytes * kDatagramsPerFrame, 0x5A);
    VideoFragmentSource source;
    source.srcAddress = inet_addr("10.0.0.1");
    source.srcPort = 7648;
    source.codecGeneration = 1;
    // The fragmenter gets room for one header plus kPayloadBytes per datagram; the count it yields
    // is read back from datagrams rather than assumed.
    const size_t maxLength = colorpacket::kHeaderSize + kPayloadBytes;
    std::vector<Bytes> datagrams =
        FragmentFrame({frame.data(), uint32_t(frame.size()), true}, source, maxLength);
    uint32_t sequence = 2;  // after the number her record took
    uint16_t frameNumber = 1;
    size_t next = 0;
    for (auto _ : state) {
        Bytes& datagram = datagrams[next];
        SetColorPacketSequence(datagram, sequence++);
        be::Put16(datagram.data() + 30, frameNumber);
        r.roster.AddVideo(datagram);
        // After the last datagram of a frame, the next pass starts a new frame under the next
        // frame number.
        if (++next == datagrams.size()) {
            next = 0;
            ++frameNumber;
        }
    }
    // Only whole frames are expected: 1,003 iterations over 8 datagrams expect 125 frames, the
    // last three datagrams belonging to a frame still open.
    if (r.Decoded() != uint32_t(state.iterations() / int64_t(datagrams.size())))
        state.SkipWithError("frames were not all decoded");
    state.counters["datagrams_per_frame"] = double(datagrams.size());
    SetClock(nullptr);
}

void BM_RtpVideoDatagram(benchmark::State& state) {
    CFakeClock clock;
    SetClock(&clock);
    roster_t r;
    // Mode A H.263 packets: the first starts a picture, the last carries the marker.
    std::vector<Bytes> datagrams;
    for (int i = 0; i < kDatagramsPerFrame; ++i) {
        // A 12-byte RTP header (version 2, payload type, sequence at bytes 2 and 3, timestamp left
        // zero, source at bytes 8 to 11) followed by the 4-byte Mode A payload header.
        Bytes d = {0x80, kRtpVideoPayloadType, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0, 0};
        wire::PutU32(&d[8], kSsrc);
        // The marker is the top bit of byte 1.
        if (i == kDatagramsPerFrame - 1)
            d[1] |= 0x80;
        // 4 payload-header bytes plus these 996 make the 1000 payload bytes each reflector
        // datagram carries.
        Bytes payload(kPayloadBytes - 4, 0x5A);
        if (i == 0)
            payload[0] = payload[1] = 0, payload[2] = 0x80;
        d.insert(d.end(), payload.begin(), payload.end());
        datagrams.push_back(std::move(d));
    }
    uint16_t sequence = 1;
    size_t next = 0;
    for (auto _ : state) {
        Bytes& datagram = datagrams[next];
        wire::PutU16(&datagram[2], sequence++);  // wraps past 65535 on long runs
        r.roster.DoRTP(datagram);
        if (++next == datagrams.size())
            next = 0;
    }
    if (r.Decoded() != uint32_t(state.iterations() / int64_t(datagrams.size())))
        state.SkipWithError("frames were not all decoded");
    SetClock(nullptr);
}

BENCHMARK(BM_ReflectorVideoDatagram)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RtpVideoDatagram)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
    // The RTP run is reported against the reflector run; the empty callback prints nothing more.
    return RunWithRatios(argc, argv, {{"BM_RtpVideoDatagram", "BM_ReflectorVideoDatagram"}},
                         [](CRatioReporter&) {});
}
