// Audio on the roster: blocks of type 28 and audio datagrams reach the participant they come
// from, which decodes them into its own sink.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "audio/CAudioDatagram.h"
#include "audio/CAudioSinkSlot.h"
#include "audio/CParticipantAudio.h"
#include "audio/g711.h"
#include "foundation/CClock.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "session/KorvanaHeader.h"
#include "tests/participants/Announcements.h"
#include "tests/participants/FakeRosterContext.h"

namespace {

// Collects what a decoder plays; waits are bounded.
class CollectingSink : public IAudioCodecSink {
public:
    // bytes counts bytes, so bytes / 2 samples are appended. The lock and the notification let
    // WaitFor run on the test thread whatever thread calls Play.
    void Play(const int16_t* samples, int bytes) override {
        std::lock_guard<std::mutex> lock(fLock);
        fPlayed.insert(fPlayed.end(), samples, samples + bytes / 2);
        fChanged.notify_all();
    }
    int Transmit(const uint8_t*, int, uint32_t, bool) override { return 0; }

    // Waits up to 10 seconds for at least the given number of samples, then returns a copy of what
    // was played. On timeout the copy may be short, which the caller's size check catches.
    std::vector<int16_t> WaitFor(size_t samples) {
        std::unique_lock<std::mutex> lock(fLock);
        fChanged.wait_for(lock, std::chrono::seconds(10),
                          [&] { return fPlayed.size() >= samples; });
        return fPlayed;
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<int16_t> fPlayed;
};

// Builds a record like Record in Announcements.h, with optional audio. When a codec id is given,
// it becomes the first byte of the audio description and the remaining bytes are zero-initialised.
std::vector<uint8_t> RecordWithAudio(const char* from, const char* name,
                                     std::optional<uint8_t> announced) {
    oc_build_t build;
    build.source.publicAddress = Addr(from);
    build.source.localPort = 7648;
    build.nickname = name;
    build.versionText = "Test 1.0";
    if (announced) {
        build.hasAudio = true;
        build.audioDescription = std::array<uint8_t, kAudioDescriptionSize>{*announced};
    }
    std::vector<uint8_t> buffer(2048);
    buffer.resize(BuildOpenContinue(build, buffer));
    return buffer;
}

// Builds one audio datagram from the given address. An audio-type header is encoded to bytes, and
// the writer adds its own audio header and the payload, then hands the finished bytes to the
// callback, which copies them out. The writer keeps its own count, so successive calls with one
// writer produce successive sequence numbers.
std::vector<uint8_t> AudioDatagram(CAudioDatagramWriter& writer, const char* from, int codec,
                                   const std::vector<uint8_t>& payload) {
    korvana_hdr_t header;
    BuildHeader(&header, {7648, Addr(from), 1}, 7648, 0, kDataTypeAudio);
    uint8_t headerBytes[kKorvanaHeaderSize];
    EncodeHeader(header, headerBytes);
    std::vector<uint8_t> datagram;
    writer.Send(headerBytes, 1472, payload, codec, 0, 240,
                [&](const uint8_t* d, size_t n) { datagram.assign(d, d + n); });
    return datagram;
}

class RosterAudioTest : public ::testing::Test {
protected:
    // The fake clock is installed for each test and removed in TearDown. The decoder factory
    // counts its calls, so a test can tell whether any decoder was made.
    void SetUp() override {
        SetClock(&clock);
        roster.SetAudioDecoderFactory([this](int id) {
            ++decodersAsked;
            return MakeG711Decoder(id);
        });
    }
    void TearDown() override { SetClock(nullptr); }

    CFakeClock clock;
    FakeRosterContext context;
    // Built from context, which is declared above it and so is constructed first.
    CClientList roster{context};
    CAudioDatagramWriter writer;
    int decodersAsked = 0;
};

TEST_F(RosterAudioTest, AnnouncedCodecReachesTheParticipant) {
    roster.UpdateClient(RecordWithAudio("10.0.0.2", "alice", 8));
    roster.UpdateClient(RecordWithAudio("10.0.0.3", "bob", std::nullopt));
    EXPECT_EQ(roster.FindClient(Addr("10.0.0.2"), false)->GetAudioCodec(), 8);
    // A participant whose record announces no audio is expected to read back codec 31.
    EXPECT_EQ(roster.FindClient(Addr("10.0.0.3"), false)->GetAudioCodec(), 31);

    // A later record announcing another codec replaces it.
    auto changed = RecordWithAudio("10.0.0.2", "alice", 18);
    // A later record that announces a different codec replaces the earlier one.
    roster.UpdateClient(changed);
    EXPECT_EQ(roster.FindClient(Addr("10.0.0.2"), false)->GetAudioCodec(), 18);
}

// Audio from an address that is not on the roster is refused with -1, and neither a participant
// nor a decoder is created.
TEST_F(RosterAudioTest, AudioFromAStrangerCreatesNobody) {
    const auto datagram = AudioDatagram(writer, "10.0.0.9", 0, std::vector<uint8_t>(240, 0xFF));
    EXPECT_EQ(roster.AddAudio(datagram), -1);
    EXPECT_EQ(roster.Count(), 0u);
    EXPECT_EQ(decodersAsked, 0);
}

// Only alice is sent a datagram. Only her sink hears it, and only she ends up with a decoder, made
// when her first audio arrives.
TEST_F(RosterAudioTest, DatagramsAreDecodedIntoTheSendersSink) {
    roster.UpdateClient(RecordWithAudio("10.0.0.2", "alice", 0));
    roster.UpdateClient(RecordWithAudio("10.0.0.3", "bob", 0));
    CClient* alice = roster.FindClient(Addr("10.0.0.2"), false);
    CClient* bob = roster.FindClient(Addr("10.0.0.3"), false);
    CollectingSink aliceHeard, bobHeard;
    alice->GetAudioSink().Set(&aliceHeard);
    bob->GetAudioSink().Set(&bobHeard);

    std::vector<uint8_t> payload(240);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i);
    EXPECT_EQ(roster.AddAudio(AudioDatagram(writer, "10.0.0.2", 0, payload)), 0);
    // Each payload byte is expected to come out as two equal samples, so 240 bytes give 480
    // samples in the order they were sent.
    const std::vector<int16_t> played = aliceHeard.WaitFor(2 * payload.size());
    ASSERT_EQ(played.size(), 2 * payload.size());
    for (size_t i = 0; i < payload.size(); ++i) {
        EXPECT_EQ(played[2 * i], ulaw2linear(payload[i])) << i;
        EXPECT_EQ(played[2 * i + 1], ulaw2linear(payload[i])) << i;
    }
    EXPECT_TRUE(alice->HasAudioDecoder());
    EXPECT_FALSE(bob->HasAudioDecoder());
    EXPECT_EQ(alice->GetAudioDatagrams(), 1);
    // The sinks are detached so that the participants hold no pointer to them once these locals
    // are destroyed.
    alice->GetAudioSink().Set(nullptr);
    bob->GetAudioSink().Set(nullptr);
}

// Each case spoils a copy of a good datagram, and each copy must be refused. Alice keeps codec 8
// from her record, which shows the id inside was never read, and no decoder is requested.
TEST_F(RosterAudioTest, MalformedDatagramsSwitchNothing) {
    roster.UpdateClient(RecordWithAudio("10.0.0.2", "alice", 8));
    auto datagram = AudioDatagram(writer, "10.0.0.2", 0, std::vector<uint8_t>(240, 0xD5));
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } cases[] = {
        {"length below the audio header", [](auto& d) { d[24] = 0, d[25] = 37; }},
        {"extension words past the length", [](auto& d) { d[26] = 200; }},
        {"length past the bytes received", [](auto& d) { d[24] = 0x05, d[25] = 0xDC; }},
        {"cut inside the header", [](auto& d) { d.resize(30); }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps the spoilings independent of one another.
        std::vector<uint8_t> spoilt = datagram;
        c.spoil(spoilt);
        EXPECT_EQ(roster.AddAudio(spoilt), -1) << c.what;
    }
    CClient* alice = roster.FindClient(Addr("10.0.0.2"), false);
    EXPECT_EQ(alice->GetAudioCodec(), 8);  // the mu-law id in them was never read
    EXPECT_EQ(decodersAsked, 0);
    EXPECT_FALSE(alice->HasAudioDecoder());
}

// Six datagrams are numbered 0 to 5. Receiving 0, 1, 3, 3 and 5 counts five datagrams, the repeat
// included, and the two skipped numbers, 2 and 4, as losses.
TEST_F(RosterAudioTest, GapsInTheAudioSequenceCountAsLosses) {
    roster.UpdateClient(RecordWithAudio("10.0.0.2", "alice", 0));
    const std::vector<uint8_t> payload(240, 0xFF);
    std::vector<std::vector<uint8_t>> sent;
    for (int i = 0; i < 6; ++i)
        sent.push_back(AudioDatagram(writer, "10.0.0.2", 0, payload));  // numbers 0..5
    for (int index : {0, 1, 3, 3, 5})                                   // 2 and 4 lost, 3 repeated
        roster.AddAudio(sent[size_t(index)]);
    CClient* alice = roster.FindClient(Addr("10.0.0.2"), false);
    EXPECT_EQ(alice->GetAudioDatagrams(), 5);
    EXPECT_EQ(alice->GetAudioLosses(), 2);
}

}  // namespace
