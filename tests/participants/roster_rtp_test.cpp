// RTP on the roster: datagrams reach the participant whose records announced their source
// (block 29) for their payload type, and nobody else; what nobody announced touches nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/AudioCodecIds.h"
#include "audio/CAudioCodec.h"
#include "foundation/CClock.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/CClientVideoLink.h"
#include "session/WireBytes.h"
#include "tests/participants/Announcements.h"
#include "tests/participants/FakeRosterContext.h"
#include "tests/participants/KeptFrames.h"
#include "video/CVideoCodec.h"
#include "video/CodecCodes.h"
#include "video/TamlinColorData.h"
#include "video/VideoDecoderFactory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A decoder that keeps what it is given, and which codec it was made for.
class CKeptAudio : public CAudioCodec {
public:
    // Keeps a reference to the fixture's vector, so that vector must outlive every decoder made
    // here; each Write appends a copy of the bytes it was given and returns 0.
    CKeptAudio(std::vector<Bytes>& writes) : CAudioCodec(0), fWrites(writes) {}
    int Write(const void* data, int bytes) override {
        const auto* p = static_cast<const uint8_t*>(data);
        fWrites.emplace_back(p, p + bytes);
        return 0;
    }

protected:
    // The lifecycle hooks do no work and return 0, so Write is the only place one of these
    // decoders leaves a trace.
    int OpenSelf() override { return 0; }
    int CloseSelf() override { return 0; }
    int EncodeSelf() override { return 0; }
    int DecodeSelf() override { return 0; }

private:
    std::vector<Bytes>& fWrites;
};

// One announced source; the fixture gives alice {0x1111, 34} and {0x2222, 4}, and bob {0x3333,
// 101}.
struct source_t {
    uint32_t ssrc;
    uint8_t payloadType;
};

// A record from `from` describing H.263 video and announcing `sources` in blocks 29.
Bytes RecordWithSources(const char* from, const char* name, std::vector<source_t> sources) {
    oc_build_t build;
    build.source.publicAddress = Addr(from);
    build.source.localPort = 7648;
    build.nickname = name;
    build.versionText = "Test 1.0";
    build.sendMode = kSendModeVideo;
    build.videoDescription = EncodeColorData(MakeColorData(1, 144, 176, codec::kH263));
    // The base record is built into 2048 bytes, which it must fit, then shrunk to the length
    // BuildOpenContinue returns.
    Bytes record(2048);
    record.resize(BuildOpenContinue(build, record));
    // Each source is appended as a block: a 16-bit type, a 16-bit body length, then the SSRC at
    // the body's start and the payload type at body offset 7, so kRtpSourceSize must be at least
    // 8; other body bytes stay zero from resize.
    for (const source_t& source : sources) {
        const size_t at = record.size();
        record.resize(at + 4 + kRtpSourceSize);
        wire::PutU16(&record[at], kBlockRtpSource);
        wire::PutU16(&record[at + 2], uint16_t(kRtpSourceSize));
        wire::PutU32(&record[at + 4], source.ssrc);
        record[at + 4 + 7] = source.payloadType;
    }
    // Rewritten after the blocks are appended so the stated length covers them as well as the base
    // record.
    wire::PutU16(&record[24], uint16_t(record.size()));  // the header's length
    return record;
}

// One RTP datagram; for video, an H.263 picture that starts and ends in it.
Bytes Rtp(uint8_t first, uint8_t payloadType, uint16_t sequence, uint32_t ssrc) {
    // A 12-byte fixed header: byte 0 is `first` (0x80 is RTP version 2 with no CSRCs), byte 1 sets
    // the marker bit over the payload type, then the sequence, a timestamp of 1 and the SSRC at
    // offset 8.
    Bytes d = {first, uint8_t(0x80 | payloadType), 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    wire::PutU16(&d[2], sequence);
    wire::PutU32(&d[8], ssrc);
    // The video payload is nine bytes; the first test shows the decoder receiving only the last
    // five.
    if (payloadType == kRtpAudioPayloadType)
        d.insert(d.end(), 24, 0x5A);  // one 6.3 kbit/s frame's size
    else
        d.insert(d.end(), {0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x80, 0x02, 0x1C});
    return d;
}

// Every test starts with alice and bob in the roster with the sources listed beside source_t, both
// decoder factories installed before the first record arrives.
class RosterRtpTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&clock);
        roster.SetVideoDecoderFactory(videoFactory);
        // Records each codec id it is asked for and returns a new CKeptAudio writing into
        // audioWrites; the fixture keeps no pointer to it.
        roster.SetAudioDecoderFactory([this](int codecId) -> CAudioCodec* {
            madeFor.push_back(codecId);
            return new CKeptAudio(audioWrites);
        });
        roster.UpdateClient(RecordWithSources("10.0.0.1", "alice", {{0x1111, 34}, {0x2222, 4}}));
        roster.UpdateClient(RecordWithSources("10.0.0.2", "bob", {{0x3333, 101}}));
        alice = roster.FindClient(Addr("10.0.0.1"), false);
        bob = roster.FindClient(Addr("10.0.0.2"), false);
        ASSERT_TRUE(alice && bob);
    }
    void TearDown() override { SetClock(nullptr); }

    CFakeClock clock;
    FakeRosterContext context;
    CClientList roster{context};
    CKeptFramesFactory videoFactory;
    std::vector<int> madeFor;
    std::vector<Bytes> audioWrites;
    CClient* alice = nullptr;
    CClient* bob = nullptr;
};

TEST_F(RosterRtpTest, SourcesAnnouncedInRecordsRouteEachPayloadType) {
    EXPECT_EQ(alice->GetSSRC(34), 0x1111u);
    EXPECT_EQ(alice->GetSSRC(4), 0x2222u);
    EXPECT_EQ(bob->GetSSRC(101), 0x3333u);

    // Source 0x1111 on payload type 34 is alice's video source, so the datagram reaches her and
    // the call returns true.
    EXPECT_TRUE(roster.DoRTP(Rtp(0x80, 34, 7, 0x1111)));
    ASSERT_EQ(videoFactory.frames.size(), 1u);
    EXPECT_EQ(videoFactory.frames[0], (Bytes{0x00, 0x00, 0x80, 0x02, 0x1C}));
    EXPECT_EQ(alice->Video().Video().GetCounters().decodedFrames, 1u);
    EXPECT_EQ(bob->GetRtpVideo(), nullptr);

    // Audio: a G.723.1 decoder is made, the announced codec stays as it was.
    const int announced = alice->GetAudioCodec();
    EXPECT_TRUE(roster.DoRTP(Rtp(0x80, 4, 1, 0x2222)));
    // Payload type 4 on alice's 0x2222 asks the factory for one decoder, for kAudioCodecG723,
    // which receives the 24-byte payload unchanged.
    EXPECT_EQ(madeFor, (std::vector<int>{kAudioCodecG723}));
    ASSERT_EQ(audioWrites.size(), 1u);
    EXPECT_EQ(audioWrites[0], Bytes(24, 0x5A));
    EXPECT_EQ(alice->GetAudioCodec(), announced);

    // The session thread credits the same participant.
    EXPECT_TRUE(roster.AccountRtpDatagram(Rtp(0x80, 101, 1, 0x3333)));
    EXPECT_EQ(roster.ReceivedCounts(Addr("10.0.0.2")).packets, 1u);
}

TEST_F(RosterRtpTest, DatagramsNobodyAnnouncedTouchNoParticipant) {
    struct Case {
        const char* name;
        Bytes datagram;
    };
    // Each case fails on one point: an unannounced source, an announced source on the other
    // payload type, payload type or source 0, version bits of 1, a CSRC count of 15 needing 12 +
    // 60 = 72 bytes from a 21-byte datagram, or 11 bytes, one short of the header.
    const Case cases[] = {
        {"unknown source", Rtp(0x80, 34, 1, 0x9999)},
        {"audio source as video", Rtp(0x80, 34, 1, 0x2222)},
        {"video source as audio", Rtp(0x80, 4, 1, 0x1111)},
        {"payload type 0", Rtp(0x80, 0, 1, 0x2222)},
        {"source 0", Rtp(0x80, 4, 1, 0)},
        {"version 1", Rtp(0x40, 34, 1, 0x1111)},
        {"CSRC past the end", Rtp(0x8F, 34, 1, 0x1111)},
        {"short", Bytes(11, 0x80)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(roster.DoRTP(c.datagram)) << c.name;
        EXPECT_FALSE(roster.AccountRtpDatagram(c.datagram)) << c.name;
    }
    // After all the refusals neither participant shows any trace, and no decoder of either kind
    // was made.
    for (CClient* client : {alice, bob}) {
        EXPECT_EQ(client->GetRtpVideo(), nullptr);
        EXPECT_EQ(client->Video().Video().GetCounters(), ClientVideoCounters{});
        EXPECT_EQ(client->GetAudioDatagrams(), 0);
        EXPECT_EQ(roster.ReceivedCounts(client->GetAddress()).packets, 0u);
    }
    EXPECT_TRUE(madeFor.empty());
    EXPECT_TRUE(videoFactory.frames.empty());
}

TEST_F(RosterRtpTest, ASourceGoesWithANewAnnouncementAndWithItsParticipant) {
    // Carol's first record announces no source, so 0x4444 is refused until her second record adds
    // it; alice, whose sources differ, gets nothing.
    roster.UpdateClient(RecordWithSources("10.0.0.3", "carol", {}));
    EXPECT_FALSE(roster.DoRTP(Rtp(0x80, 34, 1, 0x4444)));  // before carol announces it
    roster.UpdateClient(RecordWithSources("10.0.0.3", "carol", {{0x4444, 34}}));
    CClient* carol = roster.FindClient(Addr("10.0.0.3"), false);
    EXPECT_TRUE(roster.DoRTP(Rtp(0x80, 34, 2, 0x4444)));
    ASSERT_NE(carol->GetRtpVideo(), nullptr);
    EXPECT_EQ(alice->GetRtpVideo(), nullptr);
}

}  // namespace
