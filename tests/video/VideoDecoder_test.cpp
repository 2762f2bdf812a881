/*
 * Tests video decoding: the 4:2:2 YUV-to-ARGB conversion against a fixed-point formula and a table
 * lookup, codec code mapping, the decoder factory, Motion JPEG decoding against ffmpeg's own
 * decoding, frame size checks, scaling to the announced picture size, and H.264 parameter block
 * framing. Decoders come from CVideoDecoderFactory and are held in Owned, which releases them on
 * scope exit. A decoder must be started with Begin(height, width) before Decompress, and its
 * pixels are read through Row(y)[x]. The fixture silences libav logging and gives each test a
 * temporary directory for files written by the ffmpeg command line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

extern "C" {
#include <libavutil/log.h>
}

#include "VideoTestSupport.h"
#include "video/AvDecodeGlue.h"
#include "video/BigEndian.h"
#include "video/CVideoCodec.h"
#include "video/CVideoCodecAV.h"
#include "video/CVideoCodecQT7.h"
#include "video/CodecCodes.h"
#include "video/VideoDecoderFactory.h"
#include "video/YuvToArgb.h"

namespace {

using Bytes = std::vector<uint8_t>;
using videotest::Ffmpeg;
using videotest::ReadFile;
using videotest::TempDir;

// The conversion written out as stated, without tables.
uint32_t Reference(int luma, int cb, int cr) {
    // Uses 16.16 fixed point, where 76309 / 65536 ≈ 1.164. Each offset is its factor times 16 for
    // luma or 128 for chroma, so 1220944 = 76309 × 16 and 13388416 = 104597 × 128. For example, Y
    // 128 with neutral chroma gives 76309 × 112 = 8546608, which shifted right by 16 is 130.
    const int32_t y = 76309 * luma - 1220944;
    // The shift drops the fraction before the value is clamped to 0..255; alpha stays 0.
    const auto clamp = [](int32_t v) { return uint8_t(std::clamp(v >> 16, 0, 255)); };
    return pixel::Make(0, clamp(y + 104597 * cr - 13388416),
                       clamp(y - (25675 * cb - 3286400) - (53279 * cr - 6819712)),
                       clamp(y + 132201 * cb - 16921728));
}

// Holds one reference to a decoder and drops it with RefDel when the holder goes out of scope. A
// null pointer, which the factory returns for unknown codes, is allowed.
struct Owned {
    CVideoCodec* codec;
    ~Owned() {
        if (codec)
            codec->RefDel();
    }
    // Forwards to the codec, so tests call decoder methods as they would on the raw pointer.
    CVideoCodec* operator->() const { return codec; }
};

class VideoDecoder : public ::testing::Test {
protected:
    // libav logging stays silent unless the AVLOG environment variable is set, which raises it to
    // debug level.
    void SetUp() override { av_log_set_level(getenv("AVLOG") ? AV_LOG_DEBUG : AV_LOG_QUIET); }
    TempDir dir;
};

TEST(YuvToArgb, KnownValues) {
    struct Case {
        uint8_t y, cb, cr;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {128, 128, 128, 130, 130, 130},
        {16, 128, 128, 0, 0, 0},
        // 76309 × 235 − 1220944 is just below 255 << 16: the stated formula gives 254.
        {235, 128, 128, 254, 254, 254},
        {255, 128, 128, 255, 255, 255},
    };
    for (const Case& c : cases) {
        // Two pixels share one Cb and Cr sample, so one call with width 2, height 1 and 8 row
        // bytes must give two equal pixels.
        const uint8_t luma[2] = {c.y, c.y};
        YuvPlanes planes;
        planes.data[0] = luma;
        planes.data[1] = &c.cb;
        planes.data[2] = &c.cr;
        uint32_t out[2] = {};
        // After the planes come the output, the row bytes, the width and the height.
        yuv422toargb(planes, out, 8, 2, 1);
        EXPECT_EQ(out[0], pixel::Make(0, c.r, c.g, c.b)) << int(c.y);
        EXPECT_EQ(out[1], out[0]);
    }
}

TEST(YuvToArgb, MatchesTheFormulaForEverySampleAndKeepsOddRowsInside) {
    // A fixed seed keeps the random planes the same on every run.
    std::mt19937 random(7);
    const int width = 31;
    const int height = 5;
    // 31 is odd, so the last luma sample of each row has a chroma pair of its own; chroma rows of
    // 16 samples cover all 16 pairs.
    Bytes luma(width * height), cb(16 * height), cr(16 * height);
    for (auto* plane : {&luma, &cb, &cr})
        for (uint8_t& v : *plane)
            v = uint8_t(random());
    // Rows of 32 words: the 32nd word of every row must survive.
    std::vector<uint32_t> out(32 * height, 0xDEADBEEF);
    YuvPlanes planes;
    planes.data[0] = luma.data();
    planes.stride[0] = width;
    planes.data[1] = cb.data();
    planes.stride[1] = 16;
    planes.data[2] = cr.data();
    planes.stride[2] = 16;
    // Output rows are 32 words (128 bytes), one more than the width. The check on word 31 of each
    // row shows that the odd width does not write a 32nd pixel.
    yuv422toargb(planes, out.data(), 32 * 4, width, height);
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(out[r * 32 + x],
                      Reference(luma[r * width + x], cb[r * 16 + x / 2], cr[r * 16 + x / 2]))
                << r << "," << x;
        EXPECT_EQ(out[r * 32 + 31], 0xDEADBEEFu) << "row " << r;
    }
    // The whole input range, for the table edges.
    for (int y = 0; y < 256; y += 17)
        for (int u = 0; u < 256; u += 5)
            for (int v = 0; v < 256; v += 3) {
                const uint8_t l[1] = {uint8_t(y)}, cu[1] = {uint8_t(u)}, cv[1] = {uint8_t(v)};
                YuvPlanes one;
                one.data[0] = l;
                one.data[1] = cu;
                one.data[2] = cv;
                uint32_t pixelOut = 0;
                // The steps of 17, 5 and 3 all divide 255, so each sweep reaches both 0 and 255 of
                // its channel.
                yuv422toargb(one, &pixelOut, 4, 1, 1);
                ASSERT_EQ(pixelOut, Reference(y, u, v)) << y << " " << u << " " << v;
            }
}

// The conversion as it was built before it was vectorised: five tables of products and a
// clamping table, looked up per pixel.
uint32_t FormerTableConversion(uint8_t luma, uint8_t cb, uint8_t cr) {
    // The tables are built once, on the first call, from the same constants as Reference.
    static const auto tables = [] {
        struct {
            int32_t y[256], crR[256], cbG[256], crG[256], cbB[256];
            uint8_t clamp[1024];
        } t;
        for (int v = 0; v < 256; ++v) {
            t.y[v] = 76309 * v - 1220944;
            t.crR[v] = 104597 * v - 13388416;
            t.cbG[v] = 25675 * v - 3286400;
            t.crG[v] = 53279 * v - 6819712;
            t.cbB[v] = 132201 * v - 16921728;
        }
        // The clamp table is indexed by the shifted sum plus 384, so it covers sums from −384 to
        // 639. The largest sum that occurs, blue at Y 255 and Cb 255, is (18237851 + 16789527) >>
        // 16 = 534, which is index 918.
        for (int i = 0; i < 1024; ++i)
            t.clamp[i] = uint8_t(std::clamp(i - 384, 0, 255));
        return t;
    }();
    const int32_t y = tables.y[luma];
    return pixel::Make(0, tables.clamp[((y + tables.crR[cr]) >> 16) + 384],
                       tables.clamp[((y - (tables.cbG[cb] + tables.crG[cr])) >> 16) + 384],
                       tables.clamp[((y + tables.cbB[cb]) >> 16) + 384]);
}

// Every (Y, Cb, Cr) through the vectorised conversion, against the former tables: within one
// level per channel (it is in fact exact), alpha 0.
TEST(YuvToArgb, StaysWithinOneLevelOfTheFormerTablesForEveryInput) {
    // Row v holds luma 0..255 across and Cr v throughout, while Cb is set for the whole picture on
    // each pass. The 256 passes therefore cover every (Y, Cb, Cr).
    constexpr int kWidth = 256;  // one pixel per luma value; chroma shared by each pair
    Bytes luma(kWidth * 256), cb(kWidth / 2 * 256), cr(kWidth / 2 * 256);
    for (int v = 0; v < 256; ++v)
        for (int x = 0; x < kWidth; ++x)
            luma[v * kWidth + x] = uint8_t(x);
    // Cr is constant along a row, so the pairing of chroma samples makes no difference here.
    for (int v = 0; v < 256; ++v)
        std::fill_n(&cr[v * kWidth / 2], kWidth / 2, uint8_t(v));
    std::vector<uint32_t> out(kWidth * 256);
    int worst = 0;
    int alphaNonZero = 0;
    for (int u = 0; u < 256; ++u) {
        std::fill(cb.begin(), cb.end(), uint8_t(u));
        YuvPlanes planes;
        planes.data[0] = luma.data();
        planes.stride[0] = kWidth;
        planes.data[1] = cb.data();
        planes.stride[1] = kWidth / 2;
        planes.data[2] = cr.data();
        planes.stride[2] = kWidth / 2;
        yuv422toargb(planes, out.data(), kWidth * 4, kWidth, 256);
        for (int v = 0; v < 256; ++v)
            for (int y = 0; y < 256; ++y) {
                // Pixel y of row v was made from luma y, Cr v and this pass's Cb u.
                const uint32_t got = out[v * kWidth + y];
                const uint32_t want = FormerTableConversion(uint8_t(y), uint8_t(u), uint8_t(v));
                // Alpha is counted separately, because the conversion must leave it 0 for every
                // input.
                alphaNonZero += pixel::Alpha(got) != 0;
                worst = std::max({worst, std::abs(pixel::Red(got) - pixel::Red(want)),
                                  std::abs(pixel::Green(got) - pixel::Green(want)),
                                  std::abs(pixel::Blue(got) - pixel::Blue(want))});
            }
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(alphaNonZero, 0);
}

// fourcc2codec maps either case of a wire code to one name, and codec2fourcc maps names back to
// wire codes. 0 maps to 0 both ways, and avc1 passes through codec2fourcc unchanged.
TEST(CodecCodes, DisplayNamesAndWireCodes) {
    struct Case {
        uint32_t (*function)(uint32_t);
        uint32_t input;
        uint32_t expected;
    };
    const Case cases[] = {
        {fourcc2codec, FourCC("vx1k"), FourCC("h263")},
        {fourcc2codec, FourCC("VX1K"), FourCC("h263")},
        {fourcc2codec, FourCC("AVC1"), FourCC("H264")},
        {fourcc2codec, FourCC("avc1"), FourCC("H264")},
        {fourcc2codec, FourCC("MJPG"), FourCC("MJPG")},
        {fourcc2codec, 0, 0},
        {codec2fourcc, FourCC("h263"), FourCC("VX1K")},
        {codec2fourcc, FourCC("mjpa"), FourCC("MJPG")},
        {codec2fourcc, FourCC("avc1"), FourCC("avc1")},
        {codec2fourcc, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.function(c.input), c.expected) << std::hex << c.input;
}

// Each known code gives a decoder that reports the listed code and must start at 120 high, 160
// wide. Unknown codes and 0 give a null pointer.
TEST_F(VideoDecoder, FactoryNeverFallsBackToADefaultDecoder) {
    CVideoDecoderFactory factory;
    struct Case {
        uint32_t code;
        bool exists;
        uint32_t decoderCode;
    };
    const Case cases[] = {
        {FourCC("MJPG"), true, FourCC("MJPG")},
        {FourCC("mjpg"), true, FourCC("mjpg")},
        {FourCC("VX1K"), true, FourCC("h263")},
        {FourCC("vx1k"), true, FourCC("h263")},
        {FourCC("AVC1"), true, FourCC("avc1")},
        {FourCC("avc1"), true, FourCC("avc1")},
        {FourCC("jpeg"), true, FourCC("jpeg")},
        {FourCC("zzzz"), false, 0},
        {0, false, 0},
    };
    for (const Case& c : cases) {
        Owned decoder{factory.CreateDecoder(c.code)};
        ASSERT_EQ(decoder.codec != nullptr, c.exists) << std::hex << c.code;
        if (decoder.codec) {
            EXPECT_EQ(decoder->GetCode(), c.decoderCode);
            EXPECT_EQ(decoder->Begin(120, 160), 0);
        }
    }
    // A library decoder built for anything but Motion JPEG refuses to start.
    Owned mismatched{new CVideoCodecAV(FourCC("h263"))};
    // Both Begin and Decompress report nonzero for a library decoder made for h263.
    EXPECT_NE(mismatched->Begin(120, 160), 0);
    EXPECT_NE(mismatched->Decompress(reinterpret_cast<const uint8_t*>("x"), 1), 0);
}

// Decodes one file with a fresh Motion JPEG decoder of the given picture size.
Owned DecodeJpeg(const Bytes& jpeg, int height, int width, int* status) {
    // Decompress runs only when Begin returned 0, so status holds the first nonzero result. The
    // decoder is returned either way so that tests can keep using it.
    Owned decoder{CVideoDecoderFactory().CreateDecoder(codec::kMJPG)};
    *status = decoder->Begin(height, width);
    if (*status == 0)
        *status = decoder->Decompress(jpeg.data(), jpeg.size());
    return decoder;
}

// How our decoding of a 320x240 test picture, encoded by the command line in
// `encodeFormat`, compares with the command line's own decoding of it to 4:2:2 planes in
// `decodeFormat` put through the conversion formula.
struct PictureDifference {
    int mismatches = 0;  // pixels that differ at all
    int worst = 0;       // largest difference of one channel
};

class MotionJpegReference : public VideoDecoder {
protected:
    // The encode takes one 320 by 240 frame of ffmpeg's test source at quality 3. The decode
    // writes raw planes in decodeFormat, which must be planar 4:2:2 to pass the size check below.
    void Compare(const char* encodeFormat, const char* decodeFormat, PictureDifference* result) {
        const std::string jpeg = dir.File(std::string("frame-") + encodeFormat + ".jpg");
        const std::string raw = dir.File(std::string("frame-") + encodeFormat + ".yuv");
        ASSERT_EQ(Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=1", "-frames:v", "1",
                          "-pix_fmt", encodeFormat, "-q:v", "3", jpeg}),
                  0);
        ASSERT_EQ(Ffmpeg({"-i", jpeg, "-f", "rawvideo", "-pix_fmt", decodeFormat, raw}), 0);
        const Bytes planes = ReadFile(raw);
        // 4:2:2 holds 320 × 240 luma bytes and two chroma planes of 160 × 240 each, 153600 bytes
        // in all.
        ASSERT_EQ(planes.size(), size_t(320 * 240 * 2));
        int status = -1;
        Owned decoder = DecodeJpeg(ReadFile(jpeg), 240, 320, &status);
        ASSERT_EQ(status, 0);
        const uint8_t* luma = planes.data();
        // Cb follows 76800 luma bytes and Cr follows 38400 Cb bytes. Each chroma sample serves
        // pixels x and x + 1 for an even x.
        const uint8_t* cb = luma + 320 * 240;
        const uint8_t* cr = cb + 160 * 240;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint32_t got = decoder->Row(y)[x];
                const uint32_t want =
                    Reference(luma[y * 320 + x], cb[y * 160 + x / 2], cr[y * 160 + x / 2]);
                // A pixel counts once as a mismatch whatever the size of its difference, while
                // worst keeps the largest single-channel difference.
                result->mismatches += got != want;
                result->worst =
                    std::max({result->worst, std::abs(pixel::Red(got) - pixel::Red(want)),
                              std::abs(pixel::Green(got) - pixel::Green(want)),
                              std::abs(pixel::Blue(got) - pixel::Blue(want))});
            }
    }
};

// 4:2:2 at the announced size is decoded by libjpeg-turbo, whose inverse DCT rounds a few
// samples one step away from the command line's; the conversion itself is the same.
TEST_F(MotionJpegReference, StaysWithinAStepOfTheCommandLineDecoder) {
    PictureDifference difference;
    ASSERT_NO_FATAL_FAILURE(Compare("yuvj422p", "yuvj422p", &difference));
    std::printf(
        "pixels that differ from the command line: %d of %d, largest channel "
        "difference %d\n",
        difference.mismatches, 320 * 240, difference.worst);
    // No channel may differ by more than 3 levels, and fewer than 5 percent of the 76800 pixels,
    // 3840, may differ at all.
    EXPECT_LE(difference.worst, 3);
    EXPECT_LT(difference.mismatches, 320 * 240 / 20);
}

TEST_F(MotionJpegReference, OtherLayoutsGoThroughOneConversion) {
    // The same conversion on the command line: studio-range 4:2:2.
    PictureDifference difference;
    // The JPEG is encoded 4:2:0, a layout other than the 4:2:2 the decoder is compared in, while
    // the reference planes are studio-range 4:2:2.
    ASSERT_NO_FATAL_FAILURE(Compare("yuvj420p", "yuv422p", &difference));
    std::printf("largest channel difference against the command line: %d\n", difference.worst);
    EXPECT_LE(difference.worst, 4) << "chroma interpolation may differ slightly";
}

// The first frame header (SOF0..SOF15 except DHT, JPG, DAC) of a JPEG file.
size_t FrameHeaderOffset(const Bytes& jpeg) {
    // Segments start after the 2-byte start-of-image marker, and each must begin with 0xFF. Other
    // segments are skipped by their big-endian length, which counts its own two bytes but not the
    // marker. The result 0 means not found, since the start-of-image marker occupies offset 0. The
    // bound i + 9 < size keeps the height and width fields of a found header inside the data.
    for (size_t i = 2; i + 9 < jpeg.size();) {
        if (jpeg[i] != 0xFF)
            return 0;
        const uint8_t marker = jpeg[i + 1];
        // 0xC4, 0xC8 and 0xCC fall inside the frame header range but are DHT, JPG and DAC.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return i;
        i += 2 + be::Get16(&jpeg[i + 2]);
    }
    return 0;
}

TEST_F(VideoDecoder, MotionJpegWithAnOutOfRangeSizeIsRejectedWithTheMessage) {
    const std::string jpeg = dir.File("small.jpg");
    ASSERT_EQ(Ffmpeg({"-f", "lavfi", "-i", "color=c=gray:size=16x16", "-frames:v", "1", "-pix_fmt",
                      "yuvj422p", jpeg}),
              0);
    const Bytes original = ReadFile(jpeg);
    const size_t sof = FrameHeaderOffset(original);
    ASSERT_GT(sof, 0u);
    struct Case {
        uint16_t width;
        uint16_t height;
        const char* message;
    };
    // Each case makes only one dimension too large and keeps the other at 16.
    const Case cases[] = {
        {4097, 16, "Bad vid size in stream (4097 x 16)\n"},
        {16, 2049, "Bad vid size in stream (16 x 2049)\n"},
    };
    for (const Case& c : cases) {
        Bytes patched = original;
        // After the marker come the 2-byte length and the 1-byte precision, so height sits at
        // offset 5 and width at offset 7, both big-endian.
        be::Put16(&patched[sof + 5], c.height);
        be::Put16(&patched[sof + 7], c.width);
        // The message goes to standard output, which is captured so it can be searched.
        testing::internal::CaptureStdout();
        int status = 0;
        Owned decoder = DecodeJpeg(patched, 16, 16, &status);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(status, 0) << c.message;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // A failed decode releases the library state: later frames fail too.
        EXPECT_NE(decoder->Decompress(original.data(), original.size()), 0);
    }
}

TEST(JpegFrameSize, FindsTheDeclaredSizeAndRefusesMalformedHeaders) {
    // SOI, an APP0 segment of 4 bytes, fill bytes, SOF0 declaring 120 high and 4097 wide.
    const Bytes good = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xFF,
                        0xC0, 0x00, 0x11, 0x08, 0x00, 0x78, 0x10, 0x01, 0x03};
    int width = 0;
    int height = 0;
    // APP0's length of 4 covers its own two bytes plus 0xAA 0xBB, and the second 0xFF before 0xC0
    // is a fill byte that must be skipped. The frame header then gives height 0x0078 = 120 and
    // width 0x1001 = 4097, which is returned because JpegFrameSize only reads the size.
    ASSERT_TRUE(JpegFrameSize(good.data(), good.size(), width, height));
    EXPECT_EQ(width, 4097);
    EXPECT_EQ(height, 120);

    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case malformed[] = {
        {"empty", {}},
        {"no start of image", {0xFF, 0xD9, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0, 1, 0, 1}},
        {"truncated frame header", Bytes(good.begin(), good.end() - 2)},
        {"segment length below 2", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xC0}},
        {"segment running past the end", {0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 0x00}},
        {"scan before any frame header", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xC0}},
        {"garbage between segments", {0xFF, 0xD8, 0x12, 0x34, 0xFF, 0xC0}},
        {"frame header too short", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x05, 0x08, 0, 1, 0, 1}},
    };
    // An empty case passes a null pointer with size 0.
    for (const Case& c : malformed)
        EXPECT_FALSE(JpegFrameSize(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(),
                                   width, height))
            << c.name;
}

// The JPEG is 320 by 240, and the decoder is begun at other sizes, so it must scale the picture to
// fill its own size.
TEST_F(VideoDecoder, PicturesOfAnotherSizeAreScaledIntoThePicture) {
    const std::string jpeg = dir.File("red.jpg");
    ASSERT_EQ(Ffmpeg({"-f", "lavfi", "-i", "color=c=0xC03020:size=320x240", "-frames:v", "1",
                      "-pix_fmt", "yuvj422p", jpeg}),
              0);
    const Bytes bytes = ReadFile(jpeg);
    struct Case {
        int height;
        int width;
    };
    // Smaller, odd, larger: every pixel of the picture gets the colour, none outside it.
    for (const Case& c : {Case{120, 160}, Case{17, 31}, Case{480, 640}, Case{240, 321}}) {
        int status = -1;
        Owned decoder = DecodeJpeg(bytes, c.height, c.width, &status);
        ASSERT_EQ(status, 0) << c.width;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint32_t p = decoder->Row(y)[x];
                // The tolerance of 6 allows for JPEG and YUV rounding of a flat colour.
                ASSERT_NEAR(pixel::Red(p), 0xC0, 6) << c.width << " " << x << "," << y;
                ASSERT_NEAR(pixel::Green(p), 0x30, 6);
                ASSERT_NEAR(pixel::Blue(p), 0x20, 6);
            }
    }
}

TEST_F(VideoDecoder, OtherCodesGoThroughTheGeneralDecoder) {
    // 'jpeg' (Photo JPEG) is no wire code of ours, but libavcodec decodes it.
    const std::string jpeg = dir.File("photo.jpg");
    ASSERT_EQ(Ffmpeg({"-f", "lavfi", "-i", "color=c=0x2060A0:size=320x240", "-frames:v", "1",
                      "-pix_fmt", "yuvj420p", jpeg}),
              0);
    const Bytes bytes = ReadFile(jpeg);
    // A 4:2:0 picture of 320 by 240 is decoded under the jpeg code and scaled into 121 by 161.
    Owned decoder{CVideoDecoderFactory().CreateDecoder(FourCC("jpeg"))};
    ASSERT_NE(decoder.codec, nullptr);
    ASSERT_EQ(decoder->Begin(121, 161), 0);
    ASSERT_EQ(decoder->Decompress(bytes.data(), bytes.size()), 0);
    for (int y = 0; y < 121; ++y)
        for (int x = 0; x < 161; ++x) {
            const uint32_t p = decoder->Row(y)[x];
            ASSERT_NEAR(pixel::Red(p), 0x20, 6) << x << "," << y;
            ASSERT_NEAR(pixel::Green(p), 0x60, 6);
            ASSERT_NEAR(pixel::Blue(p), 0xA0, 6);
        }
}

TEST_F(VideoDecoder, GarbageAndEmptyFramesFail) {
    int status = 0;
    // 100 bytes of 0x55 are no JPEG, so Decompress fails after a successful Begin.
    Owned decoder = DecodeJpeg(Bytes(100, 0x55), 120, 160, &status);
    EXPECT_NE(status, 0);
    Owned fresh{CVideoDecoderFactory().CreateDecoder(codec::kMJPG)};
    // Any decode fails before Begin. After Begin, a null pointer with a nonzero length still
    // fails.
    EXPECT_NE(fresh->Decompress(nullptr, 0), 0) << "not started";
    ASSERT_EQ(fresh->Begin(120, 160), 0);
    EXPECT_NE(fresh->Decompress(nullptr, 10), 0);
}

// Builds an 8-byte header, tag then length, both big-endian, followed by the payload. The declared
// length is passed in separately so that a header can claim more or less than actually follows.
Bytes Block(const char* tag, const Bytes& payload, uint32_t declared) {
    Bytes out(8);
    // The cast turns the string pointer into a pointer to a five-char array for FourCC, so tag
    // must be four letters plus the terminator.
    be::Put32(out.data(), FourCC(*reinterpret_cast<const char(*)[5]>(tag)));
    be::Put32(out.data() + 4, declared);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

TEST_F(VideoDecoder, H264ParameterBlockChecks) {
    // A real configuration record from the command-line encoder is not needed to check the
    // framing: each case fails or succeeds before or without a picture.
    struct Case {
        const char* name;
        Bytes frame;
        bool ok;
    };
    // The record's bytes are treated as an opaque payload; only the block framing around them is
    // checked.
    const Bytes record = {1, 0x42, 0xC0, 0x1E, 0xFF, 0xE0, 0x00};  // no parameter sets
    // A first frame must open with an avcC block whose declared length fits what follows. Frames
    // without one, with a length running past the end, with an empty block, or shorter than the
    // 8-byte header are refused.
    const Case firstFrames[] = {
        {"no parameter block", Block("avc1", Bytes(4, 0), 4), false},
        {"parameter block claims more than follows", Block("avcC", record, 100), false},
        {"empty parameter block", Block("avcC", {}, 0), false},
        {"shorter than a block header", Bytes(7, 0), false},
    };
    for (const Case& c : firstFrames) {
        Owned decoder{CVideoDecoderFactory().CreateDecoder(codec::kAvc1)};
        ASSERT_EQ(decoder->Begin(120, 160), 0);
        EXPECT_NE(decoder->Decompress(c.frame.data(), c.frame.size()), 0) << c.name;
    }
    Owned decoder{CVideoDecoderFactory().CreateDecoder(codec::kAvc1)};
    ASSERT_EQ(decoder->Begin(120, 160), 0);
    // A null pointer with zero bytes is accepted as no work, even before any parameter block has
    // arrived.
    EXPECT_EQ(decoder->Decompress(nullptr, 0), 0) << "nothing to do";
    Bytes first = Block("avcC", record, uint32_t(record.size()));
    const Bytes data = Block("avc1", {}, 0);
    first.insert(first.end(), data.begin(), data.end());
    // An avcC block of exactly the record's size, followed by an avc1 block with no data, is
    // accepted.
    EXPECT_EQ(decoder->Decompress(first.data(), first.size()), 0) << "an empty data block";
    auto* general = static_cast<CVideoCodecQT7*>(decoder.codec);
    // The cast reaches GetParameterBlocks, which reports the one parameter block taken so far.
    EXPECT_EQ(general->GetParameterBlocks(), 1u);
    // Once parameters are held, later frames may carry an avc1 block alone. They must still be at
    // least 8 bytes long, keep declared lengths inside the frame and use the avcC or avc1 tag.
    const Case laterFrames[] = {
        {"later frame shorter than 8", Bytes(5, 0), false},
        {"later parameter block too long", Block("avcC", record, 99), false},
        {"no data block", Block("abcd", Bytes(4, 0), 4), false},
        {"later frame with an empty data block", Block("avc1", {}, 0), true},
    };
    for (const Case& c : laterFrames)
        EXPECT_EQ(decoder->Decompress(c.frame.data(), c.frame.size()) == 0, c.ok) << c.name;
}

}  // namespace
