// One 30 ms microphone block on its way to a datagram: gain and squelch as the device applies
// them, echo cancellation against what the speaker played (brought down from the device's rate,
// its delay measured every half second), then the sending codec's encoding;
// for each codec coded here (G.729A is coded by its companion program, measured with it),
// with and without echo cancellation, against copying the block. "core_share" is the CPU time
// per block over 30 ms: the share of one core that talking takes (the library prints it with a
// time unit; read 0.0104s as 1.04 %).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/AudioLevels.h"
#include "audio/CSpeechCleaner.h"
#include "audio/g711.h"
#include "audio/g723/g723.h"
#include "bench/audio/audio_bench_support.h"

namespace {

constexpr int kBlock = 240;

enum codec_t { kUlaw, kG723_53, kG723_63 };

struct block_t {
    std::vector<float> device = std::vector<float>(kBlock);
    std::vector<int16_t> samples = std::vector<int16_t>(kBlock);
    // The speaker's device runs at 48 kHz in stereo: the echo reference is brought down to ours.
    static constexpr int kDeviceFrames = kBlock * 6;
    std::vector<float> played = std::vector<float>(2 * kDeviceFrames);
    uint8_t frame[kBlock] = {};
    int n = 0;
    // The next 30 ms of a voiced sound, and what the speaker played meanwhile.
    void Next() {
        for (int i = 0; i < kBlock; ++i, ++n) {
            device[size_t(i)] = float(0.2 * std::sin(2 * M_PI * 180 * n / 8000.0) *
                                      (1 + std::sin(2 * M_PI * 3 * n / 8000.0)));
        }
        for (int i = 0; i < kDeviceFrames; ++i) {
            const double t = (n - kBlock) / 8000.0 + i / 48000.0;
            played[size_t(2 * i)] = played[size_t(2 * i + 1)] =
                float(0.18 * std::sin(2 * M_PI * 300 * t));
        }
    }
};

void Talk(benchmark::State& state, codec_t codec, bool cancel) {
    block_t b;
    CSpeechCleaner cleaner;
    cleaner.SetEchoCancellation(cancel);
    g723_options_t options{1, 0, 0};
    g723_state_t* g723 =
        codec == kUlaw ? nullptr : g723_init(codec == kG723_63 ? 6300 : 5300, &options);
    const float gain = GainForLevel(60), threshold = SquelchForLevel(10);
    for (auto _ : state) {
        b.Next();
        cleaner.DevicePlayed(b.played.data(), block_t::kDeviceFrames, 2, 48000);
        scale(b.device.data(), kBlock, gain);
        if (rms(b.device.data(), kBlock) <= threshold)
            squelch(b.device.data(), kBlock);
        FloatToInt16(b.device.data(), b.samples.data(), kBlock);
        cleaner.Process(b.samples.data());
        if (codec == kUlaw) {
            for (int i = 0; i < kBlock; ++i)
                b.frame[i] = linear2ulaw(b.samples[size_t(i)]);
        } else {
            g723_encode(g723, b.samples.data(), b.frame);
        }
        benchmark::DoNotOptimize(b.frame);
    }
    if (g723)
        g723_cleanup(g723);
    state.counters["core_share"] =
        benchmark::Counter(double(state.iterations()) * 0.030,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TalkUlaw(benchmark::State& state) {
    Talk(state, kUlaw, false);
}
void BM_TalkUlawEchoCancelled(benchmark::State& state) {
    Talk(state, kUlaw, true);
}
void BM_TalkG723_53(benchmark::State& state) {
    Talk(state, kG723_53, false);
}
void BM_TalkG723_53EchoCancelled(benchmark::State& state) {
    Talk(state, kG723_53, true);
}
void BM_TalkG723_63EchoCancelled(benchmark::State& state) {
    Talk(state, kG723_63, true);
}
BENCHMARK(BM_TalkUlaw);
BENCHMARK(BM_TalkUlawEchoCancelled);
BENCHMARK(BM_TalkG723_53);
BENCHMARK(BM_TalkG723_53EchoCancelled);
BENCHMARK(BM_TalkG723_63EchoCancelled);

void BM_CopyBlock(benchmark::State& state) {
    block_t b;
    std::vector<int16_t> copy(kBlock);
    for (auto _ : state) {
        b.Next();
        FloatToInt16(b.device.data(), b.samples.data(), kBlock);
        std::memcpy(copy.data(), b.samples.data(), sizeof(int16_t) * kBlock);
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["core_share"] =
        benchmark::Counter(double(state.iterations()) * 0.030,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyBlock);

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_TalkUlaw", "BM_CopyBlock"},
                          {"BM_TalkUlawEchoCancelled", "BM_CopyBlock"},
                          {"BM_TalkG723_53", "BM_CopyBlock"},
                          {"BM_TalkG723_53EchoCancelled", "BM_CopyBlock"},
                          {"BM_TalkG723_63EchoCancelled", "BM_CopyBlock"}});
}
