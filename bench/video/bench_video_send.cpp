// The send path of our own video per frame — a new picture, the flag, the overlay, the
// watermark and brightness, compression and the hand-over — against encoding the same
// picture with libavcodec alone (conversion and encoder, same settings), in the same run, for
// Motion JPEG and H.264 at every picture size the main window offers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "bench/RatioReporter.h"
#include "video/CGWorld.h"
#include "video/CVideoSource.h"
#include "video/CodecCodes.h"
#include "video/CodecSettings.h"
#include "video/IPictureTools.h"
#include "video/IVideoSourceHost.h"
#include "video/PictureFile.h"

namespace {

// One quality value serves both benchmarks: the pipeline receives it through Initialise, and the
// libavcodec side turns it into a quantiser or a CRF, so both encode at the same setting.
constexpr int kQuality = 512;

// A session that takes every frame and someone who watches.
class CBenchHost : public IVideoSourceHost {
public:
    bool HasSession() override { return true; }
    bool HasViewers() override { return true; }
    bool FrameQueueIsFull() override { return false; }
    // Counts what the pipeline hands over, for the frame check and the average size in
    // BM_Pipeline; returning 0 reports every frame as sent.
    int SendFrame(const uint8_t*, uint32_t size, bool) override {
        bytes += size;
        ++frames;
        return 0;
    }
    uint64_t bytes = 0;
    int64_t frames = 0;
};

// Pictures "read" as one colour, so the decorations cost what blending costs.
class CBenchTools : public IPictureTools {
public:
    // Every image load succeeds with a filled picture, so the flag and the overlay need no files
    // on disk.
    bool DrawImageFile(const std::string&, CGWorld& image, bool) override {
        image.Erase(RGBColor{0x2000, 0x8000, 0xE000}, kWhite);
        return true;
    }
    void DrawText(CGWorld&, const std::string&, int, Point) override {}
};

// The pipeline with its pacing left out: every call is a new frame.
class CBenchSource : public CVideoSource {
public:
    using CVideoSource::CVideoSource;
    // The source itself is the picture the test pattern goes into. The decorations are drawn over
    // that new pattern, and HandleCurrentFrame then compresses the frame and hands it to the host
    // within the same call.
    void Frame(int index) {
        DrawTestPattern(*this, index);
        DrawCountryFlag();
        DrawOverlay();
        DrawWatermark();
        HandleCurrentFrame();
    }
};

uint32_t CodecOf(int64_t code) {
    // 0 selects Motion JPEG and any other value selects H.264; Sizes passes only 0 and 1.
    return code == 0 ? codec::kMjpa : codec::kAvc1;
}

void BM_Pipeline(benchmark::State& state) {
    const int width = int(state.range(1));
    const int height = int(state.range(2));
    CBenchHost host;
    CBenchTools tools;
    // The source is released with Cleanup followed by RefDel, not with delete, both on the failure
    // path and at the end.
    auto* source = new CBenchSource(host, tools);
    if (source->Initialise(MakeRect(0, 0, height, width), 1.0, CodecOf(state.range(0)), kQuality) !=
        0) {
        state.SkipWithError("no source");
        source->Cleanup();
        source->RefDel();
        return;
    }
    // Every decoration and compression are switched on, so each frame pays for the whole send
    // path.
    source->SetCountryFlag("World:Sweden.png");
    source->SetShowFlag(true);
    source->MakeOverlay("overlay.png", 2, 4);
    source->SetOverlay(160, true);
    source->SetBrightness(20);
    source->CompressionControl(true);
    source->Start();
    int index = 0;
    for (auto _ : state)
        source->Frame(index++);
    // A frame that was not handed over, or a failure counted by the source, would mean the time
    // did not cover the whole path, so the run is marked as an error.
    if (host.frames != state.iterations() || source->GetCounters().failed != 0)
        state.SkipWithError("frames were not sent");
    // Zero when nothing was sent, which avoids a division by zero.
    state.counters["bytes_per_frame"] =
        host.frames ? double(host.bytes) / double(host.frames) : 0.0;
    source->Cleanup();
    source->RefDel();
}

// libavcodec alone: the picture converted and encoded with the settings our compressors use.
void BM_Libavcodec(benchmark::State& state) {
    const bool mjpeg = state.range(0) == 0;
    const int width = int(state.range(1));
    const int height = int(state.range(2));
    const AVCodec* encoder = avcodec_find_encoder_by_name(mjpeg ? "mjpeg" : "libx264");
    // A missing encoder leaves context null, and the run is skipped before anything else is
    // allocated.
    AVCodecContext* context = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    if (!context) {
        state.SkipWithError("no encoder");
        return;
    }
    context->width = width;
    context->height = height;
    context->pix_fmt = mjpeg ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P;
    context->color_range = AVCOL_RANGE_MPEG;
    // At 90000 ticks per second and 30000/1001 frames per second, one frame lasts 90000 × 1001 /
    // 30000 = 3003 ticks, which is the pts step below.
    context->time_base = AVRational{1, 90000};
    context->framerate = AVRational{30000, 1001};
    context->max_b_frames = 0;
    context->thread_count = 1;
    AVDictionary* options = nullptr;
    if (mjpeg) {
        // A fixed quantiser: global_quality is the qscale scaled to lambda, and each frame carries
        // the same value before it is sent.
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * QualityToQscale(kQuality);
        // Unofficial strictness lets the mjpeg encoder accept the limited-range YUV set above.
        av_dict_set(&options, "huffman", "default", 0);
        av_dict_set(&options, "strict", "unofficial", 0);
    } else {
        context->gop_size = 30;
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
        av_dict_set(&options, "crf", std::to_string(QualityToCrf(kQuality)).c_str(), 0);
    }
    // The open result is checked later together with the scaler and the frame buffer, so every
    // exit passes through the frees at the end.
    const int opened = avcodec_open2(context, encoder, &options);
    av_dict_free(&options);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Both sides have the same size, so only the pixel format is converted and nothing is scaled.
    SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_RGB32, width, height,
                                        context->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    frame->width = width;
    frame->height = height;
    frame->format = context->pix_fmt;
    if (opened < 0 || !scaler || av_frame_get_buffer(frame, 0) < 0) {
        state.SkipWithError("encoder did not open");
    } else {
        CGWorld picture(MakeRect(0, 0, height, width));
        int64_t pts = 0;
        int index = 0;
        for (auto _ : state) {
            DrawTestPattern(picture, index++);
            // The encoder may still reference the previous buffer; this gives the frame its own
            // buffer before it is overwritten.
            av_frame_make_writable(frame);
            const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(picture.GetBaseAddress())};
            const int strides[1] = {picture.GetRowBytes()};
            sws_scale(scaler, planes, strides, 0, height, frame->data, frame->linesize);
            frame->pts = pts;
            pts += 3003;
            if (mjpeg)
                frame->quality = context->global_quality;
            // Every packet that is ready is drained and discarded, so only encoding is timed.
            avcodec_send_frame(context, frame);
            while (avcodec_receive_packet(context, packet) == 0)
                av_packet_unref(packet);
        }
    }
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
}

// Codec (0 Motion JPEG, 1 H.264), width, height: the sizes the main window offers for each.
void Sizes(benchmark::internal::Benchmark* bench) {
    // Each size becomes the argument triple (codec, width, height) that both benchmarks read.
    for (const auto& size : {std::pair{80, 60}, {160, 120}, {320, 240}, {480, 360}, {640, 480}})
        bench->Args({0, size.first, size.second});
    for (const auto& size : {std::pair{88, 72}, {176, 144}, {352, 288}, {528, 432}, {704, 576}})
        bench->Args({1, size.first, size.second});
}

BENCHMARK(BM_Pipeline)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libavcodec)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// The names are built the way the benchmark library forms them, "Name/codec/width/height", so
// RunWithRatios can pair runs of the same case. The sizes here must match those in Sizes.
std::vector<std::pair<std::string, std::string>> Pairs() {
    std::vector<std::pair<std::string, std::string>> pairs;
    const int sizes[2][5][2] = {{{80, 60}, {160, 120}, {320, 240}, {480, 360}, {640, 480}},
                                {{88, 72}, {176, 144}, {352, 288}, {528, 432}, {704, 576}}};
    for (int codec = 0; codec < 2; ++codec) {
        for (const auto& size : sizes[codec]) {
            const std::string args = "/" + std::to_string(codec) + "/" + std::to_string(size[0]) +
                                     "/" + std::to_string(size[1]);
            pairs.push_back({"BM_Pipeline" + args, "BM_Libavcodec" + args});
        }
    }
    return pairs;
}

}  // namespace

int main(int argc, char** argv) {
    // Silences libavcodec logging so encoder messages do not mix into the report.
    av_log_set_level(AV_LOG_QUIET);
    return RunWithRatios(argc, argv, Pairs());
}
