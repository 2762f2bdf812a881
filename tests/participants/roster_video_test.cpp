// The roster's part in receiving video: datagrams reach the participant at their source
// address, its records' description builds the decoder, and its counters reach our entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/CClock.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/CClientVideoLink.h"
#include "participants/IVideoFrameObserver.h"
#include "tests/participants/Announcements.h"
#include "tests/participants/FakeRosterContext.h"
#include "tests/participants/KeptFrames.h"
#include "video/CVideoCodec.h"
#include "video/CodecCodes.h"
#include "video/TamlinColorData.h"
#include "video/VideoDecoderFactory.h"
#include "video/VideoFragmenter.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CFrameCounter : public IVideoFrameObserver {
public:
    void VideoFrameDecoded(CClient& client, const CGWorld& image) override {
        names.emplace_back(client.GetUserName());
        width = image.Width();
    }
    bool VideoWindowWanted(CClient&) override {
        ++windowsWanted;
        return windowAvailable;
    }
    void VideoImageChanged(CClient&, CGWorld* image) override {
        images.push_back(image ? image->Width() : 0);
    }
    std::vector<std::string> names;
    int width = 0;
    int windowsWanted = 0;
    bool windowAvailable = true;
    std::vector<int> images;  // the width of each picture given, 0 for none
};

constexpr const char* kAlice = "10.0.0.1";

// Alice's record at `sequence`, describing Motion JPEG at 32 x 16 while she sends.
Bytes AliceRecord(uint32_t sequence, uint32_t version) {
    oc_build_t build;
    build.source.publicAddress = Addr(kAlice);
    build.source.localPort = 7648;
    build.source.sequence = sequence;
    build.version = version;
    build.nickname = "alice";
    build.versionText = "Test 1.0";
    build.sendMode = kSendModeVideo;
    build.videoDescription = EncodeColorData(MakeColorData(1, 16, 32, codec::kMJPG));
    Bytes buffer(2048);
    buffer.resize(BuildOpenContinue(build, buffer));
    return buffer;
}

// One frame of `size` bytes from `from`, cut into 75-byte datagrams from `firstSequence` on.
std::vector<Bytes> Fragments(const char* from, uint16_t frameNumber, uint32_t size,
                             uint32_t firstSequence) {
    const Bytes frame(size, uint8_t(frameNumber));
    VideoFragmentSource source;
    source.srcAddress = Addr(from);
    source.srcPort = 7648;
    source.frameNumber = frameNumber;
    source.codecGeneration = 1;
    source.firstSequence = firstSequence;
    return FragmentFrame(VideoFrame{frame.data(), size, true}, source, 75);
}

class RosterVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&clock);
        roster.SetVideoDecoderFactory(factory);
        roster.SetVideoObserver(&observer);
    }
    void TearDown() override { SetClock(nullptr); }

    void Add(const std::vector<Bytes>& datagrams, std::vector<size_t> skip = {}) {
        for (size_t i = 0; i < datagrams.size(); ++i) {
            if (std::find(skip.begin(), skip.end(), i) == skip.end())
                roster.AddVideo(datagrams[i]);
        }
    }

    CFakeClock clock;
    FakeRosterContext context;
    CKeptFramesFactory factory;  // outlives the roster and its decoders
    CFrameCounter observer;
    CClientList roster{context};
};

TEST_F(RosterVideoTest, VideoFromAnUnknownAddressCreatesNobody) {
    Add(Fragments(kAlice, 1, 100, 5));
    EXPECT_EQ(roster.Count(), 0u);
    EXPECT_TRUE(factory.codes.empty());
}

TEST_F(RosterVideoTest, FramesReachTheDecoderAndTheCountersReachOurEntry) {
    roster.UpdateClient(AliceRecord(10, 1));
    CClient* alice = roster.FindClient(Addr(kAlice), false);
    ASSERT_NE(alice, nullptr);
    // The description block built the decoder for its code.
    ASSERT_EQ(factory.codes.size(), 1u);
    EXPECT_EQ(factory.codes[0], codec::kMJPG);
    EXPECT_EQ(alice->GetVideoCodec(), codec::kMJPG);

    // 25 bytes per datagram: sequences 11, 12, 13.
    const std::vector<Bytes> first = Fragments(kAlice, 1, 70, 11);
    ASSERT_EQ(first.size(), 3u);
    Add(first);
    ASSERT_EQ(factory.frames.size(), 1u);
    EXPECT_EQ(factory.frames[0], Bytes(70, 1));
    EXPECT_EQ(observer.names, std::vector<std::string>{"alice"});
    EXPECT_EQ(observer.width, 32);

    // The next record takes the next sequence number; then one of three fragments is lost.
    roster.UpdateClient(AliceRecord(14, 1));
    Add(Fragments(kAlice, 2, 70, 15), {1});
    const clientinfo_t entry = alice->GetClientInfo();
    EXPECT_EQ(entry.video_expected, 4);  // 14 (the record) .. 17
    EXPECT_EQ(entry.video_received, 3);
    EXPECT_EQ(factory.frames.size(), 1u);

    // The incomplete frame is dropped when the next one begins.
    Add(Fragments(kAlice, 3, 70, 18));
    EXPECT_EQ(factory.frames.size(), 2u);
    const ClientVideoCounters& counters = alice->Video().Video().GetCounters();
    EXPECT_EQ(counters.lostDatagrams, 1u);
    EXPECT_EQ(counters.droppedFrames, 1u);
    EXPECT_EQ(counters.decodedFrames, 2u);
}

TEST_F(RosterVideoTest, NothingIsDecodedWithoutTheViewingWish) {
    context.autoOpen = false;
    roster.UpdateClient(AliceRecord(10, 1));
    Add(Fragments(kAlice, 1, 70, 11));
    EXPECT_TRUE(factory.frames.empty());
    CClient* alice = roster.FindClient(Addr(kAlice), false);
    ASSERT_NE(alice, nullptr);
    alice->SetViewingWish(true);
    Add(Fragments(kAlice, 2, 70, 14));
    EXPECT_EQ(factory.frames.size(), 1u);
}

// The window is asked for with the first frame, is given the decoder's picture, and loses it
// when the window closes: the decoder goes, the viewing wish is cleared, and our entry for
// the participant asks for no more video.
TEST_F(RosterVideoTest, TheWindowGetsThePictureAndClosingItStopsTheVideo) {
    roster.UpdateClient(AliceRecord(10, 1));
    CClient* alice = roster.FindClient(Addr(kAlice), false);
    ASSERT_NE(alice, nullptr);
    Add(Fragments(kAlice, 1, 70, 11));
    EXPECT_EQ(observer.windowsWanted, 1);
    EXPECT_EQ(observer.images, std::vector<int>{32});
    EXPECT_EQ(alice->GetClientInfo().viewing, 1);

    alice->SetHasVideoWindow(true);
    alice->WindowClosed();
    EXPECT_EQ(observer.images, (std::vector<int>{32, 0}));
    EXPECT_EQ(alice->Video().Video().GetDecoder(), nullptr);
    EXPECT_FALSE(alice->GetViewingWish());
    EXPECT_FALSE(alice->HasVideoWindow());
    EXPECT_EQ(alice->GetClientInfo().viewing, 0);
    Add(Fragments(kAlice, 2, 70, 14));
    EXPECT_EQ(factory.frames.size(), 1u);
}

// No window to draw into: the decoder is not started, and each frame asks again.
TEST_F(RosterVideoTest, WithoutAWindowNothingIsDecoded) {
    observer.windowAvailable = false;
    roster.UpdateClient(AliceRecord(10, 1));
    Add(Fragments(kAlice, 1, 70, 11));
    Add(Fragments(kAlice, 2, 70, 14));
    EXPECT_EQ(observer.windowsWanted, 2);
    EXPECT_TRUE(observer.images.empty());
}

}  // namespace
