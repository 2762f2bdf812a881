// Mouth-to-ear delay of speech through the test reflector on loopback: one zorvi-cli talks, a
// second records, and the time from the first sample spoken to the first sample played is
// compared with the packetisation floor of the codec (the sound one datagram carries, which
// must have been spoken before the datagram can leave).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/CWaveFile.h"
#include "bench/RatioReporter.h"
#include "tests/peers/CPeerProcess.h"

namespace {

constexpr int kWaitMs = 20'000;

struct codec_floor_t {
    const char* codec;
    double floorMs;  // sound per datagram
};

constexpr codec_floor_t kCodecs[] = {
    {"g711u", 30}, {"g723-5.3", 90}, {"g723-6.3", 90}, {"g729", 80}};

// Every round's delay over the codec's floor, by codec.
std::map<std::string, std::vector<double>>& Ratios() {
    static std::map<std::string, std::vector<double>> ratios;
    return ratios;
}

int64_t Field(const std::string& line, const std::string& key) {
    const size_t at = line.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stoll(line.substr(at + key.size() + 3));
}

// One second of a spoken-like tone: a 300 Hz voice with a slow envelope.
std::string MakeSpeechFile(const std::string& dir) {
    std::vector<int16_t> samples(8000);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 8000;
        const double envelope = 0.5 - 0.5 * std::cos(2 * M_PI * 2 * t);
        samples[i] = int16_t(8000 * envelope * std::sin(2 * M_PI * 300 * t));
    }
    const std::vector<uint8_t> wave = BuildWave(samples.data(), samples.size(), 1, 8000);
    const std::string path = dir + "/speech.wav";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(wave.data(), 1, wave.size(), file);
        std::fclose(file);
    }
    return path;
}

// Milliseconds from the first sample spoken to the first played, or -1.
double MeasureOnce(const std::string& dir, const std::string& codec, int round) {
    CPeerProcess reflector;
    if (!reflector.Start("/usr/bin/env", {"python3", SourcePath("tests/peers/reflector.py"),
                                          "--bind", UniqueLoopbackAddress(1), "--port", "0"}))
        return -1;
    const std::string listening = reflector.WaitFor({"\"listening\""}, kWaitMs);
    if (listening.empty())
        return -1;
    const int port = std::stoi(listening.substr(listening.find("\"port\": ") + 8));
    const std::string reflectorAt = UniqueLoopbackAddress(1) + ":" + std::to_string(port);
    const std::string heard = dir + "/heard-" + codec + "-" + std::to_string(round);

    CPeerProcess bob;
    bob.Start(BuildPath("cli/zorvi-cli"), {"--connect", reflectorAt, "--nickname", "bob", "--bind",
                                           UniqueLoopbackAddress(3), "--record-audio", heard});
    if (bob.WaitFor({"\"connected\""}, kWaitMs).empty())
        return -1;
    CPeerProcess alice;
    alice.Start(BuildPath("cli/zorvi-cli"),
                {"--connect", reflectorAt, "--nickname", "alice", "--bind",
                 UniqueLoopbackAddress(2), "--send-audio", dir + "/speech.wav", "--codec", codec});
    const std::string started = alice.WaitFor({"\"audio-send\"", "\"started\""}, kWaitMs);
    const std::string stopped = bob.WaitFor({"\"audio\"", "\"stopped\"", "first_ms"}, kWaitMs);
    alice.WriteLine("quit");
    bob.WriteLine("quit");
    alice.WaitForExit(kWaitMs);
    bob.WaitForExit(kWaitMs);
    if (started.empty() || stopped.empty())
        return -1;
    return double(Field(stopped, "first_ms") - Field(started, "start_ms"));
}

void BM_MouthToEar(benchmark::State& state) {
    const codec_floor_t& codec = kCodecs[state.range(0)];
    char folder[] = "/tmp/zorvi-bench-audio-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = folder;
    MakeSpeechFile(dir);
    int round = 0;
    double total = 0;
    for (auto _ : state) {
        const double delay = MeasureOnce(dir, codec.codec, round++);
        if (delay < 0) {
            state.SkipWithError("the speech did not come through");
            break;
        }
        state.SetIterationTime(delay / 1000);
        total += delay;
        Ratios()[codec.codec].push_back(delay / codec.floorMs);
    }
    std::filesystem::remove_all(dir);
    if (round == 0)
        return;
    const double mean = total / round;
    state.counters["delay_ms"] = mean;
    state.counters["floor_ms"] = codec.floorMs;
    state.counters["ratio"] = mean / codec.floorMs;
    state.SetLabel(codec.codec);
}
// Each round runs three processes and a second of speech: a few rounds are plenty.
BENCHMARK(BM_MouthToEar)
    ->DenseRange(0, 3)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Without the two folders no case can start its processes: say so instead of measuring.
    for (const char* variable : {"ZORVI_BUILD_DIR", "ZORVI_SOURCE_DIR"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) {
            std::fprintf(stderr,
                         "FAILED %s is not set: the programs and the test reflector "
                         "cannot be found (ctest sets it)\n",
                         variable);
            return 1;
        }
    }
    return RunWithRatios(argc, argv, {}, [](CRatioReporter&) {
        for (auto [codec, ratios] : Ratios()) {
            std::sort(ratios.begin(), ratios.end());
            CRatioReporter::PrintSpread("ratio mouth-to-ear / packetisation floor, " + codec,
                                        {ratios.front(), ratios[ratios.size() / 2], ratios.back()});
        }
    });
}
