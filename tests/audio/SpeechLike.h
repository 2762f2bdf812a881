#pragma once

// Speech-like test signals at 8 kHz: voiced syllables of varying pitch, vowel and length with
// pauses between, from a seeded generator, so no two stretches are alike (a strictly periodic
// signal would match itself at many delays, which real speech does not).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

inline std::vector<int16_t> SpeechLike(size_t samples, unsigned seed, double level = 3000) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> pitch(90, 220), formant(350, 1400), syllable(0.08, 0.3),
        pause(0.02, 0.25);
    std::vector<int16_t> out(samples);
    size_t at = 0;
    double y1 = 0, y2 = 0;
    while (at < samples) {
        const size_t voiced = size_t(syllable(random) * 8000);
        const double period = 8000 / pitch(random);
        const double w = 2 * M_PI * formant(random) / 8000, r = 0.96;
        for (size_t i = 0; i < voiced && at < samples; ++i, ++at) {
            const double pulse = std::fmod(double(i), period) < 1.0 ? 1.0 : 0.0;
            const double y = pulse + 2 * r * std::cos(w) * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            const double shape = std::sin(M_PI * double(i) / double(voiced));
            out[at] = int16_t(std::clamp(level * y * shape, -32000.0, 32000.0));
        }
        at += size_t(pause(random) * 8000);
    }
    return out;
}

// Mean square of samples [from, to).
inline double MeanSquare(const std::vector<int16_t>& s, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to && i < s.size(); ++i)
        e += double(s[i]) * s[i];
    return e / double(std::max<size_t>(1, to - from));
}
