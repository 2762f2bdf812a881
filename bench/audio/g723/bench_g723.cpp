// G.723.1 coding time per 30 ms frame: our encoder at 6.3 and 5.3 kbit/s (with and without
// silence compression) and the libavcodec decoder behind g723_decode, against FFmpeg's own
// 6.3 kbit/s encoder in the same run. After the benchmarks a summary prints each time as a
// ratio to FFmpeg's encoder and the share of one core that one stream (encoder and decoder
// of the same rate) needs in real time.
#include <benchmark/benchmark.h>

#include "bench/RatioReporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "audio/g723/g723.h"

namespace {

// Each pass codes 100 frames of the test signal. The benchmarks cycle through the same frames with
// a modulo on this count.
constexpr int kFrames = 100;
constexpr int kFrame = kG723FrameSamples;
// This is one frame's duration in microseconds, the real-time budget that the summary divides by.
constexpr double kFrameMicros = 30000.0;

// Processor time of this thread in microseconds: the share of a core is what matters, and a
// busy machine would inflate wall-clock figures.
double CpuNow() {
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time. Seconds and nanoseconds
    // are both turned into microseconds.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// Voiced-like test signal: a pulse train through a resonance, with syllable-like loudness and
// short pauses, so every coder path gets exercised.
const std::vector<int16_t>& Speech() {
    // The signal is built once, on the first call, so every benchmark and every pass codes the
    // same samples.
    static const std::vector<int16_t> samples = [] {
        std::vector<int16_t> out(kFrames * kFrame);
        double y1 = 0;
        double y2 = 0;
        uint32_t seed = 1;
        for (size_t n = 0; n < out.size(); ++n) {
            // A linear congruential step from a fixed seed repeats the same noise on every run.
            // Bits 16 to 23 give 0..255, which is centred to -127.5..127.5.
            seed = seed * 1664525u + 1013904223u;
            const double noise = ((seed >> 16) & 0xff) - 127.5;
            const double pulse = (n % 64 == 0) ? 3000.0 : 0.0;
            // A two-pole resonance rings on a pulse every 64 samples. Feedback of 1.6 and -0.8
            // puts the poles at radius about 0.89, inside the unit circle.
            const double y = pulse + noise + 1.6 * y1 - 0.8 * y2;
            y2 = y1;
            y1 = y;
            // Every fourth 2400-sample stretch is a near-silent pause at 0.02, for example samples
            // 7200 to 9599. Elsewhere the loudness swings slowly between 0 and 1.
            const double envelope = (n / 2400) % 4 == 3 ? 0.02 : 0.5 + 0.5 * std::sin(n / 900.0);
            // Clamping to ±32000 before rounding keeps the value inside int16.
            out[n] = static_cast<int16_t>(std::lround(std::clamp(y * envelope, -32000.0, 32000.0)));
        }
        return out;
    }();
    return samples;
}

// Concatenates the encoded frames, each as long as g723_encode reports, into one stream for the
// decoding passes.
std::vector<uint8_t> Encoded(int rate, int useVx) {
    std::vector<uint8_t> stream;
    g723_options_t options{1, 0, useVx};
    g723_state_t* state = g723_init(rate, &options);
    uint8_t frame[kG723MaxFrameBytes];
    for (int f = 0; f < kFrames; ++f) {
        const int bytes = g723_encode(state, Speech().data() + f * kFrame, frame);
        stream.insert(stream.end(), frame, frame + bytes);
    }
    g723_cleanup(state);
    return stream;
}

// Encodes all frames once; returns microseconds per frame.
double OurEncodePass(int rate, int useVx) {
    g723_options_t options{1, 0, useVx};
    g723_state_t* state = g723_init(rate, &options);
    uint8_t frame[kG723MaxFrameBytes];
    // Timing starts after g723_init and stops before cleanup, so only the 100 encodes are counted.
    const auto start = CpuNow();
    for (int f = 0; f < kFrames; ++f) {
        benchmark::DoNotOptimize(g723_encode(state, Speech().data() + f * kFrame, frame));
    }
    const auto end = CpuNow();
    g723_cleanup(state);
    return (end - start) / kFrames;
}

double DecodePass(const std::vector<uint8_t>& stream) {
    g723_options_t options{0, 0, 0};
    g723_state_t* state = g723_init(5300, &options);
    int16_t samples[kFrame];
    int frames = 0;
    const auto start = CpuNow();
    // The loop steps through the stream by the size g723_size reads at each frame's start,
    // counting frames as it goes, so frames of differing length follow one another without an
    // index.
    for (size_t at = 0; at < stream.size(); at += g723_size(&stream[at]), ++frames) {
        g723_decode(state, samples, &stream[at], 0);
    }
    const auto end = CpuNow();
    g723_cleanup(state);
    return (end - start) / frames;
}

// Wraps an FFmpeg G.723.1 encoder opened for 6.3 kbit/s, 8 kHz mono 16-bit input. One frame and
// one packet are reused for every call, and the destructor frees all three objects.
class FfmpegEncoder {
public:
    FfmpegEncoder() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_G723_1);
        m_context = avcodec_alloc_context3(codec);
        m_context->bit_rate = 6300;
        m_context->sample_rate = 8000;
        m_context->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&m_context->ch_layout, 1);
        avcodec_open2(m_context, codec, nullptr);
        m_frame = av_frame_alloc();
        m_frame->nb_samples = kFrame;
        m_frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&m_frame->ch_layout, 1);
        av_frame_get_buffer(m_frame, 0);
        m_packet = av_packet_alloc();
    }
    ~FfmpegEncoder() {
        av_packet_free(&m_packet);
        av_frame_free(&m_frame);
        avcodec_free_context(&m_context);
    }
    void Encode(const int16_t* samples) {
        // av_frame_make_writable gives the frame its own buffer if the encoder still shares the
        // old one, before the new samples are copied in.
        av_frame_make_writable(m_frame);
        std::copy(samples, samples + kFrame, reinterpret_cast<int16_t*>(m_frame->data[0]));
        avcodec_send_frame(m_context, m_frame);
        // Drains and discards every packet the encoder has ready, so the packet can be reused and
        // only coding time is measured.
        while (avcodec_receive_packet(m_context, m_packet) == 0) {
            av_packet_unref(m_packet);
        }
    }

private:
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
};

double FfmpegEncodePass() {
    FfmpegEncoder encoder;
    // Construction and opening of the encoder are left out of the timed span.
    const auto start = CpuNow();
    for (int f = 0; f < kFrames; ++f) {
        encoder.Encode(Speech().data() + f * kFrame);
    }
    const auto end = CpuNow();
    return (end - start) / kFrames;
}

void BM_FfmpegEncode63(benchmark::State& state) {
    FfmpegEncoder encoder;
    int f = 0;
    for (auto _ : state) {
        encoder.Encode(Speech().data() + (f++ % kFrames) * kFrame);
    }
    // Items are frames, so the items-per-second figure is frames coded per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FfmpegEncode63);

void BM_Encode(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const int useVx = static_cast<int>(state.range(1));
    g723_options_t options{1, 0, useVx};
    g723_state_t* coder = g723_init(rate, &options);
    uint8_t frame[kG723MaxFrameBytes];
    int f = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            g723_encode(coder, Speech().data() + (f++ % kFrames) * kFrame, frame));
    }
    g723_cleanup(coder);
    state.SetItemsProcessed(state.iterations());
}
// The arguments are the rate and the third option field. The resulting names, such as
// BM_Encode/6300/0, are the ones main pairs with FFmpeg's encoder.
BENCHMARK(BM_Encode)->Args({6300, 0})->Args({5300, 0})->Args({5300, 1});

void BM_Decode(benchmark::State& state) {
    // The stream is encoded before the timed loop. The second argument goes into the decoder's
    // second option field.
    const auto stream = Encoded(static_cast<int>(state.range(0)), 0);
    g723_options_t options{0, static_cast<int>(state.range(1)), 0};
    g723_state_t* coder = g723_init(5300, &options);
    int16_t samples[kFrame];
    size_t at = 0;
    for (auto _ : state) {
        // At the end of the stream, decoding starts again at the first frame, and the decoder
        // state carries over.
        if (at >= stream.size()) {
            at = 0;
        }
        benchmark::DoNotOptimize(g723_decode(coder, samples, &stream[at], 0));
        at += g723_size(&stream[at]);
    }
    g723_cleanup(coder);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Decode)->Args({6300, 0})->Args({5300, 0})->Args({5300, 1});

void PrintSummary() {
    // Best of three passes, so a busy machine disturbs the figures less.
    auto best = [](auto pass) {
        // The start value lies above any real time, so the minimum of the three passes is what is
        // kept.
        double m = 1e30;
        for (int i = 0; i < 3; ++i) {
            m = std::min(m, pass());
        }
        return m;
    };
    const double ffmpeg = best([] { return FfmpegEncodePass(); });
    std::printf("\nG.723.1 per 30 ms frame (processor time, best of 3 passes over %d frames):\n",
                kFrames);
    std::printf("  FFmpeg encoder 6.3 kbit/s      %8.1f us\n", ffmpeg);
    for (int rate : {6300, 5300}) {
        const double encode = best([rate] { return OurEncodePass(rate, 0); });
        const auto stream = Encoded(rate, 0);
        const double decode = best([&stream] { return DecodePass(stream); });
        std::printf("  our encoder %.1f kbit/s        %8.1f us  (%.2f x FFmpeg's encoder)\n",
                    rate / 1000.0, encode, encode / ffmpeg);
        std::printf("  decoder %.1f kbit/s            %8.1f us\n", rate / 1000.0, decode);
        // Encoder plus decoder time is measured against the 30 ms budget. For example, 250 us
        // encoding and 50 us decoding give 300 / 30000 = 1.00 %.
        std::printf("  one stream at %.1f kbit/s: %.2f %% of a core (limit 3 %%)\n", rate / 1000.0,
                    100.0 * (encode + decode) / kFrameMicros);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The summary runs after the benchmark ratios are printed and before the exit status is
    // decided.
    return RunWithRatios(
        argc, argv,
        {{"BM_Encode/6300/0", "BM_FfmpegEncode63"}, {"BM_Encode/5300/0", "BM_FfmpegEncode63"}},
        [](CRatioReporter&) { PrintSummary(); });
}
