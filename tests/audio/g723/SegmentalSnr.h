// Speech quality figures for codec tests: the decoded signal is aligned to the input by
// cross-correlation, then segmental SNR is averaged over 20 ms segments, each clamped to
// [-10, 35] dB, skipping segments of near silence.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zorvi::test {

struct SnrResult {
    int delay = 0;
    double segmentalSnr = 0;
};

inline int FindDelay(const std::vector<int16_t>& ref, const std::vector<int16_t>& out,
                     int maxDelay) {
    int best = 0;
    double bestScore = -1e300;
    for (int d = 0; d <= maxDelay; ++d) {
        const size_t n = std::min(ref.size(), out.size() > size_t(d) ? out.size() - d : 0);
        double cross = 0;
        double energy = 0;
        for (size_t i = 0; i < n; ++i) {
            cross += double(ref[i]) * out[i + d];
            energy += double(out[i + d]) * out[i + d];
        }
        const double score = energy > 0 ? cross / std::sqrt(energy) : 0;
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

inline SnrResult SegmentalSnr(const std::vector<int16_t>& ref, const std::vector<int16_t>& out,
                              int maxDelay = 400) {
    constexpr int kSegment = 160;                  // 20 ms at 8 kHz
    constexpr double kSilence = 100.0 * kSegment;  // below an RMS of 10 a segment is skipped
    SnrResult result;
    result.delay = FindDelay(ref, out, maxDelay);
    const size_t n = std::min(ref.size(), out.size() - std::min(out.size(), size_t(result.delay)));
    double sum = 0;
    int segments = 0;
    for (size_t start = 0; start + kSegment <= n; start += kSegment) {
        double signal = 0;
        double noise = 0;
        for (size_t i = start; i < start + kSegment; ++i) {
            const double r = ref[i];
            const double e = r - out[i + result.delay];
            signal += r * r;
            noise += e * e;
        }
        if (signal < kSilence) {
            continue;
        }
        const double snr = 10 * std::log10(signal / std::max(noise, 1e-3));
        sum += std::clamp(snr, -10.0, 35.0);
        ++segments;
    }
    result.segmentalSnr = segments ? sum / segments : 0;
    return result;
}

}  // namespace zorvi::test
