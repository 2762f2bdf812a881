// A 10 ms frame of speech through the client's G.729A path and both companion programs,
// against bcg729 coding the same frames in this process:
//   BM_InProcessFrame      encode + decode with bcg729 directly (the baseline);
//   BM_CompanionRoundTrip  CG729Companion: voxpack then voxunpack over pipes, on this thread;
//   BM_CodecRoundTrip      an encoding CAudioCodecG729 whose frames feed a decoding one, from
//                          Write on the encoder to Play on the decoder (worker threads,
//                          ring buffers, pipes).
// Each reports the time per frame, the median and 99th-percentile round trip, and the ratios
// of its mean and median to those of the in-process coding.
#include <benchmark/benchmark.h>

#include "bench/LatencyStats.h"
#include "bench/RatioReporter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "audio/CAudioSinkSlot.h"
#include "audio/IAudioCodecSink.h"
#include "audio/g729/CAudioCodecG729.h"
#include "audio/g729/CG729Companion.h"
#include "companions/CVoxDecoder.h"
#include "companions/CVoxEncoder.h"
#include "tests/audio/g729/G729TestBundle.h"
#include "tests/companions/TestSignal.h"

namespace {

constexpr size_t kFrames = 200;
constexpr int kSamples = CG729Companion::kFrameSamples;
using Clock = LatencyClock;

const std::vector<int16_t>& speech() {
    static const std::vector<int16_t> samples = make_voiced_signal(kFrames * kSamples);
    return samples;
}

void code_in_process(CVoxEncoder& encoder, CVoxDecoder& decoder, size_t frame) {
    int16_t out[kSamples];
    decoder.DecodeFrame(encoder.EncodeFrame(&speech()[frame * kSamples]), false, out);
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

// Means suffer from a loaded machine's stalls; the median ratio is the steadier figure.
void report(benchmark::State& state, const std::vector<double>& latencies,
            const std::vector<double>& baseline) {
    state.counters["median_us"] = Percentile(latencies, 0.5);
    state.counters["p99_us"] = Percentile(latencies, 0.99);
    if (!baseline.empty()) {
        state.counters["in_process_median_us"] = Percentile(baseline, 0.5);
        state.counters["ratio_mean"] = Mean(latencies) / Mean(baseline);
        state.counters["ratio_median"] = Percentile(latencies, 0.5) / Percentile(baseline, 0.5);
    }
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
    report(state, latencies, {});
}
BENCHMARK(BM_InProcessFrame)->UseRealTime();

void BM_CompanionRoundTrip(benchmark::State& state) {
    CG729TestBundle bundle;
    CG729Companion encoder, decoder;
    if (encoder.StartHelper("Contents:Helpers:voxpack") != 0 ||
        decoder.StartHelper("Contents:Helpers:voxunpack") != 0) {
        state.SkipWithError("cannot start the companion programs");
        return;
    }
    const std::vector<double> baseline = in_process_latencies();
    std::vector<double> latencies;
    size_t frame = 0;
    for (auto _ : state) {
        uint8_t packed[CG729Bits::kPackedBytes];
        int16_t out[kSamples];
        Clock::time_point start = Clock::now();
        bool ok = encoder.Encode(&speech()[frame * kSamples], packed) == 0 &&
                  decoder.Decode(packed, out) == 0;
        latencies.push_back(Micros(Clock::now() - start));
        if (!ok) {
            state.SkipWithError("a companion program stopped answering");
            break;
        }
        frame = (frame + 1) % kFrames;
    }
    report(state, latencies, baseline);
}
BENCHMARK(BM_CompanionRoundTrip)->UseRealTime();

// Hands the encoder's frames to the decoder and counts what the decoder plays.
class CChainSink : public IAudioCodecSink {
public:
    void SetDecoder(CAudioCodecG729* decoder) { fDecoder = decoder; }
    int Transmit(const uint8_t* frame, int bytes, uint32_t, bool) override {
        return fDecoder->Write(frame, bytes);
    }
    void Play(const int16_t*, int) override {
        std::lock_guard guard(fLock);
        ++fPlayed;
        fChanged.notify_all();
    }
    size_t Played() {
        std::lock_guard guard(fLock);
        return fPlayed;
    }
    bool WaitPlayed(size_t count) {
        std::unique_lock guard(fLock);
        return fChanged.wait_for(guard, std::chrono::seconds(5), [&] { return fPlayed >= count; });
    }

private:
    CAudioCodecG729* fDecoder = nullptr;
    std::mutex fLock;
    std::condition_variable fChanged;
    size_t fPlayed = 0;
};

void BM_CodecRoundTrip(benchmark::State& state) {
    CG729TestBundle bundle;
    CChainSink sink;
    auto* slot = new CAudioSinkSlot;
    slot->Set(&sink);
    auto* encoder = new CAudioCodecG729(kAudioCodecEncode);
    auto* decoder = new CAudioCodecG729(kAudioCodecDecode);
    sink.SetDecoder(decoder);
    encoder->SetSink(slot);
    decoder->SetSink(slot);
    encoder->Open();
    decoder->Open();
    if (encoder->GetHelperPid() <= 0 || decoder->GetHelperPid() <= 0)
        state.SkipWithError("cannot start the companion programs");
    const std::vector<double> baseline = in_process_latencies();
    std::vector<double> latencies;
    size_t frame = 0;
    for (auto _ : state) {
        if (encoder->GetHelperPid() <= 0)
            break;
        size_t played = sink.Played();
        Clock::time_point start = Clock::now();
        encoder->Write(&speech()[frame * kSamples], kSamples * 2);
        bool ok = sink.WaitPlayed(played + 1);
        latencies.push_back(Micros(Clock::now() - start));
        if (!ok) {
            state.SkipWithError("no frame came through");
            break;
        }
        frame = (frame + 1) % kFrames;
    }
    report(state, latencies, baseline);
    encoder->Close();
    decoder->Close();
    slot->Set(nullptr);
    encoder->RefDel();
    decoder->RefDel();
    slot->RefDel();
}
BENCHMARK(BM_CodecRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_CompanionRoundTrip/real_time", "BM_InProcessFrame/real_time"},
                          {"BM_CodecRoundTrip/real_time", "BM_InProcessFrame/real_time"}});
}
