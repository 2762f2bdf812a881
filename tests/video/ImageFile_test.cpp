// The still-picture source: one picture, the built-in one, and slide shows of a folder.
#include "video/CImageFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "foundation/CRefHolder.h"
#include "tests/support/TempFolder.h"
#include "tests/video/VideoSourceTestSupport.h"
#include "video/CodecCodes.h"

namespace {

using videotest::FakePictureTools;
using videotest::FakeSourceHost;

// Tests compare file names only, since the source reports full paths.
std::string Name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

class ImageFileTest : public testing::Test {
protected:
    // The built-in picture is an empty file under a bundle folder found through ZORVI_BUNDLE_DIR.
    // The fake picture tools map file names to the colour their corner pixel shows, which is how a
    // test can tell which picture reached the host.
    void SetUp() override {
        SetClock(&fClock);
        std::filesystem::create_directories(fBundle.File("Resources"));
        Touch(fBundle.File("Resources/zorviwdaisy.gif"));
        setenv("ZORVI_BUNDLE_DIR", fBundle.Path().c_str(), 1);
        fTools.colours = {{"zorviwdaisy.gif", 0xFFFFFF00u}};
    }
    // Cleanup runs before the holder lets go of the source. The clock is cleared last so no later
    // test sees this fake one.
    void TearDown() override {
        if (fSource)
            fSource->Cleanup();
        fSource.Reset();
        unsetenv("ZORVI_BUNDLE_DIR");
        SetClock(nullptr);
    }

    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

    // The calls run in a fixed order: Initialise with a 120×160 picture, then frame rate,
    // compression, the picture choice and Start. Any earlier source is replaced.
    CImageFile& Make(const image_options_t& options) {
        fSource = CRefHolder<CImageFile>::Adopt(new CImageFile(fHost, fTools));
        EXPECT_EQ(fSource->Initialise(MakeRect(0, 0, 120, 160), 1.0, codec::kMjpa, 512), 0);
        fSource->SetFrameRate(10);
        fSource->CompressionControl(true);
        EXPECT_EQ(fSource->SetVideoSettings(options), 0);
        fSource->Start();
        return *fSource;
    }

    // Makes seconds × 60 passes, each one advancing the fake clock and letting the source run:
    // 10.5 seconds gives 630 passes.
    void Run(double seconds) {
        for (int tick = 0; tick < int(seconds * 60); ++tick)
            videotest::Pass(fClock, *fSource);
    }

    // A folder of `names`, each an existing file.
    std::string Folder(const std::vector<std::string>& names) {
        // Every folder is the same "slides" path, so a test that needs a fresh one removes it
        // first.
        const std::string folder = fFiles.File("slides");
        std::filesystem::create_directories(folder);
        for (const std::string& name : names)
            Touch(folder + "/" + name);
        return folder;
    }

    CFakeClock fClock;
    FakeSourceHost fHost;
    FakePictureTools fTools;
    TempFolder fBundle;
    TempFolder fFiles;
    CRefHolder<CImageFile> fSource;
};

TEST_F(ImageFileTest, StillIsDrawnOnceAndHandedOnEveryTwoSeconds) {
    Touch(fFiles.File("still.png"));
    fTools.colours.push_back({"still.png", 0xFF00FF00u});
    image_options_t options;
    options.selector = image_options_t::kFile;
    options.file = fFiles.File("still.png");
    Make(options);
    EXPECT_FALSE(fSource->IsDefaultSource());
    Run(10.5);
    EXPECT_EQ(fTools.drawn, std::vector<std::string>{"still.png"});
    // At once, then every two seconds (and a tick).
    EXPECT_GE(fHost.frameSizes.size(), 5u);
    EXPECT_LE(fHost.frameSizes.size(), 6u);
    EXPECT_EQ(fHost.lastCornerPixel, 0xFF00FF00u);
}

TEST_F(ImageFileTest, UnreadableFileShowsTheBuiltInPictureAndIsReported) {
    image_options_t options;
    options.selector = image_options_t::kFile;
    options.file = fFiles.File("missing.png");
    Make(options);
    Run(1);
    // The missing file falls back to the built-in picture, and its colour is the one that reaches
    // the host.
    EXPECT_EQ(Name(fSource->GetCurrentPicture()), "zorviwdaisy.gif");
    EXPECT_EQ(fHost.lastCornerPixel, 0xFFFFFF00u);
    EXPECT_EQ(fSource->TakeUnreadable(), std::vector<std::string>{fFiles.File("missing.png")});
    // TakeUnreadable empties the list, so a second call returns nothing.
    EXPECT_TRUE(fSource->TakeUnreadable().empty());
}

TEST_F(ImageFileTest, SlideShowRunsInNameOrderIgnoringCaseAndSkipsDamagedPictures) {
    image_options_t options;
    options.selector = image_options_t::kFolder;
    // Sorted without regard to case, the order is A.png, b.jpg, c.webp. damaged.png never appears
    // among the drawn pictures and is reported instead.
    options.folder = Folder({"b.jpg", "A.png", "damaged.png", "c.webp"});
    options.slideSeconds = 3;
    Make(options);
    Run(13);
    // Slides change every 3 s, so 13 s shows five slides (at 0, 3, 6, 9 and 12) and wraps back to
    // the first after the third.
    EXPECT_EQ(fTools.drawn,
              (std::vector<std::string>{"A.png", "b.jpg", "c.webp", "A.png", "b.jpg"}));
    const std::vector<std::string> unreadable = fSource->TakeUnreadable();
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(Name(unreadable[0]), "damaged.png");
}

TEST_F(ImageFileTest, SlideButtonsStepBothWays) {
    struct Case {
        std::vector<std::string> files;
        std::vector<int> steps;
        const char* shown;
    } cases[] = {
        {{"1.png", "2.png", "3.png"}, {-1}, "3.png"},
        {{"1.png", "2.png", "3.png"}, {1, 1}, "3.png"},
        {{"1.png", "2.png", "3.png"}, {1, 1, 1}, "1.png"},
        {{"1.png"}, {-1}, "1.png"},
        {{"1.png"}, {1}, "1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.steps));
        // Removing the folder makes each case hold only its own files.
        std::filesystem::remove_all(fFiles.File("slides"));
        image_options_t options;
        options.selector = image_options_t::kFolder;
        options.folder = Folder(c.files);
        Make(options);
        Run(0.1);  // the first slide shows at once
        EXPECT_EQ(Name(fSource->GetCurrentPicture()), "1.png");
        for (int step : c.steps)
            fSource->Advance(step);
        EXPECT_EQ(Name(fSource->GetCurrentPicture()), c.shown);
        // Each case cleans up before the next Make replaces the source.
        fSource->Cleanup();
    }
}

TEST_F(ImageFileTest, EmptyFolderKeepsThePictureAndMissingBuiltInFailsTheStart) {
    image_options_t options;
    options.selector = image_options_t::kFolder;
    options.folder = Folder({});
    Make(options);
    Run(1);
    EXPECT_EQ(Name(fSource->GetCurrentPicture()), "zorviwdaisy.gif");
    fSource->Cleanup();

    // Without the built-in picture on disk, Initialise itself fails, not just the showing of a
    // picture.
    std::filesystem::remove(fBundle.File("Resources/zorviwdaisy.gif"));
    auto other = CRefHolder<CImageFile>::Adopt(new CImageFile(fHost, fTools));
    EXPECT_NE(other->Initialise(MakeRect(0, 0, 120, 160), 1.0, codec::kMjpa, 512), 0);
    other->Cleanup();
}

}  // namespace
