#pragma once

// Compares speech that went through the audio path with what was sent: the lag that lines the
// two up, and the segmental SNR of the segments that carry speech.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct alignment_t {
    int lag = 0;  // heard sample = sent sample + lag
    double correlation = 0;
};

// The lag in [minLag, maxLag] that best lines `heard` up with `sent` (normalised correlation).
inline alignment_t AlignWithin(const std::vector<int16_t>& sent, const std::vector<int16_t>& heard,
                               int minLag, int maxLag) {
    alignment_t best;
    best.correlation = -2;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double cross = 0, sentEnergy = 0, heardEnergy = 0;
        for (size_t i = 0; i < sent.size(); ++i) {
            const long j = long(i) + lag;
            if (j < 0 || j >= long(heard.size()))
                continue;
            cross += double(sent[i]) * heard[size_t(j)];
            sentEnergy += double(sent[i]) * sent[i];
            heardEnergy += double(heard[size_t(j)]) * heard[size_t(j)];
        }
        const double correlation =
            sentEnergy > 0 && heardEnergy > 0 ? cross / std::sqrt(sentEnergy * heardEnergy) : 0;
        if (correlation > best.correlation)
            best = {lag, correlation};
    }
    return best;
}

// Mean SNR of the 30 ms segments that carry speech, each limited to -10..50 dB; `gain` scales
// what was sent to the level heard.
inline double SegmentalSnr(const std::vector<int16_t>& sent, const std::vector<int16_t>& heard,
                           int lag, double gain = 1.0) {
    constexpr size_t kSegment = 240;
    constexpr double kQuietEnergy = kSegment * 100.0 * 100.0;  // below -50 dBFS: no speech
    double total = 0;
    int segments = 0;
    for (size_t start = 0; start + kSegment <= sent.size(); start += kSegment) {
        double signal = 0, noise = 0;
        for (size_t i = start; i < start + kSegment; ++i) {
            const long j = long(i) + lag;
            const double other = j >= 0 && j < long(heard.size()) ? heard[size_t(j)] : 0.0;
            const double expected = gain * sent[i];
            signal += expected * expected;
            noise += (expected - other) * (expected - other);
        }
        if (signal < kQuietEnergy)
            continue;
        const double snr = noise > 0 ? 10 * std::log10(signal / noise) : 50;
        total += std::clamp(snr, -10.0, 50.0);
        ++segments;
    }
    return segments > 0 ? total / segments : -100;
}
