// One 10 ms frame through both companion programs over pipes (write 160 bytes to voxpack,
// read its 164-byte frame, hand that to voxunpack, read 160 bytes back), against the same
// frames encoded and decoded by bcg729 in this process. Reports the time per frame, the
// 99th-percentile round trip and the ratios of the pipe round trip to the in-process coding.
#include <benchmark/benchmark.h>

#include "bench/LatencyStats.h"
#include "bench/RatioReporter.h"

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

using Clock = LatencyClock;

void code_in_process(CVoxEncoder& encoder, CVoxDecoder& decoder, size_t frame) {
    int16_t out[kBlockSamples];
    SerialFrame serial = encoder.EncodeBlock(&speech()[frame * kBlockSamples]);
    decoder.DecodeBlock(serial, out);
    benchmark::DoNotOptimize(out);
}

// Per-frame times of the in-process coding over the test signal, the baseline for the ratios.
std::vector<double> in_process_latencies() {
    CVoxEncoder encoder;
    CVoxDecoder decoder;
    std::vector<double> latencies;
    for (size_t f = 0; f < 3 * kFrames; ++f) {
        Clock::time_point start = Clock::now();
        code_in_process(encoder, decoder, f % kFrames);
        latencies.push_back(Micros(Clock::now() - start));
    }
    return latencies;
}

void set_latency_counters(benchmark::State& state, const std::vector<double>& latencies) {
    state.counters["p99_us"] = Percentile(latencies, 0.99);
    state.counters["median_us"] = Percentile(latencies, 0.5);
}

void BM_InProcessFrame(benchmark::State& state) {
    CVoxEncoder encoder;
    CVoxDecoder decoder;
    std::vector<double> latencies;
    size_t frame = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        code_in_process(encoder, decoder, frame);
        latencies.push_back(Micros(Clock::now() - start));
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
    const std::vector<double> baseline = in_process_latencies();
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
        latencies.push_back(Micros(Clock::now() - start));
        if (!ok) {
            state.SkipWithError("a companion program stopped answering");
            break;
        }
        frame = (frame + 1) % kFrames;
    }
    set_latency_counters(state, latencies);
    // Means suffer from a loaded machine's stalls; the median ratio is the steadier figure.
    state.counters["in_process_median_us"] = Percentile(baseline, 0.5);
    state.counters["ratio_mean"] = Mean(latencies) / Mean(baseline);
    state.counters["ratio_median"] = Percentile(latencies, 0.5) / Percentile(baseline, 0.5);
    pack.CloseInput();
    unpack.CloseInput();
    pack.Finish();
    unpack.Finish();
}
BENCHMARK(BM_PipeRoundTripFrame)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_PipeRoundTripFrame/real_time", "BM_InProcessFrame/real_time"}});
}
