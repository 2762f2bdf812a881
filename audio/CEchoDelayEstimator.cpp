/*
 * Estimates echo delay in two passes. AddReference and AddMicrophone turn samples into smoothed
 * 32-sample levels in bounded deques, and microphone groups also keep their raw samples and the
 * reference index they were captured beside. Estimate correlates the two envelopes at each group
 * lag, and Refine searches sample lags around the winner on the raw waveforms. fReferenceBase
 * counts the reference groups trimmed from the front, so absolute indices stay valid.
 */
#include "audio/CEchoDelayEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Below this envelope spread (mean magnitude, full scale 32768) a signal carries no speech to
// match: about -60 dBFS.
constexpr double kQuietSpread = 30.0;

// Rounds toward minus infinity, unlike integer division: FloorDiv(-1, 32) is -1, not 0, so a group
// paired just before index 0 falls outside the reference and is skipped.
int64_t FloorDiv(int64_t value, int64_t by) {
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

// An int sum is enough here: 32 magnitudes of at most 32768 stay far below its range.
float GroupLevel(const int16_t* samples) {
    int sum = 0;
    for (int i = 0; i < CEchoDelayEstimator::kGroup; ++i)
        sum += std::abs(int(samples[i]));
    return float(sum) / CEchoDelayEstimator::kGroup;
}

// Adds a group's mean to the recent ones; their average.
float Smooth(float* recent, int64_t& groups, float level) {
    // A ring of the last kSmoothGroups means that starts at zero, so early averages run low: a
    // first level of 400 gives 100.
    recent[groups++ % CEchoDelayEstimator::kSmoothGroups] = level;
    float sum = 0;
    for (int i = 0; i < CEchoDelayEstimator::kSmoothGroups; ++i)
        sum += recent[i];
    return sum / CEchoDelayEstimator::kSmoothGroups;
}

}  // namespace

// Both lengths are floored to whole groups: maxDelay 1000 gives 31 lag groups, and window 8000
// gives 250.
CEchoDelayEstimator::CEchoDelayEstimator(int maxDelay, int window)
    : fMaxLagGroups(maxDelay / kGroup), fWindowGroups(size_t(window / kGroup)) {}

void CEchoDelayEstimator::Reset() {
    fReferenceLevels.clear();
    fReferenceSamples.clear();
    fReferenceBase = 0;
    fPartialSum = 0;
    fPartialCount = 0;
    fMicLevels.clear();
    fMicPartialCount = 0;
    std::fill(std::begin(fRecentReference), std::end(fRecentReference), 0.0f);
    std::fill(std::begin(fRecentMic), std::end(fRecentMic), 0.0f);
    fReferenceGroups = fMicGroups = 0;
    fLastCorrelation = 0;
}

void CEchoDelayEstimator::AddReference(const int16_t* samples, int count) {
    for (int i = 0; i < count; ++i) {
        fReferenceSamples.push_back(samples[i]);
        fPartialSum += float(std::abs(int(samples[i])));
        if (++fPartialCount < kGroup)
            continue;
        fReferenceLevels.push_back(
            Smooth(fRecentReference, fReferenceGroups, fPartialSum / kGroup));
        fPartialSum = 0;
        fPartialCount = 0;
    }
    // Kept: the search range behind the oldest microphone group of the window.
    const size_t keep = size_t(fMaxLagGroups) + fWindowGroups + 2 * size_t(kGroup);
    while (fReferenceLevels.size() > keep) {
        fReferenceLevels.pop_front();
        // Samples are dropped a group at a time with each level, so fReferenceSamples starts at
        // sample fReferenceBase * kGroup.
        fReferenceSamples.erase(fReferenceSamples.begin(), fReferenceSamples.begin() + kGroup);
        ++fReferenceBase;
    }
}

void CEchoDelayEstimator::AddMicrophone(const int16_t* samples, int count, int64_t pairedWith) {
    for (int i = 0; i < count; ++i) {
        if (fMicPartialCount == 0)
            fMicPartial.pairedSample = pairedWith + i;
        fMicPartial.samples[fMicPartialCount] = samples[i];
        if (++fMicPartialCount < kGroup)
            continue;
        fMicPartial.level = Smooth(fRecentMic, fMicGroups, GroupLevel(fMicPartial.samples));
        fMicLevels.push_back(fMicPartial);
        fMicPartialCount = 0;
    }
    while (fMicLevels.size() > fWindowGroups)
        fMicLevels.pop_front();
}

std::optional<int> CEchoDelayEstimator::Estimate(std::optional<int> current) const {
    fLastCorrelation = 0;
    // At least a second of microphone to match.
    const size_t kMinGroups = std::min<size_t>(fWindowGroups, 8000 / kGroup);
    if (fMicLevels.size() < kMinGroups)
        return std::nullopt;
    const int64_t referenceEnd = fReferenceBase + int64_t(fReferenceLevels.size());
    double micSum = 0, micSquares = 0;
    for (const mic_group_t& group : fMicLevels) {
        micSum += group.level;
        micSquares += double(group.level) * group.level;
    }
    const double count = double(fMicLevels.size());
    const double micVariance = micSquares / count - (micSum / count) * (micSum / count);
    // A variance below 30 squared means a near-constant envelope with nothing to correlate.
    if (micVariance < kQuietSpread * kQuietSpread)
        return std::nullopt;

    // Contiguous copies: the search below reads each of them hundreds of times.
    const std::vector<float> reference(fReferenceLevels.begin(), fReferenceLevels.end());
    const std::vector<mic_group_t> mic(fMicLevels.begin(), fMicLevels.end());
    double best = -1, atCurrent = -1;
    int bestLag = -1;
    // The lag in use, rounded to the nearest group: 100 samples gives (100 + 16) / 32 = 3.
    const int currentLag = current ? (*current + kGroup / 2) / kGroup : -1;
    for (int lag = 0; lag <= fMaxLagGroups; ++lag) {
        double sum = 0, squares = 0, cross = 0, micPart = 0, micPartSquares = 0;
        size_t used = 0;
        for (const mic_group_t& group : mic) {
            // Groups whose reference lies outside the kept range are left out, so each lag may use
            // a different part of the window.
            const int64_t at = FloorDiv(group.pairedSample, kGroup) - lag;
            if (at < fReferenceBase || at >= referenceEnd)
                continue;
            const double level = reference[size_t(at - fReferenceBase)];
            sum += level;
            squares += level * level;
            cross += level * group.level;
            micPart += group.level;
            micPartSquares += double(group.level) * group.level;
            ++used;
        }
        // A second of overlap at least, or a short one could match by chance.
        if (used < kMinGroups)
            continue;
        const double n = double(used);
        const double referenceVariance = squares / n - (sum / n) * (sum / n);
        const double partVariance = micPartSquares / n - (micPart / n) * (micPart / n);
        // The microphone variance is checked again over only the groups used at this lag; zero
        // would divide by zero below.
        if (referenceVariance < kQuietSpread * kQuietSpread || partVariance <= 0)
            continue;
        const double covariance = cross / n - (sum / n) * (micPart / n);
        const double correlation = covariance / std::sqrt(referenceVariance * partVariance);
        // The best correlation within one group of the lag in use.
        if (std::abs(lag - currentLag) <= 1)
            atCurrent = std::max(atCurrent, correlation);
        if (correlation > best) {
            best = correlation;
            bestLag = lag;
        }
    }
    fLastCorrelation = best;
    if (bestLag < 0 || best < kMinCorrelation)
        return std::nullopt;
    // For example, with a best of 0.82 elsewhere and 0.79 near the current lag, 0.79 >= 0.77, so
    // the current delay is returned unrefined.
    if (current && atCurrent >= best - kBetterBy)
        return current;
    return Refine(bestLag * kGroup);
}

std::optional<int> CEchoDelayEstimator::Refine(int coarse) const {
    // The whole window (a shorter stretch may hold one pitch throughout, which matches one
    // period off as well), two groups either side of the envelope's peak.
    constexpr int kReach = 2 * kGroup;
    const int64_t referenceStart = fReferenceBase * kGroup;
    const int64_t referenceEnd = referenceStart + int64_t(fReferenceSamples.size());
    double best = -2;
    int bestLag = -1;
    // 129 sample lags, from 64 below to 64 above the coarse lag and clamped at 0: a coarse lag of
    // 96 searches 32 to 160.
    for (int lag = std::max(0, coarse - kReach); lag <= coarse + kReach; ++lag) {
        double cross = 0, micEnergy = 0, referenceEnergy = 0;
        for (const mic_group_t& group : fMicLevels) {
            const int64_t at = group.pairedSample - lag;
            // A group is used only when all 32 of its reference samples lie inside the kept
            // reference.
            if (at < referenceStart || at + kGroup > referenceEnd)
                continue;
            for (int i = 0; i < kGroup; ++i) {
                const double mic = group.samples[i];
                const double reference = fReferenceSamples[size_t(at - referenceStart + i)];
                cross += mic * reference;
                micEnergy += mic * mic;
                referenceEnergy += reference * reference;
            }
        }
        if (micEnergy <= 0 || referenceEnergy <= 0)
            continue;
        // Means are not removed, so the range is -1 to 1; best starts at -2 so that any computed
        // lag replaces it.
        const double correlation = cross / std::sqrt(micEnergy * referenceEnergy);
        if (correlation > best) {
            best = correlation;
            bestLag = lag;
        }
    }
    if (bestLag < 0 || best < kMinWaveCorrelation)
        return std::nullopt;
    return bestLag;
}
