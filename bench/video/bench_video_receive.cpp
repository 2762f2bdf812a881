// The receive path of one participant's Motion JPEG video — reassembly of the datagrams,
// decoding and conversion into the picture, and then colour balance and the drawing into the
// participant window's picture — against libjpeg-turbo decoding the same JPEG alone, in the
// same run. Prints the ratios and how many 320×240 streams at 15 frames per second one core
// keeps up with, to the picture and to the window.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include <QImage>
#include <QPainter>

extern "C" {
#include <libavutil/log.h>
}

#include "bench/RatioReporter.h"
#include "video/BigEndian.h"
#include "video/CClientVideo.h"
#include "video/CGWorld.h"
#include "video/CImageCompression.h"
#include "video/CVideoCodec.h"
#include "video/CodecCodes.h"
#include "video/CodecSettings.h"
#include "video/TamlinColorData.h"
#include "video/VideoDecoderFactory.h"
#include "video/VideoFragmenter.h"
#include "video/ui/CVidPane.h"

namespace {

constexpr size_t kMaxPacketLength = 1400;

// Keeps a copy of the last frame the compressor sends, which MakeJpeg returns.
class CBenchSender : public IFrameSender {
public:
    int SendFrame(const uint8_t* data, uint32_t size, bool) override {
        frame.assign(data, data + size);
        return 0;
    }
    std::vector<uint8_t> frame;
};

// With a window, each decoded picture is drawn into the window's own picture of that size
// as the video pane paints it (crop mode, scaled by the painter).
class CBenchHost : public IClientVideoHost {
public:
    // Without a window, RedrawVideo returns at once and the run ends at the decoded picture.
    explicit CBenchHost(QImage* window = nullptr) : fWindow(window) {}
    bool WantsVideo() const override { return true; }
    bool EnsureVideoWindow() override { return true; }
    // The video hands over the picture it decodes into; RedrawVideo draws only once it is known.
    void SetWindowImage(CGWorld* image) override { fImage = image; }
    void RedrawVideo() override {
        if (!fWindow || !fImage)
            return;
        QPainter painter(fWindow);
        // The whole window is the target rectangle, so the picture is scaled to the window's size.
        CVidPane::DrawPicture(painter, *fImage, fWindow->rect(), false);
    }
    void ShowCodecName(uint32_t) override {}
    void CodecChanged() override {}

private:
    QImage* fWindow;
    CGWorld* fImage = nullptr;
};

// A camera-like picture: gradients with some texture, compressed as our sender does.
std::vector<uint8_t> MakeJpeg(int width, int height) {
    auto* picture = new CGWorld(MakeRect(0, 0, height, width));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->Row(y)[x] = pixel::Make(0, uint8_t(x * 255 / width), uint8_t(y * 255 / height),
                                             uint8_t((x * y) >> 4));
    CBenchSender sender;
    CImageCompression* compressor = CreateImageCompression(codec::kMjpa);
    // The compressor is set up, given its settings, begun and then asked to compress once, in that
    // order.
    compressor->Initialise(&sender, picture, 512);
    CodecSettings settings = *GetCodecDefaultSettings(codec::kMjpa);
    settings.spatialQuality = 512;
    compressor->ApplySettings(&settings);
    compressor->Begin();
    compressor->CompressAndSend();
    compressor->RefDel();
    picture->RefDel();
    // The result is whatever SendFrame last copied, or empty if nothing was sent.
    return sender.frame;
}

void Receive(benchmark::State& state, QImage* window, bool balanced = false) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const std::vector<uint8_t> jpeg = MakeJpeg(width, height);
    VideoFragmentSource source;
    source.codecGeneration = 1;
    // The frame is fragmented once; each iteration resends the same datagrams with new sequence
    // and frame numbers.
    std::vector<std::vector<uint8_t>> datagrams =
        FragmentFrame({jpeg.data(), uint32_t(jpeg.size()), true}, source, kMaxPacketLength);

    CBenchHost host(window);
    CVideoDecoderFactory factory;
    CClientVideo video(host, factory);
    // The balanced runs set a non-neutral balance before any picture arrives, so every frame pays
    // for it.
    if (balanced)
        video.SetColourBalance(10, -10, 5);
    // The colour data, with the picture's size and the Motion JPEG codec, is set before the first
    // datagram.
    const auto block =
        EncodeColorData(MakeColorData(1, uint16_t(height), uint16_t(width), codec::kMJPG));
    video.SetColorData(block.data(), block.size());
    uint32_t sequence = 1;
    uint16_t frameNumber = 0;
    for (auto _ : state) {
        // The frame number goes up before the first datagram, so the first frame is number 1 and
        // every datagram of one iteration shares it.
        ++frameNumber;
        for (auto& datagram : datagrams) {
            SetColorPacketSequence(datagram, sequence++);
            be::Put16(datagram.data() + 30, frameNumber);
            video.AddVideo(datagram.data(), datagram.size());
        }
    }
    // Each iteration sends one whole frame, so the decoded count must equal the iterations, with
    // no decode errors.
    if (video.GetCounters().decodeErrors != 0 ||
        video.GetCounters().decodedFrames != uint32_t(state.iterations()))
        state.SkipWithError("frames were not decoded");
    state.counters["datagrams"] = double(datagrams.size());
    state.counters["jpeg_bytes"] = double(jpeg.size());
}

void BM_Receive(benchmark::State& state) {
    Receive(state, nullptr);
}

// To the window at the picture's own size (the video-size preference that matches it), with
// the colour balance as it starts (neutral, which costs nothing) and as the user set it.
void BM_ReceiveToWindow(benchmark::State& state) {
    QImage window(int(state.range(0)), int(state.range(1)), QImage::Format_RGB32);
    Receive(state, &window);
}

void BM_ReceiveToWindowBalanced(benchmark::State& state) {
    QImage window(int(state.range(0)), int(state.range(1)), QImage::Format_RGB32);
    Receive(state, &window, true);
}

// manager comes first, so the err pointer libjpeg hands back, which points at manager, is also the
// JpegError's address.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf escape;
};

// libjpeg's error_exit must not return; this jumps back to the setjmp in the benchmark loop.
void OnJpegError(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 1);
}

void BM_LibjpegTurbo(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const std::vector<uint8_t> jpeg = MakeJpeg(width, height);
    // Four bytes per pixel, matching the BGRX output chosen below.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        JpegError error;
        info.err = jpeg_std_error(&error.manager);
        error.manager.error_exit = OnJpegError;
        // setjmp returns non-zero only when OnJpegError jumps back; the decompressor is then
        // destroyed and the run stops.
        if (setjmp(error.escape)) {
            jpeg_destroy_decompress(&info);
            state.SkipWithError("libjpeg failed");
            break;
        }
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // Each scanline goes to its own row: at 320 wide, scanline 10 starts at byte 10 × 320
            // × 4 = 12,800.
            JSAMPROW row = pixels.data() + size_t(info.output_scanline) * width * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(BM_Receive)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReceiveToWindow)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReceiveToWindowBalanced)
    ->Args({320, 240})
    ->Args({640, 480})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibjpegTurbo)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Silences libav's logging so it does not mix with the results.
    av_log_set_level(AV_LOG_QUIET);
    return RunWithRatios(
        argc, argv,
        {{"BM_Receive/320/240", "BM_LibjpegTurbo/320/240"},
         {"BM_Receive/640/480", "BM_LibjpegTurbo/640/480"},
         {"BM_ReceiveToWindow/320/240", "BM_LibjpegTurbo/320/240"},
         {"BM_ReceiveToWindow/640/480", "BM_LibjpegTurbo/640/480"},
         {"BM_ReceiveToWindowBalanced/320/240", "BM_LibjpegTurbo/320/240"},
         {"BM_ReceiveToWindowBalanced/640/480", "BM_LibjpegTurbo/640/480"}},
        [](CRatioReporter& reporter) {
            // Only the 320×240 runs get the streams figure.
            for (const char* run : {"BM_Receive/320/240", "BM_ReceiveToWindow/320/240",
                                    "BM_ReceiveToWindowBalanced/320/240"}) {
                CRatioReporter::Spread perFrame;
                if (!reporter.Times(run, perFrame))
                    continue;
                // Streams one core keeps up with, from the median time per frame: a median of
                // 0.002 gives 1 / (15 × 0.002) ≈ 33.
                std::printf(
                    "%s: 320x240 Motion JPEG streams at 15 fps one core "
                    "sustains: %.0f\n",
                    run, 1.0 / (15.0 * perFrame.median));
            }
        });
}
