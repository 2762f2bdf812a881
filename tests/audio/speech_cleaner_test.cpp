// The echo canceller on a room made in memory: the microphone hears the speaker's sound 80 ms
// late and at half its level (and, later, a near-end talker); the echo must fall by at least
// 15 dB once the canceller has learned the room, and the near end must pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/CSpeechCleaner.h"

namespace {

constexpr int kBlock = CSpeechCleaner::kBlockSamples;

// A speech-like signal: a 140 Hz pulse train through a changing resonance, in syllables.
std::vector<int16_t> Voice(size_t samples, double pitch, double seed) {
    std::vector<int16_t> out(samples);
    double y1 = 0, y2 = 0;
    for (size_t i = 0; i < samples; ++i) {
        const double t = double(i) / 8000;
        const double syllable = std::max(0.0, std::sin(2 * M_PI * 3.1 * t + seed));
        const double pulse = (i % size_t(8000 / pitch)) == 0 ? 1.0 : 0.0;
        const double formant = 500 + 400 * std::sin(2 * M_PI * 0.7 * t + seed);
        const double r = 0.97, w = 2 * M_PI * formant / 8000;
        const double y = pulse + 2 * r * std::cos(w) * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        out[i] = int16_t(std::clamp(3000.0 * y * syllable, -32000.0, 32000.0));
    }
    return out;
}

double Energy(const std::vector<int16_t>& s, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to; ++i)
        e += double(s[i]) * s[i];
    return e / double(to - from);
}

TEST(SpeechCleaner, EchoFallsByFifteenDecibelsAndTheNearEndPasses) {
    constexpr size_t kDelay = 640;  // 80 ms
    const size_t total = 8000 * 12;
    const std::vector<int16_t> far = Voice(total, 140, 0.0);
    const std::vector<int16_t> near = Voice(total, 210, 1.7);
    auto run = [&](bool cancel) {
        CSpeechCleaner cleaner;
        cleaner.SetEchoCancellation(cancel);
        std::vector<int16_t> out;
        for (size_t at = 0; at + kBlock <= total; at += kBlock) {
            // The far end talks for 8 s, then the near end alone.
            std::vector<int16_t> played(2 * kBlock), mic(kBlock);
            for (size_t i = 0; i < kBlock; ++i) {
                const size_t n = at + i;
                played[2 * i] = played[2 * i + 1] = n < 8000 * 8 ? far[n] : 0;
                const double echo =
                    n >= kDelay && n - kDelay < 8000 * 8 ? 0.5 * far[n - kDelay] : 0;
                const double talker = n >= 8000 * 9 ? near[n] : 0;
                mic[i] = int16_t(echo + talker);
            }
            cleaner.Played(played.data(), kBlock, 2);
            cleaner.DevicePlayed(kBlock, 0, 8000);
            cleaner.Process(mic.data());
            out.insert(out.end(), mic.begin(), mic.end());
        }
        return out;
    };
    const std::vector<int16_t> plain = run(false), cancelled = run(true);
    const double echoDb = 10 * std::log10(Energy(plain, 8000 * 4, 8000 * 8) /
                                          std::max(1e-3, Energy(cancelled, 8000 * 4, 8000 * 8)));
    const double nearDb = 10 * std::log10(Energy(cancelled, 8000 * 9 + 4000, total - 240) /
                                          Energy(plain, 8000 * 9 + 4000, total - 240));
    std::printf("echo %.1f dB less, near end %+.1f dB\n", echoDb, nearDb);
    EXPECT_GE(echoDb, 15.0);
    EXPECT_GT(nearDb, -6.0);
}

}  // namespace
