// Picture files: the sending client's still source and the snapshots it writes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/video/VideoTestSupport.h"
#include "video/CGWorld.h"
#include "video/PictureFile.h"

namespace {

// Fills every pixel opaque, with red rising as x × 4, green as y × 5 and blue fixed at 0x40. In
// the 48 high, 64 wide pictures used here the largest values are 252 and 235, so no channel spills
// into its neighbour.
void DrawGradient(CGWorld& image) {
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            image.Row(y)[x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x40;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before it is loaded; binary mode keeps the bytes exactly as given.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Saving and loading at the same size involves no scaling, so every 32-bit pixel, alpha included,
// must come back unchanged.
TEST(PictureFile, PngRoundTripIsExact) {
    videotest::TempDir dir;
    CGWorld picture(MakeRect(0, 0, 48, 64));
    DrawGradient(picture);
    ASSERT_TRUE(SavePngFile(picture, dir.File("p.png")));
    CGWorld loaded(MakeRect(0, 0, 48, 64));
    ASSERT_TRUE(LoadPictureFile(dir.File("p.png"), loaded));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(loaded.Row(y)[x], picture.Row(y)[x]) << x << "," << y;
}

// A 48 by 64 solid red picture loaded into a 12 by 16 image is scaled down by four each way. The
// opposite corners show that the whole target is covered and that 16-bit red 0xFFFF arrives as
// opaque 8-bit red.
TEST(PictureFile, APictureIsScaledToTheImage) {
    videotest::TempDir dir;
    CGWorld picture(MakeRect(0, 0, 48, 64));
    EraseGWorld(picture, RGBColor{0xFFFF, 0, 0}, kWhite);
    ASSERT_TRUE(SavePngFile(picture, dir.File("red.png")));
    CGWorld small(MakeRect(0, 0, 12, 16));
    ASSERT_TRUE(LoadPictureFile(dir.File("red.png"), small));
    EXPECT_EQ(small.Row(11)[15], 0xFFFF0000u);
    EXPECT_EQ(small.Row(0)[0], 0xFFFF0000u);
}

TEST(PictureFile, UnreadableFilesAndImagesFail) {
    videotest::TempDir dir;
    CGWorld picture(MakeRect(0, 0, 8, 8));
    DrawGradient(picture);
    ASSERT_TRUE(SavePngFile(picture, dir.File("good.png")));
    // The whole valid PNG is read into a string so that truncated copies of real PNG data can be
    // cut from it.
    std::ifstream good(dir.File("good.png"), std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(good)), {});

    struct bad_t {
        const char* name;
        std::string bytes;
    };
    // Half a file, the 8-byte PNG signature alone and bytes of noise must each be refused as a
    // whole, not loaded in part.
    const std::vector<bad_t> cases = {
        {"empty.png", ""},
        {"truncated.png", png.substr(0, png.size() / 2)},
        {"header-only.png", png.substr(0, 8)},
        {"noise.png", std::string(300, '\x5A')},
        // A playlist naming a network address is never followed.
        {"list.m3u8", "#EXTM3U\n#EXTINF:1,\nhttp://127.0.0.1:9/x.png\n"},
    };
    for (const bad_t& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.File(c.name), c.bytes);
        CGWorld image(MakeRect(0, 0, 8, 8));
        // Each bad file is loaded into a fresh 8 by 8 image, and SCOPED_TRACE names the case in
        // any failure.
        EXPECT_FALSE(LoadPictureFile(dir.File(c.name), image));
    }
    CGWorld image(MakeRect(0, 0, 8, 8));
    EXPECT_FALSE(LoadPictureFile(dir.File("missing.png"), image));
    CGWorld empty;
    // A valid file still fails to load when the target image was never given a size.
    EXPECT_FALSE(LoadPictureFile(dir.File("good.png"), empty));
    EXPECT_FALSE(SavePngFile(empty, dir.File("none.png")));
    // Saving fails both from an image without pixels and into a folder that does not exist.
    EXPECT_FALSE(SavePngFile(picture, dir.File("no-such-folder/p.png")));
}

TEST(PictureFile, TheTestPatternMoves) {
    CGWorld a(MakeRect(0, 0, 24, 32));
    CGWorld b(MakeRect(0, 0, 24, 32));
    DrawTestPattern(a, 0);
    DrawTestPattern(b, 1);
    int differing = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            differing += a.Row(y)[x] != b.Row(y)[x] ? 1 : 0;
    EXPECT_GT(differing, 0);
    // Drawing frame 0 over frame 1 must reproduce the first picture exactly, so the pattern
    // depends only on the frame number and leaves no trace of what was drawn before.
    DrawTestPattern(b, 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(a.Row(y)[x], b.Row(y)[x]);
}

}  // namespace
