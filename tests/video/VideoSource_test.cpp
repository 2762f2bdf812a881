// The local video pipeline driven by hand: pacing, who is sent what, freezing, stopping,
// decorations and the geometry they keep to.
#include "video/CVideoSource.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "foundation/CRefHolder.h"
#include "tests/support/TempFolder.h"
#include "tests/video/VideoSourceTestSupport.h"
#include "video/CPacedSource.h"
#include "video/CodecCodes.h"
#include "video/FramePacer.h"

namespace {

using videotest::FakePictureTools;
using videotest::FakeSourceHost;

// Fixture for the paced video source: one fake clock, one fake host that records what it is sent
// and shown, and one fake set of picture tools, shared by `fSource` and the tests that inspect
// them.
class VideoSourceTest : public testing::Test {
protected:
    // The fake clock is installed before any source exists, so the pacing of every source made in
    // a test follows the ticks that `Run` steps through rather than real time.
    void SetUp() override { SetClock(&fClock); }
    // The source is cleaned up and released before the clock is removed, so it never runs without
    // a clock; the next test then starts with no clock of this fixture's left installed.
    void TearDown() override {
        if (fSource)
            fSource->Cleanup();
        fSource.Reset();
        SetClock(nullptr);
    }

    // Builds, initialises and starts a fresh source on the fixture's host and tools, replacing any
    // earlier one in `fSource`. The rectangle is given as top, left, bottom, right, so height
    // comes before width (120, 160 for a 160 × 120 picture). Compression is switched on here, so
    // tests that want it off must say so after `Make`.
    CPacedSource& Make(double rate, int width = 160, int height = 120,
                       uint32_t codec = codec::kMjpa) {
        fSource = CRefHolder<CPacedSource>::Adopt(new CPacedSource(fHost, fTools));
        EXPECT_EQ(fSource->Initialise(MakeRect(0, 0, height, width), 1.0, codec, 512), 0);
        fSource->SetFrameRate(rate);
        fSource->CompressionControl(true);
        EXPECT_EQ(fSource->Start(), 0);
        return *fSource;
    }

    // `seconds` of passes one tick apart.
    void Run(double seconds) {
        // Sixty passes make one simulated second, truncated: `Run(20)` makes 1200 passes and
        // `Run(0.5)` makes 30.
        for (int tick = 0; tick < int(seconds * 60); ++tick)
            videotest::Pass(fClock, *fSource);
    }

    CFakeClock fClock;
    FakeSourceHost fHost;
    FakePictureTools fTools;
    CRefHolder<CPacedSource> fSource;
};

// Each rate runs 20 simulated seconds on a fresh host. Both the frames the host received and the
// source's own measured rate must be within a tenth of the chosen rate, the sent counter must
// match the host's count exactly, and nothing may fail.
TEST_F(VideoSourceTest, SendsAtTheChosenRateAndMeasuresIt) {
    for (double rate : {5.0, 10.0, 25.0}) {
        SCOPED_TRACE(rate);
        fHost = FakeSourceHost{};
        Make(rate);
        Run(20);
        // At 10 frames a second this allows 9 to 11 a second, that is 180 to 220 frames over the
        // 20 seconds.
        const double sent = double(fHost.frameSizes.size()) / 20;
        EXPECT_NEAR(sent, rate, rate * 0.1);
        EXPECT_NEAR(fSource->GetFrameRate(), rate, rate * 0.1);
        EXPECT_EQ(fSource->GetCounters().sent, int(fHost.frameSizes.size()));
        EXPECT_EQ(fSource->GetCounters().failed, 0);
        // `Make` replaces `fSource` on the next pass of the loop, and `TearDown` only cleans up
        // the last source, so each source is cleaned up here.
        fSource->Cleanup();
    }
}

// Each case sets what the host reports and whether compression is on, then runs two seconds. A
// full queue stops the local picture as well as sending, while a missing session, no viewers or
// compression off stop only sending.
TEST_F(VideoSourceTest, CompressesOnlyWhatTheSessionCanTakeAndSomeoneWatches) {
    struct Case {
        const char* name;
        bool session;
        bool viewers;
        bool queueFull;
        bool compressing;
        bool sent;
        bool shown;
    } cases[] = {
        {"watched", true, true, false, true, true, true},
        {"nobody watches", true, false, false, true, false, true},
        {"queue full", true, true, true, true, false, false},
        {"no session", false, true, false, true, false, true},
        {"compression off", true, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fHost = FakeSourceHost{};
        fHost.session = c.session;
        fHost.viewers = c.viewers;
        fHost.queueFull = c.queueFull;
        Make(10);
        // Applied after `Make`, which always turns compression on, so the case's own setting is
        // the one in force while `Run` is going.
        fSource->CompressionControl(c.compressing);
        Run(2);
        EXPECT_EQ(!fHost.frameSizes.empty(), c.sent);
        EXPECT_EQ(fHost.shown > 0, c.shown);
        const CVideoSource::counters_t& counters = fSource->GetCounters();
        // Unwatched pictures are counted only when a session exists and nobody watches; skipped
        // ones only when the queue is full.
        EXPECT_EQ(counters.unwatched > 0, c.session && !c.viewers);
        EXPECT_EQ(counters.skipped > 0, c.queueFull);
        fSource->Cleanup();
    }
}

TEST_F(VideoSourceTest, FrozenPictureIsSentAgainEveryTenSeconds) {
    Make(10);
    Run(1);
    const int drawn = fSource->GetPicturesDrawn();
    // Only the sends made after freezing are timed from here on.
    fHost.sendTicks.clear();
    fSource->FreezeVideo(true);
    // 90 seconds is 5400 ticks; gaps of 600 to 1300 ticks leave room for at least four resends,
    // which the assertion below demands.
    Run(90);
    // The same picture goes again no sooner than 600 ticks after the last, at the first pass
    // that finds the measured rate down to a tenth of a frame a second; never drawn anew.
    ASSERT_GE(fHost.sendTicks.size(), 4u);
    for (size_t i = 1; i < fHost.sendTicks.size(); ++i) {
        EXPECT_GE(fHost.sendTicks[i] - fHost.sendTicks[i - 1], 600u);
        EXPECT_LE(fHost.sendTicks[i] - fHost.sendTicks[i - 1], 1300u);
    }
    // While frozen the same picture is resent, so the drawn count stays where it was before the
    // freeze.
    EXPECT_EQ(fSource->GetPicturesDrawn(), drawn);
    EXPECT_LE(fSource->GetFrameRate(), 1.0);

    // After unfreezing, drawing resumes: five seconds at 10 a second should give about 50 frames,
    // and more than 10 is required.
    fSource->FreezeVideo(false);
    fHost.frameSizes.clear();
    Run(5);
    EXPECT_GT(fSource->GetPicturesDrawn(), drawn);
    EXPECT_GT(fHost.frameSizes.size(), 10u);
}

TEST_F(VideoSourceTest, StoppedOrPausedSourceSendsNothing) {
    Make(10);
    // Start and Stop return 0 when the state changes and -1 when the source is already in that
    // state.
    EXPECT_EQ(fSource->Start(), -1);  // already started, and stays so
    EXPECT_FALSE(fSource->IsStopped());
    EXPECT_EQ(fSource->Stop(), 0);
    EXPECT_EQ(fSource->Stop(), -1);
    Run(2);
    EXPECT_TRUE(fHost.frameSizes.empty());
    EXPECT_EQ(fHost.shown, 0);

    // A stopped source can be started again. Pausing holds back sending without stopping the
    // source, and resuming brings sending back.
    EXPECT_EQ(fSource->Start(), 0);
    fSource->Pause(true);
    Run(2);
    EXPECT_TRUE(fHost.frameSizes.empty());
    fSource->Pause(false);
    Run(2);
    EXPECT_FALSE(fHost.frameSizes.empty());
}

// With the local video stopped, pictures are still shown (about 50 in five seconds at 10 a second,
// more than 40 required), but none are previewed and the measured rate stays below 0.1.
TEST_F(VideoSourceTest, HiddenPreviewLeavesTheMeasuredRateNearZero) {
    Make(10);
    fSource->StopLocalVid();
    Run(5);
    EXPECT_GT(fHost.shown, 40);
    EXPECT_EQ(fHost.previewed, 0);
    EXPECT_LT(fSource->GetFrameRate(), 0.1);
}

// Only the lowest byte of the corner pixel is compared: for example 200 before the change must
// become 100 after it.
TEST_F(VideoSourceTest, BrightnessAppliesToLivePicturesOnly) {
    Make(10);
    Run(1);
    const uint32_t plain = fHost.lastCornerPixel;
    fSource->SetBrightness(-100);  // halves every channel
    Run(1);
    EXPECT_EQ(fHost.lastCornerPixel & 0xFF, (plain & 0xFF) / 2);
}

// Scale 2.0 on a 352 × 288 picture; an empty banner draws no text at all. The text is expected at
// size 20, with its baseline 4 pixels above the band's bottom row (276) and 4 pixels in from the
// left.
TEST_F(VideoSourceTest, BannerGoesOnTheFourByThreeBandAtTheScaledSize) {
    fSource = CRefHolder<CPacedSource>::Adopt(new CPacedSource(fHost, fTools));
    ASSERT_EQ(fSource->Initialise(MakeRect(0, 0, 288, 352), 2.0, codec::kMjpa, 512), 0);
    fSource->SetFrameRate(10);
    // Unlike `Make`, this source is started without compression control and the return value of
    // Start is not checked.
    fSource->Start();
    fSource->SetBanner(true, "");
    Run(1);
    EXPECT_TRUE(fTools.texts.empty());  // nothing to write
    fSource->SetBanner(true, "Grüße");
    Run(1);
    ASSERT_FALSE(fTools.texts.empty());
    EXPECT_EQ(fTools.texts.back().text, "Grüße");
    EXPECT_EQ(fTools.texts.back().size, 20);
    // The band of a 352 × 288 picture is rows 12 to 276.
    EXPECT_EQ(fTools.texts.back().baseline.v, 276 - 4);
    EXPECT_EQ(fTools.texts.back().baseline.h, 4);
}

// A throwaway bundle holds a `Green.png` whose bytes are no picture; the fake tools map that file
// name to a solid colour, so the blended pixel can be predicted. `ZORVI_BUNDLE_DIR` points the
// source at this bundle.
TEST_F(VideoSourceTest, CountryFlagIsBlendedIntoTheTopLeftOfTheBand) {
    TempFolder bundle;
    std::filesystem::create_directories(bundle.File("Resources/Flags/World"));
    std::ofstream(bundle.File("Resources/Flags/World/Green.png")) << "x";
    setenv("ZORVI_BUNDLE_DIR", bundle.Path().c_str(), 1);
    fTools.colours = {{"Green.png", 0xFF00FF00u}};
    Make(10);
    // A file missing from the bundle and an empty name are both refused, and no flag is held
    // afterwards.
    EXPECT_NE(fSource->SetCountryFlag("World:Missing.png"), 0);
    EXPECT_NE(fSource->SetCountryFlag(""), 0);
    EXPECT_FALSE(fSource->HasCountryFlag());
    ASSERT_EQ(fSource->SetCountryFlag("World:Green.png"), 0);
    Run(0.5);
    // A 160 × 120 picture is already 4:3, so its band is the whole picture and (10, 10) lies in
    // the top-left corner where the flag is placed.
    const uint32_t without = fSource->Row(10)[10];  // the show-flag preference is off
    fSource->SetShowFlag(true);
    Run(0.5);
    const uint32_t with = fSource->Row(10)[10];
    // Cleared so that tests run later do not see this bundle.
    unsetenv("ZORVI_BUNDLE_DIR");
    // The flag's share is 155 of 255: green rises, the rest falls.
    EXPECT_GT((with >> 8) & 0xFF, (without >> 8) & 0xFF);
}

// `PictureBounds` multiplies the pane's sides by the scale, for example 176 × 144 at 3 gives 528 ×
// 432. `FourByThreeArea` leaves a 320 × 240 picture whole; for 352 × 288 the 4:3 height is 264, so
// (288 − 264) / 2 = 12 rows are cut from the top and from the bottom, leaving rows 12 to 276.
TEST(VideoSourceGeometry, PictureSizesAndBands) {
    struct Size {
        int pane[2];
        double scale;
        int width;
        int height;
    } sizes[] = {{{160, 120}, 0.5, 80, 60},
                 {{160, 120}, 4, 640, 480},
                 {{176, 144}, 0.5, 88, 72},
                 {{176, 144}, 3, 528, 432},
                 {{176, 144}, 4, 704, 576}};
    for (const Size& s : sizes) {
        const Rect bounds = CVideoSource::PictureBounds(s.pane[0], s.pane[1], s.scale);
        EXPECT_EQ(bounds.Width(), s.width);
        EXPECT_EQ(bounds.Height(), s.height);
    }
    EXPECT_EQ(CVideoSource::FourByThreeArea(MakeRect(0, 0, 240, 320)), MakeRect(0, 0, 240, 320));
    EXPECT_EQ(CVideoSource::FourByThreeArea(MakeRect(0, 0, 288, 352)), MakeRect(12, 0, 276, 352));
}

}  // namespace

namespace {

// In the table each accepted time lands on its nearest grid step (50 → 60, 130 → 120, and 150,
// halfway, → 180). A second time on a step already taken (61, 185) is refused. 20, which comes
// after 185, goes back in time and starts the grid again from 0.
TEST(FramePacer, TakesOneSamplePerGridStepAndStartsAgainAfterARestart) {
    struct Sample {
        int64_t time;
        bool taken;
        int64_t grid;
    };
    // 10 frames a second on a time scale of 600: grid steps of 60.
    const Sample samples[] = {{0, true, 0},     {50, true, 60},   {61, false, 0},
                              {130, true, 120}, {150, true, 180}, {185, false, 0},
                              {20, true, 0},    {40, true, 60},   {70, false, 0}};
    CFramePacer pacer;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.time);
        int64_t grid = -1;
        EXPECT_EQ(pacer.Accept(s.time, 600, 10.0, &grid), s.taken);
        if (s.taken) {
            EXPECT_EQ(grid, s.grid);
        }
    }
    // With a time scale of 0 there is no grid, so no sample is accepted.
    EXPECT_FALSE(pacer.Accept(1000, 0, 10.0));  // no time scale: nothing is taken
}

}  // namespace
