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

// The same as AlignWithin, found first on a quarter of the samples and then refined: a wide
// window over a few seconds of speech costs a sixteenth, which matters in sanitizer builds.
inline alignment_t AlignCoarseToFine(const std::vector<int16_t>& sent,
                                     const std::vector<int16_t>& heard, int minLag, int maxLag) {
    constexpr int kStep = 4;
    const auto quarter = [](const std::vector<int16_t>& samples) {
        std::vector<int16_t> out(samples.size() / kStep);
        for (size_t i = 0; i < out.size(); ++i) {
            int sum = 0;
            for (int k = 0; k < kStep; ++k)
                sum += samples[i * kStep + size_t(k)];
            out[i] = int16_t(sum / kStep);
        }
        return out;
    };
    const alignment_t coarse =
        AlignWithin(quarter(sent), quarter(heard), minLag / kStep - 1, maxLag / kStep + 1);
    const int centre = coarse.lag * kStep;
    return AlignWithin(sent, heard, std::max(minLag, centre - 4 * kStep),
                       std::min(maxLag, centre + 4 * kStep));
}

struct heard_speech_t {
    alignment_t alignment;
    double gain = 0;    // the level it was heard at, relative to what was sent
    double snr = -100;  // segmental SNR at that level
};

// Speech that went through a real microphone and back: lined up within [minLag, maxLag], its
// level found, and compared at that level.
inline heard_speech_t CompareHeardSpeech(const std::vector<int16_t>& sent,
                                         const std::vector<int16_t>& heard, int minLag,
                                         int maxLag) {
    heard_speech_t result;
    result.alignment = AlignCoarseToFine(sent, heard, minLag, maxLag);
    double cross = 0, energy = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        const long j = long(i) + result.alignment.lag;
        if (j >= 0 && j < long(heard.size())) {
            cross += double(sent[i]) * heard[size_t(j)];
            energy += double(sent[i]) * sent[i];
        }
    }
    result.gain = energy > 0 ? cross / energy : 1;
    result.snr = SegmentalSnr(sent, heard, result.alignment.lag, result.gain);
    return result;
}

struct realigned_speech_t {
    double snr = -100;       // mean segmental SNR, each stretch at its own lag and level
    int jumps = 0;           // stretches whose lag differs from the one before
    double correlation = 0;  // mean over the stretches that carry speech
};

// Real-time sound on a loaded machine drops or repeats a block now and then, which shifts all
// that follows by a few milliseconds. This compares each quarter second of speech at its own
// lag near `lag` (within `slack` samples) and its own level, so that the quality of the coding
// is measured apart from such shifts, and counts the shifts.
inline realigned_speech_t CompareRealigned(const std::vector<int16_t>& sent,
                                           const std::vector<int16_t>& heard, int lag,
                                           int slack = 480) {
    constexpr size_t kStretch = 2000;
    constexpr double kQuietEnergy = kStretch * 300.0 * 300.0;
    realigned_speech_t result;
    double total = 0, correlations = 0;
    int stretches = 0, previousLag = lag;
    for (size_t start = 0; start + kStretch <= sent.size(); start += kStretch) {
        const std::vector<int16_t> part(sent.begin() + long(start),
                                        sent.begin() + long(start + kStretch));
        std::vector<int16_t> around;
        const long from = long(start) + lag - slack;
        for (long j = from; j < from + long(kStretch) + 2 * slack; ++j)
            around.push_back(j >= 0 && j < long(heard.size()) ? heard[size_t(j)] : 0);
        const heard_speech_t local = CompareHeardSpeech(part, around, 0, 2 * slack);
        if (local.snr <= -100)
            continue;
        double energy = 0;
        for (int16_t sample : part)
            energy += double(sample) * sample;
        if (energy < kQuietEnergy)
            continue;
        total += local.snr;
        correlations += local.alignment.correlation;
        ++stretches;
        const int partLag = int(from - long(start)) + local.alignment.lag;
        result.jumps += std::abs(partLag - previousLag) > 8;
        previousLag = partLag;
    }
    result.snr = stretches > 0 ? total / stretches : -100;
    result.correlation = stretches > 0 ? correlations / stretches : 0;
    return result;
}
