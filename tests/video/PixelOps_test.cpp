/*
 * Checks the pixel-level operations on CGWorld images: brightness scaling, the blue key colour,
 * wrapping caller memory, the behaviour of an image without pixels, transparent blending with
 * clipping, letterbox and crop rectangles, HSL conversion and scaled copies. Each test builds
 * small images with MakeRect(top, left, bottom, right) and reads pixels back through Row(y)[x], so
 * every expected value can be worked out by hand. The helpers Rgb and Fill build and spread ARGB
 * words with alpha zero.
 */
#include <gtest/gtest.h>

#include "video/CGWorld.h"
#include "video/PixelOps.h"

namespace {

// Alpha is 0, the value that new and erased images hold in these tests, so results can be compared
// as whole words.
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return pixel::Make(0, r, g, b);
}

void Fill(CGWorld& image, uint32_t value) {
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            image.Row(y)[x] = value;
}

// The cases agree with scaling by (100 + percent) / 100 for a positive percent and by 100 / (100 −
// percent) for a negative one, truncated and capped at maximum. For example, 200 at 50 gives 300,
// capped to 255; 100 at −50 gives 10000 / 150 = 66; and 255 at −300 gives 25500 / 400 = 63.
TEST(Brighten, ScalesAndLimits) {
    struct Case {
        uint32_t value;
        int percent;
        uint32_t maximum;
        uint32_t expected;
    };
    const Case cases[] = {
        {200, 50, 255, 255},  {200, -100, 255, 100}, {7, 0, 255, 7},
        {100, 100, 255, 200}, {100, -50, 255, 66},   {0xFFFF, 10, 0xFFFF, 0xFFFF},
        {255, -300, 255, 63},
    };
    for (const Case& c : cases)
        EXPECT_EQ(brighten(c.value, c.percent, c.maximum), c.expected)
            << c.value << " " << c.percent;
}

TEST(CGWorld, NewImageIsKeyBlueAndWrapsWithoutCopying) {
    CGWorld image(MakeRect(0, 0, 3, 5));
    ASSERT_TRUE(image.Initialised());
    // Five 4-byte pixels per row give 20 row bytes, with no padding in a newly allocated image.
    EXPECT_EQ(image.GetRowBytes(), 20);
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(image.Row(2)[4], Rgb(0, 0, 255));
    EXPECT_TRUE(pixel::IsKeyColour(image.Row(0)[0]));

    // Wrapped memory with padded rows: operations write through to the caller's words.
    uint32_t memory[2 * 4] = {};
    // Three pixels sit inside 16-byte rows, so word 3 of each row is padding, row 1 starts at word
    // 4, and its last pixel is word 6.
    CGWorld wrapped(MakeRect(0, 0, 2, 3), memory, 16);
    ASSERT_TRUE(wrapped.Initialised());
    wrapped.Erase(RGBColor{0xFFFF, 0, 0}, kWhite);
    EXPECT_EQ(memory[0], Rgb(255, 0, 0));
    EXPECT_EQ(memory[6], Rgb(255, 0, 0));
    EXPECT_EQ(memory[3], 0u) << "padding stays untouched";
}

// An image without pixels must answer every query with a neutral value and ignore every operation,
// whether it is the source or the destination of a blend.
TEST(CGWorld, WithoutImageEverythingIsNeutral) {
    CGWorld empty;
    EXPECT_FALSE(empty.Initialised());
    EXPECT_EQ(empty.GetRowBytes(), -1);
    EXPECT_EQ(empty.GetBaseAddress(), nullptr);
    Rect bounds = MakeRect(1, 2, 3, 4);
    // GetBounds overwrites the caller's rectangle with an empty one instead of leaving it as it
    // was.
    empty.GetBounds(bounds);
    EXPECT_EQ(bounds, Rect{});
    empty.SetBrightness(50);
    empty.ChangeColors(10, 10, 10);
    CGWorld other(MakeRect(0, 0, 2, 2));
    empty.DrawTransparent(other, Point{}, 0);
    other.DrawTransparent(empty, Point{}, 0);
    EXPECT_EQ(GetARGBPixel(empty, 0, 0), nullptr);
    // A zero-height rectangle makes MakeGWorld report an error, which is a nonzero result.
    EXPECT_NE(MakeGWorld(MakeRect(0, 0, 0, 10), empty), 0);
    CGWorld badWrap(MakeRect(0, 0, 2, 4), nullptr, 16);
    EXPECT_FALSE(badWrap.Initialised());
}

TEST(CGWorld, GetARGBPixelCountsFromTheBoundsOrigin) {
    uint32_t memory[4 * 4] = {};
    CGWorld image(MakeRect(1, 1, 5, 5), memory, 16);
    // Coordinates are offsets from the bounds' top-left (1, 1), horizontal first. With 4 words per
    // row, (0, 0) is row 1 word 1, index 5, and (2, 1) is row 2 word 3, index 11.
    EXPECT_EQ(GetARGBPixel(image, 0, 0), &memory[1 * 4 + 1]);
    EXPECT_EQ(GetARGBPixel(image, 2, 1), &memory[2 * 4 + 3]);
}

TEST(DrawTransparent, BlendsSkipsKeyAndClips) {
    CGWorld destination(MakeRect(0, 0, 4, 4));
    Fill(destination, pixel::Make(0x7F, 255, 255, 255));
    CGWorld source(MakeRect(0, 0, 2, 2));
    Fill(source, Rgb(0, 0, 0));
    source.Row(0)[1] = Rgb(0, 0, 255);  // key colour

    // Point is vertical then horizontal, so the source's top-left lands at row 1, column 1. With
    // weight 100 each channel becomes 255 × 100 / 255 + 0 = 100, which fits the weight being the
    // destination's share out of 255.
    DrawTransparent(source, destination, Point{1, 1}, 100);
    EXPECT_EQ(destination.Row(1)[1], pixel::Make(0x7F, 100, 100, 100)) << "alpha kept";
    EXPECT_EQ(destination.Row(1)[2], pixel::Make(0x7F, 255, 255, 255)) << "key pixel skipped";
    EXPECT_EQ(destination.Row(2)[2], pixel::Make(0x7F, 100, 100, 100));
    EXPECT_EQ(destination.Row(0)[0], pixel::Make(0x7F, 255, 255, 255));

    // Weight 0 copies, 255 leaves the destination unchanged; only the inside part is written.
    Fill(destination, Rgb(10, 20, 30));
    source.Row(0)[1] = Rgb(200, 100, 50);
    // With offset (−1, 3) only source row 1, column 0 falls inside the 4 by 4 destination, at row
    // 0, column 3. Everything else is clipped, so columns 0 to 2 stay unchanged.
    DrawTransparent(source, destination, Point{-1, 3}, 0);
    EXPECT_EQ(destination.Row(0)[3], Rgb(0, 0, 0)) << "source (1,0) lands at (3,0)";
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(destination.Row(y)[x], Rgb(10, 20, 30));
    DrawTransparent(source, destination, Point{0, 0}, 255);
    EXPECT_EQ(destination.Row(0)[0], Rgb(10, 20, 30));
    // The packed point form: vertical low, horizontal high.
    const Point p = PointFromPacked(0x00030002);
    EXPECT_EQ(p.v, 2);
    EXPECT_EQ(p.h, 3);
}

TEST(AdjustRects, LetterboxAndCrop) {
    Rect destination = MakeRect(0, 0, 144, 176);
    // For 240 by 320 into 144 by 176, the width limits the scale to 176 / 320 = 0.55, giving a
    // height of 132. The 12 spare rows are split 6 above and 6 below.
    AdjustDstRect(MakeRect(0, 0, 240, 320), destination);
    EXPECT_EQ(destination, MakeRect(6, 0, 138, 176));

    Rect source = MakeRect(0, 0, 240, 320);
    // Cropping keeps the full height and narrows the width towards 240 × 176 / 144 ≈ 293.3. The
    // result is 294 wide, which leaves 13 columns off each side.
    AdjustSrcRect(source, MakeRect(0, 0, 144, 176));
    EXPECT_EQ(source, MakeRect(0, 13, 240, 307));
    EXPECT_EQ(source.Width(), 294);

    Rect tall = MakeRect(0, 0, 300, 100);
    // A square source in a 300 high, 100 wide destination keeps the full width and sits in the
    // middle 100 rows.
    AdjustDstRect(MakeRect(0, 0, 100, 100), tall);
    EXPECT_EQ(tall, MakeRect(100, 0, 200, 100));
}

TEST(PixelOps, BrightnessAndColoursTouchOnlyRGB) {
    CGWorld image(MakeRect(0, 0, 1, 2));
    image.Row(0)[0] = pixel::Make(9, 200, 100, 7);
    image.Row(0)[1] = pixel::Make(9, 10, 20, 30);
    // At 50 the channels become 300 (capped to 255), 150 and 10 (10.5 truncated). At −100 they are
    // then halved to 127, 75 and 5, while alpha 9 stays through both steps.
    image.SetBrightness(50);
    EXPECT_EQ(image.Row(0)[0], pixel::Make(9, 255, 150, 10));
    image.SetBrightness(-100);
    EXPECT_EQ(image.Row(0)[0], pixel::Make(9, 127, 75, 5));

    const uint32_t before = image.Row(0)[1];
    image.ChangeColors(0, 0, 0);
    EXPECT_EQ(image.Row(0)[1], before);
    // Only the direction of the change is checked, since the exact value depends on HSL rounding.
    image.ChangeColors(0, 0, 100);  // lightness doubled
    EXPECT_EQ(pixel::Alpha(image.Row(0)[1]), 9);
    EXPECT_GT(pixel::Blue(image.Row(0)[1]), 30);
}

TEST(PixelOps, HslRoundTripsWithinOneStep) {
    // Each colour goes to HSL and back and must land within 2 of its 16-bit channels. The set
    // covers black, white, grey, a near-pure primary and mixed colours.
    const RGBColor colours[] = {{0, 0, 0},
                                {0xFFFF, 0xFFFF, 0xFFFF},
                                {0xFF00, 0, 0},
                                {0x1200, 0x8000, 0xF000},
                                {0x8080, 0x8080, 0x8080},
                                {0xC000, 0x4000, 0x2000}};
    for (const RGBColor& c : colours) {
        const RGBColor back = HSL2RGB(RGB2HSL(c));
        EXPECT_NEAR(back.red, c.red, 2);
        EXPECT_NEAR(back.green, c.green, 2);
        EXPECT_NEAR(back.blue, c.blue, 2);
    }
    // Pure red has hue 0, full saturation and a lightness of half the 16-bit range.
    const HSLColor red = RGB2HSL({0xFFFF, 0, 0});
    EXPECT_EQ(red.hue, 0);
    EXPECT_EQ(red.saturation, 0xFFFF);
    EXPECT_NEAR(red.lightness, 0x8000, 1);
}

TEST(CGWorld, ScaledCopyNeverWritesOutsideTheDestination) {
    CGWorld source(MakeRect(0, 0, 4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.Row(y)[x] = Rgb(uint8_t(x), uint8_t(y), 0);
    // A destination of 2×2 inside padded memory with guards all around.
    uint32_t memory[4 * 4];
    for (uint32_t& word : memory)
        word = 0xDEADBEEF;
    // The destination starts at word 5 of a 4 by 4 block with 16-byte rows, so it occupies words
    // 5, 6, 9 and 10. Every other word must keep its guard value.
    CGWorld destination(MakeRect(0, 0, 2, 2), &memory[5], 16);
    destination.Copy(source, source.Bounds());
    // Halving picks every second source pixel from the top-left, (0, 0), (2, 0), (0, 2) and (2,
    // 2), with no averaging of neighbours.
    EXPECT_EQ(memory[5], Rgb(0, 0, 0));
    EXPECT_EQ(memory[6], Rgb(2, 0, 0));
    EXPECT_EQ(memory[9], Rgb(0, 2, 0));
    EXPECT_EQ(memory[10], Rgb(2, 2, 0));
    for (int i : {0, 1, 2, 3, 4, 7, 8, 11, 12, 13, 14, 15})
        EXPECT_EQ(memory[i], 0xDEADBEEFu) << i;

    // A destination rectangle partly outside is clipped, an upscale repeats pixels.
    CGWorld big(MakeRect(0, 0, 3, 3));
    // Source rows and columns 0 to 1 are stretched over rows and columns −1 to 2, twice their
    // size. Destination (0, 0) is one step into the rectangle and shows source (0, 0); (2, 2) is
    // three steps in and shows source (1, 1).
    source.CopyBits(big, MakeRect(0, 0, 2, 2), MakeRect(-1, -1, 3, 3));
    EXPECT_EQ(big.Row(0)[0], Rgb(0, 0, 0));
    EXPECT_EQ(big.Row(2)[2], Rgb(1, 1, 0));
}

}  // namespace
