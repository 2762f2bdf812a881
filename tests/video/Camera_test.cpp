// The camera code against a fake device at the level of its calls: the mode picked from what
// the device offers, the crop with zoom, pan and tilt, frames paced by their capture time, a
// device that stops delivering and one that vanishes.
#include <gtest/gtest.h>

#include "foundation/CRefHolder.h"
#include "tests/support/TempFolder.h"
#include "tests/video/FakeV4l2Device.h"
#include "tests/video/VideoSourceTestSupport.h"
#include "tests/video/VideoTestSupport.h"
#include "video/CSeqGrabberQT7.h"
#include "video/CameraMode.h"
#include "video/CodecCodes.h"
#include "video/IOverlayPreview.h"
#include "video/OverlayData.h"

namespace {

using videotest::FakeV4l2Device;

const offered_size_t k640{640, 480, {30, 15, 5}};
const offered_size_t k320{320, 240, {30, 15}};
const offered_size_t k160{160, 120, {30}};

// The cases pin down the rules. An exact size wins; otherwise the smallest size covering both
// sides (176 × 144 → 320 × 240); otherwise the largest. The rate is the slowest offered not below
// ours (10 → 15), or the fastest if all are slower. MJPEG alone becomes YUV420, YUYV is preferred
// at equal size, and missing rates give 0.
TEST(CameraMode, NearestModeTheDeviceOffers) {
    struct Case {
        const char* name;
        std::vector<offered_format_t> offered;
        int width;
        int height;
        double rate;
        std::optional<camera_mode_t> expected;
    } cases[] = {
        {"exact size",
         {{V4L2_PIX_FMT_YUYV, {k640, k320, k160}}},
         160,
         120,
         25,
         camera_mode_t{V4L2_PIX_FMT_YUYV, 160, 120, 30}},
        {"smallest that covers",
         {{V4L2_PIX_FMT_YUYV, {k640, k320, k160}}},
         176,
         144,
         25,
         camera_mode_t{V4L2_PIX_FMT_YUYV, 320, 240, 30}},
        {"none covers: the largest",
         {{V4L2_PIX_FMT_YUYV, {k320, k640, k160}}},
         704,
         576,
         25,
         camera_mode_t{V4L2_PIX_FMT_YUYV, 640, 480, 30}},
        {"slowest rate not below ours",
         {{V4L2_PIX_FMT_YUYV, {k640}}},
         640,
         480,
         10,
         camera_mode_t{V4L2_PIX_FMT_YUYV, 640, 480, 15}},
        {"all too slow: the fastest",
         {{V4L2_PIX_FMT_YUYV, {k640}}},
         640,
         480,
         60,
         camera_mode_t{V4L2_PIX_FMT_YUYV, 640, 480, 30}},
        {"compressed only: converted for us",
         {{V4L2_PIX_FMT_MJPEG, {{1280, 720, {30}}}}},
         320,
         240,
         25,
         camera_mode_t{V4L2_PIX_FMT_YUV420, 1280, 720, 30}},
        {"same size: our format first",
         {{V4L2_PIX_FMT_MJPEG, {k320}}, {V4L2_PIX_FMT_RGB24, {k320}}, {V4L2_PIX_FMT_YUYV, {k320}}},
         320,
         240,
         25,
         camera_mode_t{V4L2_PIX_FMT_YUYV, 320, 240, 30}},
        {"rates not told",
         {{V4L2_PIX_FMT_NV12, {{352, 288, {}}}}},
         176,
         144,
         25,
         camera_mode_t{V4L2_PIX_FMT_NV12, 352, 288, 0}},
        {"nothing offered", {}, 160, 120, 25, std::nullopt},
        {"only empty sizes", {{V4L2_PIX_FMT_YUYV, {{0, 0, {30}}}}}, 160, 120, 25, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseCameraMode(c.offered, c.width, c.height, c.rate), c.expected);
    }
}

// The crop is the largest part of the camera with the picture's shape. For 640 × 480 into 176 ×
// 144 that is 480 × 480 · 11/9 = 586 wide, at (640 − 586)/2 = 27. Zoom 2 halves it to 240 × 320,
// and pan or tilt of ±100 push it to an edge: positive pan to the right, positive tilt to the top.
TEST(CameraMode, SourceRectangleKeepsThePicturesShapeAndFollowsZoom) {
    struct Case {
        int a, b, w, h;
        double zoom;
        int pan, tilt;
        Rect expected;
    } cases[] = {
        {640, 480, 176, 144, 1, 0, 0, MakeRect(0, 27, 480, 27 + 586)},
        {640, 480, 160, 120, 2, 100, 0, MakeRect(120, 320, 360, 640)},
        {640, 480, 160, 120, 2, -100, 100, MakeRect(0, 0, 240, 320)},
        {640, 480, 160, 120, 2, 0, -100, MakeRect(240, 160, 480, 480)},
        {640, 480, 160, 120, 1, 100, 100, MakeRect(0, 0, 480, 640)},  // no zoom: centred
        {320, 480, 160, 120, 1, 0, 0, MakeRect(120, 0, 360, 320)},    // a narrow camera
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "x" << c.b << " zoom " << c.zoom);
        EXPECT_EQ(CameraSourceRect(c.a, c.b, c.w, c.h, c.zoom, c.pan, c.tilt), c.expected);
    }
}

class CameraTest : public testing::Test {
protected:
    // The fake clock is installed before any source reads the time.
    void SetUp() override {
        SetClock(&fClock);
        fDevice.formats = {{V4L2_PIX_FMT_MJPEG, {k640}}, {V4L2_PIX_FMT_YUYV, {k640, k320, k160}}};
    }
    // The source is cleaned up and released before the clock is detached.
    void TearDown() override {
        if (fSource)
            fSource->Cleanup();
        fSource.Reset();
        SetClock(nullptr);
    }

    // Asks for a 176 × 144 picture and then a rate of 10, while the fake device's frames come at
    // 30 a second.
    int Make(const std::string& name = "") {
        fSource =
            CRefHolder<CSeqGrabberQT7>::Adopt(new CSeqGrabberQT7(fHost, fTools, fDevice, name));
        const int status = fSource->Initialise(MakeRect(0, 0, 144, 176), 1.0, codec::kMjpa, 512);
        fSource->SetFrameRate(10);
        fSource->CompressionControl(true);
        return status;
    }

    // `seconds` of a camera delivering 30 frames a second, a pass every tick.
    void Run(double seconds, bool deliver = true) {
        // Sixty ticks a second with a frame every second tick gives 30 frames a second; 4.9
        // seconds is 294 ticks.
        for (int tick = 0; tick < int(seconds * 60); ++tick) {
            if (deliver && tick % 2 == 0)
                fDevice.Deliver(fClock.NowMicros());
            videotest::Pass(fClock, *fSource);
        }
    }

    CFakeClock fClock;
    FakeV4l2Device fDevice;
    videotest::FakeSourceHost fHost;
    videotest::FakePictureTools fTools;
    CRefHolder<CSeqGrabberQT7> fSource;
};

TEST_F(CameraTest, NegotiatesTheModeAndSendsPacedCroppedFrames) {
    ASSERT_EQ(Make(), 0);
    EXPECT_EQ(fSource->Capture().DeviceName(), "Fake Camera");
    EXPECT_EQ(fDevice.requested.pixelformat, uint32_t(V4L2_PIX_FMT_YUYV));
    EXPECT_EQ(fDevice.requested.width, 320u);
    EXPECT_EQ(fDevice.requested.height, 240u);
    EXPECT_EQ(fDevice.requestedRate, 30u);
    EXPECT_TRUE(fDevice.streaming);
    Run(10);
    // 30 delivered a second, 10 taken.
    EXPECT_NEAR(double(fSource->GetFramesTaken()) / 10, 10, 1);
    EXPECT_NEAR(double(fHost.frameSizes.size()) / 10, 10, 1);
    EXPECT_FALSE(fSource->IsCameraHung());
    // The picture is the camera's red.
    const uint32_t pixel = fHost.lastCornerPixel;
    EXPECT_GT((pixel >> 16) & 0xFF, 200u);
    EXPECT_LT((pixel >> 8) & 0xFF, 60u);
}

TEST_F(CameraTest, FramesTheSessionCannotTakeAreNotConverted) {
    ASSERT_EQ(Make(), 0);
    fHost.queueFull = true;
    Run(2);
    EXPECT_EQ(fSource->GetFramesTaken(), 0);
    EXPECT_FALSE(fSource->IsCameraHung());  // frames came, they were only not used
}

// Cleanup runs before each retry replaces the source.
TEST_F(CameraTest, ChosenByNameOrNone) {
    EXPECT_NE(Make("Other Camera"), 0);
    EXPECT_EQ(fSource->GetError(), "no camera called Other Camera");
    EXPECT_EQ(fDevice.opens, fDevice.closes);
    fSource->Cleanup();
    fDevice.formats = {{V4L2_PIX_FMT_H264, {}}};
    EXPECT_NE(Make(), 0);
    EXPECT_EQ(fSource->GetError(), "Fake Camera offers no picture we can use");
    fSource->Cleanup();
    fDevice.vanished = true;
    EXPECT_NE(Make(), 0);
    EXPECT_EQ(fSource->GetError(), "no camera");
}

// One second of frames, then 4.9 seconds without is not yet hung, but 5.1 is.
TEST_F(CameraTest, CameraThatStopsDeliveringIsHungAfterFiveSeconds) {
    ASSERT_EQ(Make(), 0);
    Run(1);
    Run(4.9, false);
    EXPECT_FALSE(fSource->IsCameraHung());
    Run(0.2, false);
    EXPECT_TRUE(fSource->IsCameraHung());
}

TEST_F(CameraTest, CameraThatVanishesIsHungAtOnce) {
    ASSERT_EQ(Make(), 0);
    Run(1);
    const size_t sent = fHost.frameSizes.size();
    fDevice.vanished = true;
    Run(0.1);
    EXPECT_TRUE(fSource->IsCameraHung());
    EXPECT_EQ(fHost.frameSizes.size(), sent);
}

// Red sits in bits 16–23 and blue in the low byte.
bool IsBlue(uint32_t pixel) {
    return (pixel & 0xFF) > 200 && ((pixel >> 16) & 0xFF) < 60;
}
bool IsRed(uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) > 200 && (pixel & 0xFF) < 60;
}

// The left half of the camera is blue and the right red. The reader captures zoom, pan and tilt by
// reference, so changing them between runs changes what the source reads on its next passes.
TEST_F(CameraTest, ImageControlValuesMoveTheCrop) {
    fDevice.blueLeftHalf = true;
    double zoom = 0;  // no image-control window yet
    int pan = 0, tilt = 0;
    ASSERT_EQ(Make(), 0);
    fSource->SetControlReader([&](double& z, int& p, int& t) {
        z = zoom;
        p = pan;
        t = tilt;
    });
    // A 320 × 240 camera into a 176 × 144 picture: the widest 11:9 part, centred, on an even
    // column.
    Run(0.5);
    EXPECT_EQ(fSource->GetSourceRect(), MakeRect(0, 12, 240, 306));
    EXPECT_TRUE(IsBlue(fHost.lastCornerPixel));
    struct Case {
        double zoom;
        int pan;
        int tilt;
        Rect rect;
        bool blueCorner;
    } cases[] = {
        {2, -100, 0, MakeRect(60, 0, 180, 146), true},     // the left edge: all blue
        {2, 100, 0, MakeRect(60, 174, 180, 320), false},   // the right edge: all red
        {2, 100, 100, MakeRect(0, 174, 120, 320), false},  // and the top
        {2, 100, -100, MakeRect(120, 174, 240, 320), false},
        {1, 100, 100, MakeRect(0, 12, 240, 306), true},  // no zoom: pan and tilt do nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.pan << " " << c.tilt);
        zoom = c.zoom;
        pan = c.pan;
        tilt = c.tilt;
        Run(0.5);
        EXPECT_EQ(fSource->GetSourceRect(), c.rect);
        EXPECT_EQ(IsBlue(fHost.lastCornerPixel), c.blueCorner);
        EXPECT_EQ(IsRed(fHost.lastCornerPixel), !c.blueCorner);
    }
}

class RecordingPreview : public IOverlayPreview {
public:
    int frames = 0;
    uint32_t corner = 0;
    // Keeps the picture's top-left pixel so the test can see whether the overlay was laid over it.
    void DrawFrame(const CGWorld& picture) override {
        ++frames;
        corner = picture.Row(0)[0];
    }
};

// The fake tools give the logo pure white. While the dialog is set, both the dialog and the
// session get the bare red picture. Removing the dialog stops its frames and brings the overlay
// back.
TEST_F(CameraTest, OverlayIsLaidOverThePicturesUnlessTheDialogShowsThem) {
    TempFolder folder;
    const std::string logo = folder.File("logo.png");
    videotest::WriteFile(logo, {1});
    fTools.colours = {{"logo.png", 0xFFFFFFFFu}};
    ASSERT_EQ(Make(), 0);
    ASSERT_EQ(fSource->MakeOverlay(logo, 3, OverlayData_t::kTopLeft), 0);
    fSource->SetOverlay(0, true);
    Run(0.5);
    EXPECT_EQ(fHost.lastCornerPixel & 0xFFFFFF, 0xFFFFFFu);  // weight 0: the overlay alone

    RecordingPreview dialog;
    fSource->SetOverlayDialog(&dialog);
    Run(0.5);
    EXPECT_GT(dialog.frames, 0);
    EXPECT_TRUE(IsRed(dialog.corner));  // the dialog gets the bare picture
    EXPECT_TRUE(IsRed(fHost.lastCornerPixel));

    fSource->SetOverlayDialog(nullptr);
    const int shown = dialog.frames;
    Run(0.5);
    EXPECT_EQ(dialog.frames, shown);
    EXPECT_EQ(fHost.lastCornerPixel & 0xFFFFFF, 0xFFFFFFu);

    // A file that cannot be read lays nothing over the picture.
    EXPECT_NE(fSource->MakeOverlay(folder.File("damaged.png"), 3, 1), 0);
    Run(0.5);
    EXPECT_TRUE(IsRed(fHost.lastCornerPixel));
}

}  // namespace
