/*
 * Tests how CParticipantAudio reads received datagrams and announced audio blocks, picks a codec,
 * and keeps at most one decoder made by the factory it is given. The fixture's factory logs every
 * id it is asked for and returns a recording decoder for most ids but nullptr for 5 and 31, so the
 * tests can count decoder creations and see each payload in order. A malformed datagram, an
 * unknown codec, an announcement or a failed write decides whether the current decoder is kept,
 * dropped or remade. The last two tests use the real G.711 decoder and a sink slot.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/CAudioCodec.h"
#include "audio/CAudioDatagram.h"
#include "audio/CAudioSinkSlot.h"
#include "audio/CParticipantAudio.h"
#include "audio/g711.h"
#include "tests/audio/audio_test_support.h"

namespace {

// A decoder without a worker thread that remembers every payload written into it.
class CRecordingDecoder : public CAudioCodec {
public:
    // The base is built with 0, and the four Self hooks below do nothing, so writes only reach the
    // log and the base buffer.
    explicit CRecordingDecoder(std::vector<std::vector<uint8_t>>* log)
        : CAudioCodec(0), fLog(log) {}
    ~CRecordingDecoder() override { Close(); }
    int Write(const void* data, int bytes) override {
        const auto* p = static_cast<const uint8_t*>(data);
        fLog->emplace_back(p, p + bytes);
        // The payload is logged before the base write, so it is recorded even if that write fails.
        return CAudioCodec::Write(data, bytes);
    }

protected:
    int OpenSelf() override { return 0; }
    int CloseSelf() override { return 0; }
    int EncodeSelf() override { return 0; }
    int DecodeSelf() override { return 0; }

private:
    std::vector<std::vector<uint8_t>>* fLog;
};

// The payload starts after a 34-byte header plus 4 bytes per extension word. `length` overrides
// the big-endian total in bytes 24 to 25, and `declaredExtWords` overrides the count in byte 26,
// which lets a test build datagrams that contradict themselves.
std::vector<uint8_t> Datagram(int codecByte, int extWords, const std::vector<uint8_t>& payload,
                              int length = -1, int declaredExtWords = -1) {
    std::vector<uint8_t> d(34 + 4 * size_t(extWords) + payload.size(), 0);
    const int total = length < 0 ? int(d.size()) : length;
    d[1] = 0;
    d[23] = 3;
    d[24] = uint8_t(total >> 8);
    d[25] = uint8_t(total);
    d[26] = uint8_t(declaredExtWords < 0 ? extWords : declaredExtWords);
    d[27] = uint8_t(codecByte);
    std::copy(payload.begin(), payload.end(), d.begin() + 34 + 4 * extWords);
    return d;
}

class ParticipantAudioTest : public ::testing::Test {
protected:
    // The factory returns nullptr for 5 and 31, so those codecs have no decoder; 31 is also the
    // codec reported before anything arrives.
    CParticipantAudio fAudio{[this](int id) -> CAudioCodec* {
        fMade.push_back(id);
        if (id == 5 || id == 31)
            return nullptr;
        return new CRecordingDecoder(&fPayloads);
    }};
    std::vector<int> fMade;
    std::vector<std::vector<uint8_t>> fPayloads;

    int Add(const std::vector<uint8_t>& d) { return fAudio.AddAudio(d.data(), d.size()); }
    // An announcement is a 4-byte block whose first byte is the codec.
    void Announce(int codec) {
        const uint8_t block[4] = {uint8_t(codec), 0, 0, 0};
        fAudio.SetAudioData(block, 4);
    }
};

TEST_F(ParticipantAudioTest, FirstDatagramMakesTheDecoderAndPayloadsFollowExtensionWords) {
    // Before any datagram the codec reads 31 and no decoder exists; four datagrams of codec 0 then
    // make only one decoder.
    EXPECT_EQ(fAudio.GetAudioCodec(), 31);
    EXPECT_FALSE(fAudio.HasDecoder());
    EXPECT_EQ(Add(Datagram(0, 1, {1, 2, 3})), 0);
    EXPECT_EQ(Add(Datagram(0, 0, {4, 5, 6, 7})), 0);
    EXPECT_EQ(Add(Datagram(0, 3, {8})), 0);
    EXPECT_EQ(Add(Datagram(0, 1, {})), 0) << "an empty payload is valid";
    EXPECT_EQ(fAudio.GetAudioCodec(), 0);
    EXPECT_EQ(fMade, std::vector<int>{0});
    EXPECT_EQ(fPayloads, (std::vector<std::vector<uint8_t>>{{1, 2, 3}, {4, 5, 6, 7}, {8}, {}}));
}

TEST_F(ParticipantAudioTest, MalformedDatagramSwitchesNothing) {
    ASSERT_EQ(Add(Datagram(0, 1, {1, 2, 3, 4})), 0);
    auto truncated = Datagram(8, 1, {1, 2, 3, 4});
    truncated.resize(30);
    // With one extension word the header takes 34 + 4 = 38 bytes, so a declared 37 is too short.
    // Three declared words need 46 bytes of a 42-byte datagram, 300 is beyond the bytes received,
    // and 30 bytes is below 34.
    const std::vector<uint8_t> malformed[] = {
        Datagram(8, 1, {1, 2, 3, 4}, 37),     // length below the audio header
        Datagram(8, 1, {1, 2, 3, 4}, -1, 3),  // extension words beyond the datagram
        Datagram(8, 1, {1, 2, 3, 4}, 300),    // length beyond the bytes received
        truncated,                            // fewer bytes than a header
    };
    for (const auto& d : malformed)
        EXPECT_EQ(Add(d), -1);
    EXPECT_EQ(fAudio.GetAudioCodec(), 0);
    EXPECT_TRUE(fAudio.HasDecoder());
    EXPECT_EQ(fMade, std::vector<int>{0});
    EXPECT_EQ(fPayloads.size(), 1u);
}

TEST_F(ParticipantAudioTest, G723RatesAndAnnouncementShareOneDecoder) {
    Announce(4);
    EXPECT_EQ(Add(Datagram(22, 1, {1})), 0);
    EXPECT_EQ(Add(Datagram(21, 1, {2})), 0);
    // 0x35 masked to its low five bits is 21, so it maps to the same decoder as 21 and 22.
    EXPECT_EQ(Add(Datagram(0x35, 1, {3})), 0) << "upper bits ignored: 21";
    Announce(4);
    EXPECT_EQ(Add(Datagram(22, 1, {4})), 0);
    EXPECT_EQ(fMade, std::vector<int>{4});
    EXPECT_EQ(fPayloads.size(), 4u);
}

TEST_F(ParticipantAudioTest, AlternatingAnnouncementAndDatagramsRemakeTheDecoder) {
    for (int round = 0; round < 3; ++round) {
        // Announcing 18 drops the decoder, and the next datagram of codec 21 makes a new decoder
        // with id 4, so three rounds give three creations.
        Announce(18);
        EXPECT_FALSE(fAudio.HasDecoder());
        EXPECT_EQ(Add(Datagram(21, 1, {1})), 0);
    }
    EXPECT_EQ(fMade, (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(fAudio.GetDecoderCount(), 3);
}

TEST_F(ParticipantAudioTest, UnknownCodecTakesOverAndIsDropped) {
    ASSERT_EQ(Add(Datagram(8, 1, {1})), 0);
    // The codec switch happens even though the factory returns nullptr for 5. The old decoder is
    // gone and the payload is not logged.
    EXPECT_EQ(Add(Datagram(5, 1, {2})), -1);
    EXPECT_EQ(fAudio.GetAudioCodec(), 5);
    EXPECT_FALSE(fAudio.HasDecoder());
    EXPECT_EQ(fPayloads.size(), 1u);
}

TEST_F(ParticipantAudioTest, AudioBlocksOfOtherSizesAreIgnored) {
    const uint8_t block[4] = {8, 0, 0, 0};
    // A block of 3 bytes and a null block are both ignored, leaving the codec at 31.
    fAudio.SetAudioData(block, 3);
    fAudio.SetAudioData(nullptr, 4);
    EXPECT_EQ(fAudio.GetAudioCodec(), 31);
    fAudio.SetAudioData(block, 4);
    EXPECT_EQ(fAudio.GetAudioCodec(), 8);
}

TEST(ParticipantAudio, G711DatagramIsPlayed) {
    CCollectingSink sink;
    auto* slot = new CAudioSinkSlot;
    slot->Set(&sink);
    {
        // Codec 0 carries G.711 bytes: 240 payload bytes come out as a 480-value block in which
        // each decoded sample appears twice in a row.
        CParticipantAudio audio(MakeG711Decoder, slot);
        std::vector<uint8_t> payload(240);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = uint8_t(255 - i);
        const auto d = Datagram(0, 1, payload);
        ASSERT_EQ(audio.AddAudio(d.data(), d.size()), 0);
        ASSERT_TRUE(sink.WaitForBlocks(1));
        const auto block = sink.Blocks()[0];
        ASSERT_EQ(block.size(), 480u);
        EXPECT_EQ(block[2 * 17], ulaw2linear(payload[17]));
        EXPECT_EQ(block[2 * 17 + 1], ulaw2linear(payload[17]));
    }
    // The slot is cleared and released only after `audio` has gone out of scope at the closing
    // brace.
    slot->Set(nullptr);
    slot->RefDel();
}

TEST(ParticipantAudio, FailedWriteReleasesTheDecoderAndTheNextDatagramMakesAnother) {
    std::vector<CAudioCodec*> made;
    CParticipantAudio audio([&](int id) -> CAudioCodec* {
        auto* codec = MakeG711Decoder(id);
        made.push_back(codec);
        return codec;
    });
    const auto d = Datagram(8, 1, {1, 2});
    ASSERT_EQ(audio.AddAudio(d.data(), d.size()), 0);
    ASSERT_EQ(made.size(), 1u);
    // Once its decoder refuses the write, AddAudio returns -1 and drops the decoder; the next
    // datagram asks the factory again.
    made[0]->Close();  // its ring buffer now refuses writes
    EXPECT_EQ(audio.AddAudio(d.data(), d.size()), -1);
    EXPECT_FALSE(audio.HasDecoder());
    EXPECT_EQ(audio.AddAudio(d.data(), d.size()), 0);
    EXPECT_EQ(made.size(), 2u);
}

}  // namespace
