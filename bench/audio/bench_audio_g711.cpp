// G.711 encoding and decoding of one second of 8 kHz audio, against copying the same buffers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/g711.h"
#include "bench/audio/audio_bench_support.h"

namespace {

// Holds one second of 8 kHz audio: a 300 Hz tone of amplitude 9000 plus a 3000-amplitude term
// advancing one radian per sample. Together they stay below 12000, which fits int16.
struct buffers_t {
    std::vector<int16_t> samples = std::vector<int16_t>(8000);
    std::vector<uint8_t> codes = std::vector<uint8_t>(8000);
    std::vector<int16_t> decoded = std::vector<int16_t>(8000);
    buffers_t() {
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(9000 * std::sin(2 * M_PI * 300 * double(i) / 8000) +
                                 3000 * std::sin(double(i)));
    }
};

// The encode and decode functions are template arguments, so one body serves both laws, with the
// calls fixed at compile time.
template <uint8_t (*Encode)(int16_t), int16_t (*Decode)(uint8_t)>
void BM_G711(benchmark::State& state) {
    buffers_t b;
    for (auto _ : state) {
        for (size_t i = 0; i < b.samples.size(); ++i)
            b.codes[i] = Encode(b.samples[i]);
        for (size_t i = 0; i < b.codes.size(); ++i)
            b.decoded[i] = Decode(b.codes[i]);
        benchmark::ClobberMemory();
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Name replaces the template-derived name with the name that main pairs with the baseline.
BENCHMARK(BM_G711<linear2ulaw, ulaw2linear>)->Name("BM_G711Ulaw");
BENCHMARK(BM_G711<linear2alaw, alaw2linear>)->Name("BM_G711Alaw");

// Each pass moves the same bytes the coding passes touch: 16000 of samples, 8000 of codes and
// 16000 decoded.
void BM_CopySameBuffers(benchmark::State& state) {
    buffers_t b;
    std::vector<int16_t> samplesCopy(b.samples.size()), decodedCopy(b.decoded.size());
    std::vector<uint8_t> codesCopy(b.codes.size());
    for (auto _ : state) {
        std::memcpy(samplesCopy.data(), b.samples.data(), b.samples.size() * 2);
        std::memcpy(codesCopy.data(), b.codes.data(), b.codes.size());
        std::memcpy(decodedCopy.data(), b.decoded.data(), b.decoded.size() * 2);
        benchmark::ClobberMemory();
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopySameBuffers);

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(
        argc, argv, {{"BM_G711Ulaw", "BM_CopySameBuffers"}, {"BM_G711Alaw", "BM_CopySameBuffers"}});
}
