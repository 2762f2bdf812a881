// Video between real zorvi-cli processes through the test reflector, over loopback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/VideoCompare.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/TempFolder.h"
#include "video/CGWorld.h"
#include "video/PictureFile.h"

namespace {

constexpr int kJoinMs = 15'000;
constexpr int kEventMs = 10'000;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Frames after the first one decoded before the snapshot: every sender codes a full picture
// at least every 30 frames, so a receiver that came in mid-stream has a whole one by then.
constexpr int kFramesBeforeSnapshot = 35;

class VideoEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        port = StartTestReflector(reflector, kEventMs);
        ASSERT_GT(port, 0);
    }

    std::unique_ptr<CPeerProcess> Client(const std::string& name, int host,
                                         std::vector<std::string> extra) {
        std::vector<std::string> arguments = {"--send-kbps", "4000", "--recv-kbps", "4000"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return StartCliClient(port, name, host, arguments);
    }

    // Alice sends `source` with `codec` at `fps`; bob watches everybody.
    void Start(const std::string& source, const std::string& codec, int fps,
               std::vector<std::string> bobExtra = {"--view-all"}) {
        alice = Client(
            "alice", 2,
            {"--send-video", source, "--video-codec", codec, "--video-size",
             std::to_string(kWidth) + "x" + std::to_string(kHeight), "--fps", std::to_string(fps)});
        bob = Client("bob", 3, bobExtra);
        ASSERT_FALSE(alice->WaitFor({"participant-joined", "\"bob\""}, kJoinMs).empty());
        ASSERT_FALSE(bob->WaitFor({"participant-joined", "\"alice\""}, kJoinMs).empty());
    }

    // Alice leaves: her final count of frames sent, and bob's final counters of her video.
    void Finish(std::string& received, std::string& sent) {
        alice->WriteLine("quit");
        sent = alice->WaitFor({"\"video-stats\"", "\"final\":true"}, kEventMs);
        EXPECT_EQ(alice->WaitForExit(kEventMs), 0);
        received = bob->WaitFor({"\"video-received\"", "\"alice\"", "\"final\":true"}, kEventMs);
        bob->WriteLine("quit");
        EXPECT_EQ(bob->WaitForExit(kEventMs), 0);
    }

    CPeerProcess reflector;
    int port = 0;
    std::unique_ptr<CPeerProcess> alice;
    std::unique_ptr<CPeerProcess> bob;
};

struct codec_case_t {
    const char* name;
    const char* wireCode;
    int fps;
    double minPsnr;
};

// H.264 receivers need the parameter block on the first frame they decode; at 5 frames per
// second every frame carries it.
const codec_case_t kCodecCases[] = {
    {"mjpeg", "MJPG", 15, 30.0},
    {"h263", "VX1K", 15, 30.0},
    {"h264", "avc1", 5, 30.0},
};

TEST_F(VideoEndToEnd, EveryFrameIsDecodedAndTheSnapshotMatchesThePicture) {
    for (const codec_case_t& c : kCodecCases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        CGWorld scene(MakeRect(0, 0, kHeight, kWidth));
        DrawScene(scene);
        ASSERT_TRUE(SavePngFile(scene, folder.File("scene.png")));

        Start(folder.File("scene.png"), c.name, c.fps);
        const std::string first = bob->WaitFor({"\"video-frame\"", "\"alice\""}, kJoinMs);
        ASSERT_FALSE(first.empty());
        EXPECT_NE(first.find(std::string("\"codec\":\"") + c.wireCode + "\""), std::string::npos);
        EXPECT_NE(first.find("\"width\":320,\"height\":240"), std::string::npos);
        EXPECT_NE(first.find("\"key\":true"), std::string::npos);
        EXPECT_GE(JsonNumber(first, "decode_us"), 0);

        const std::string frame = "\"frames\":" + std::to_string(kFramesBeforeSnapshot);
        ASSERT_FALSE(bob->WaitFor({"\"video-frame\"", frame}, 30'000).empty());
        bob->WriteLine("snapshot alice " + folder.File("snapshot.png"));
        ASSERT_FALSE(bob->WaitFor({"\"snapshot\"", "\"alice\""}, kEventMs).empty());
        CGWorld snapshot(MakeRect(0, 0, kHeight, kWidth));
        ASSERT_TRUE(LoadPictureFile(folder.File("snapshot.png"), snapshot));
        EXPECT_GT(Psnr(scene, snapshot), c.minPsnr);

        std::string received;
        std::string sent;
        Finish(received, sent);
        ASSERT_FALSE(sent.empty());
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(JsonNumber(sent, "failed"), 0);
        EXPECT_EQ(JsonNumber(received, "decode_errors"), 0);
        EXPECT_EQ(JsonNumber(received, "dropped"), 0);
        EXPECT_EQ(JsonNumber(received, "lost"), 0);
        // Bob watched from the start: every frame alice queued was decoded, but perhaps the
        // last one, which may still have been in alice's queue when she left.
        EXPECT_GE(JsonNumber(received, "decoded"), JsonNumber(sent, "sent") - 1);
        EXPECT_LE(JsonNumber(received, "decoded"), JsonNumber(sent, "sent"));
        alice.reset();
        bob.reset();
    }
}

TEST_F(VideoEndToEnd, OnlyWatchersAreSentVideo) {
    Start("pattern", "mjpeg", 15, {});
    // Nobody watches alice: her frames are coded but not sent.
    alice->WriteLine("video-stats");
    const std::string idle = alice->WaitFor({"\"video-stats\""}, kEventMs);
    EXPECT_EQ(JsonNumber(idle, "sent"), 0);

    bob->WriteLine("view alice");
    ASSERT_FALSE(
        bob->WaitFor({"\"video-frame\"", "\"alice\"", "\"codec\":\"MJPG\""}, kJoinMs).empty());
    ASSERT_FALSE(bob->WaitFor({"\"video-frame\"", "\"frames\":10}"}, kEventMs).empty());

    bob->WriteLine("unview alice");
    bob->WriteLine("view nobody");
    EXPECT_FALSE(bob->WaitFor({"\"error\"", "no participant called nobody"}, kEventMs).empty());
    // Once bob's record says so, alice stops sending: only her count of unwatched frames
    // grows from one report to the next.
    alice->WriteLine("video-stats");
    std::string previous = alice->WaitFor({"\"video-stats\""}, kEventMs);
    bool stopped = false;
    std::string ignored;
    // Bob's record goes out every 3 seconds; the wait is bounded by time, not by reports.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!stopped && std::chrono::steady_clock::now() < deadline) {
        bob->ReadLine(ignored, 250);  // a pause of at most 250 ms between reports
        alice->WriteLine("video-stats");
        const std::string now = alice->WaitFor({"\"video-stats\""}, kEventMs);
        stopped = JsonNumber(now, "sent") == JsonNumber(previous, "sent") &&
                  JsonNumber(now, "unwatched") > JsonNumber(previous, "unwatched");
        previous = now;
    }
    EXPECT_TRUE(stopped);
}

TEST_F(VideoEndToEnd, SnapshotWithoutAPictureIsAnError) {
    Start("pattern", "mjpeg", 15, {});
    bob->WriteLine("snapshot alice /nonexistent-folder/x.png");
    EXPECT_FALSE(bob->WaitFor({"\"error\"", "no picture from alice yet"}, kEventMs).empty());
    bob->WriteLine("snapshot alice");
    EXPECT_FALSE(bob->WaitFor({"\"error\"", "snapshot wants NAME FILE.png"}, kEventMs).empty());
}

}  // namespace
