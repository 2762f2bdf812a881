// One second of microphone audio at 48 kHz converted to 8 kHz and one second of 8 kHz speaker
// audio back to 48 kHz stereo, in 10 ms steps as the devices deliver them, against copying the
// same buffers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/CAudioConverter.h"
#include "bench/audio/audio_bench_support.h"

namespace {

// Both device sides run at this rate, so 48000 / 480 gives the 100 steps of 10 ms that make one
// second of audio per iteration.
constexpr int kDeviceRate = 48000;
constexpr int kStepFrames = 480;  // 10 ms at 48 kHz
constexpr int kCodecStep = 80;    // 10 ms at 8 kHz

// Holds one second of every buffer the path touches. Only the microphone input is filled, with a
// 440 Hz tone at 0.3 of full scale; the others start zeroed.
struct buffers_t {
    std::vector<float> micIn = std::vector<float>(kDeviceRate);           // 1 s mono float
    std::vector<int16_t> codec = std::vector<int16_t>(8000);              // 1 s mono 16-bit
    std::vector<int16_t> codecStereo = std::vector<int16_t>(16000);       // 1 s stereo 16-bit
    std::vector<float> speakerOut = std::vector<float>(2 * kDeviceRate);  // 1 s stereo float
    buffers_t() {
        for (size_t i = 0; i < micIn.size(); ++i)
            micIn[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / kDeviceRate));
    }
};

void BM_Conversion48kTo8kTo48k(benchmark::State& state) {
    buffers_t b;
    // There is one converter per direction: microphone mono float down to the codec's input
    // format, and the codec's output format up to stereo float at the device rate.
    CAudioConverter down, up;
    down.SetConvertors({kDeviceRate, 1, audio_sample_t::kFloat32}, CodecInputFormat());
    up.SetConvertors(CodecOutputFormat(), {kDeviceRate, 2, audio_sample_t::kFloat32});
    down.Open(false);
    up.Open(false);
    for (auto _ : state) {
        size_t codecFrames = 0, played = 0;
        for (int step = 0; step < kDeviceRate / kStepFrames; ++step) {
            // Sizes are in bytes. 480 float frames are 1920 bytes in, and Read's capacity is the
            // free codec samples times 2, so `got` is in bytes and got / 2 is the number of mono
            // 16-bit samples.
            down.Write(b.micIn.data() + step * kStepFrames, kStepFrames * 4);
            const int got =
                down.Read(b.codec.data() + codecFrames, int(b.codec.size() - codecFrames) * 2);
            if (got <= 0)
                continue;
            // Each mono sample fills both channels of a frame. For example, 160 bytes read give 80
            // frames, which are written to the up converter as 320 bytes.
            for (int i = 0; i < got / 2; ++i)
                b.codecStereo[2 * i] = b.codecStereo[2 * i + 1] = b.codec[codecFrames + size_t(i)];
            codecFrames += size_t(got / 2);
            up.Write(b.codecStereo.data(), got * 2);
            // Output is stereo float at 8 bytes a frame, so out / 8 advances `played` by whole
            // frames, and the capacity is the free floats times 4.
            const int out = up.Read(b.speakerOut.data() + 2 * played,
                                    int(b.speakerOut.size() - 2 * played) * 4);
            if (out > 0)
                played += size_t(out / 8);
        }
        if (codecFrames > 7800)
            codecFrames = 0;
        benchmark::DoNotOptimize(played);
        benchmark::ClobberMemory();
    }
    // Each iteration is one second of audio, so the iteration rate reads as seconds of audio
    // converted per second.
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Conversion48kTo8kTo48k)->Unit(benchmark::kMillisecond);

// Each step copies the byte counts that a 10 ms conversion step moves: 1920 for the microphone,
// 160 for the codec, 320 for stereo and 3840 for the speaker.
void BM_CopySameBuffers(benchmark::State& state) {
    buffers_t b;
    std::vector<float> micCopy(b.micIn.size()), speakerCopy(b.speakerOut.size());
    std::vector<int16_t> codecCopy(b.codec.size()), stereoCopy(b.codecStereo.size());
    for (auto _ : state) {
        for (int step = 0; step < kDeviceRate / kStepFrames; ++step) {
            std::memcpy(micCopy.data() + step * kStepFrames, b.micIn.data() + step * kStepFrames,
                        kStepFrames * 4);
            std::memcpy(codecCopy.data() + step * kCodecStep, b.codec.data() + step * kCodecStep,
                        kCodecStep * 2);
            std::memcpy(stereoCopy.data() + step * 2 * kCodecStep,
                        b.codecStereo.data() + step * 2 * kCodecStep, kCodecStep * 4);
            std::memcpy(speakerCopy.data() + step * 2 * kStepFrames,
                        b.speakerOut.data() + step * 2 * kStepFrames, kStepFrames * 8);
        }
        benchmark::ClobberMemory();
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopySameBuffers)->Unit(benchmark::kMillisecond);

}  // namespace

// The names must match the registered ones, because a pair is printed only when both of its times
// were recorded.
int main(int argc, char** argv) {
    return RunWithRatios(argc, argv, {{"BM_Conversion48kTo8kTo48k", "BM_CopySameBuffers"}});
}
