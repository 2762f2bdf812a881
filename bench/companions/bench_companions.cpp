// One 10 ms frame through both companion programs over pipes (write 160 bytes to voxpack,
// read its 164-byte frame, hand that to voxunpack, read 160 bytes back), against the same
// frames encoded and decoded by bcg729 in this process. Reports the time per frame, the
// 99th-percentile round trip and the ratio of the pipe round trip to the in-process coding.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "companions/CVoxDecoder.h"
#include "companions/CVoxEncoder.h"
#include "tests/companions/CFilterProcess.h"
#include "tests/companions/TestSignal.h"

namespace {

constexpr size_t kFrames = 200;

const std::vector<int16_t>& speech() {
    static const std::vector<int16_t> samples = make_voiced_signal(kFrames * kBlockSamples);
    return samples;
}

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t at = static_cast<size_t>(fraction * double(values.size() - 1) + 0.5);
    return values[at];
}

void code_in_process(CVoxEncoder& encoder, CVoxDecoder& decoder, size_t frame) {
    int16_t out[kBlockSamples];
    SerialFrame serial = encoder.EncodeBlock(&speech()[frame * kBlockSamples]);
    decoder.DecodeBlock(serial, out);
    benchmark::DoNotOptimize(out);
}

// Mean in-process time per frame over the whole test signal, the baseline for the ratio.
double in_process_mean_micros() {
    CVoxEncoder encoder;
    CVoxDecoder decoder;
    Clock::time_point start = Clock::now();
    for (size_t round = 0; round < 3; ++round) {
        for (size_t f = 0; f < kFrames; ++f)
            code_in_process(encoder, decoder, f);
    }
    return micros(Clock::now() - start) / double(3 * kFrames);
}

void set_latency_counters(benchmark::State& state, const std::vector<double>& latencies) {
    state.counters["p99_us"] = percentile(latencies, 0.99);
    state.counters["median_us"] = percentile(latencies, 0.5);
}

void BM_InProcessFrame(benchmark::State& state) {
    CVoxEncoder encoder;
    CVoxDecoder decoder;
    std::vector<double> latencies;
    size_t frame = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        code_in_process(encoder, decoder, frame);
        latencies.push_back(micros(Clock::now() - start));
        frame = (frame + 1) % kFrames;
    }
    set_latency_counters(state, latencies);
}
BENCHMARK(BM_InProcessFrame)->UseRealTime();

void BM_PipeRoundTripFrame(benchmark::State& state) {
    CFilterProcess pack, unpack;
    if (!pack.Start(VOXPACK_PATH) || !unpack.Start(VOXUNPACK_PATH)) {
        state.SkipWithError("cannot start the companion programs");
        return;
    }
    const double baseline = in_process_mean_micros();
    std::vector<double> latencies;
    size_t frame = 0;
    SerialFrame serial;
    int16_t out[kBlockSamples];
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        bool ok = pack.WriteAll(&speech()[frame * kBlockSamples], kBlockBytes) &&
                  pack.ReadExact(serial.data(), kSerialBytes) &&
                  unpack.WriteAll(serial.data(), kSerialBytes) &&
                  unpack.ReadExact(out, kBlockBytes);
        latencies.push_back(micros(Clock::now() - start));
        if (!ok) {
            state.SkipWithError("a companion program stopped answering");
            break;
        }
        frame = (frame + 1) % kFrames;
    }
    set_latency_counters(state, latencies);
    double mean = 0;
    for (double l : latencies)
        mean += l;
    mean /= double(std::max<size_t>(latencies.size(), 1));
    state.counters["in_process_us"] = baseline;
    state.counters["ratio_to_in_process"] = baseline > 0 ? mean / baseline : 0;
    pack.CloseInput();
    unpack.CloseInput();
    pack.Finish();
    unpack.Finish();
}
BENCHMARK(BM_PipeRoundTripFrame)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
