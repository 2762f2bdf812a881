#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// Finds how late the speaker's sound comes back in the microphone, so the echo canceller can be
// given the reference lined up with the echo and keep a short tail. Both signals are reduced to
// envelopes (mean magnitude over 16 ms, every 4 ms: shorter, the voice's pitch pulses would
// make the envelopes match a pitch period off as well as at the echo); the delay is the lag with
// the highest normalised correlation over the last second or so, taken only when the far end spoke
// and the match is clear, then refined to the sample on the waveforms around it (a canceller whose
// reference moves by a millisecond has to learn the room again). Samples are 8 kHz mono.
//
// The reference is a timeline of what was played, indexed from 0; each microphone block names
// the reference index it was captured beside, so the two need not arrive in step.
//
// Threads: one thread at a time (the microphone thread).
class CEchoDelayEstimator {
public:
    static constexpr int kGroup = 32;        // samples per envelope value: 4 ms
    static constexpr int kSmoothGroups = 4;  // groups each envelope value averages

    // Searches delays 0..`maxDelay` samples over the last `window` microphone samples.
    CEchoDelayEstimator(int maxDelay, int window);

    // Appends played samples to the reference timeline.
    void AddReference(const int16_t* samples, int count);
    // A microphone block whose first sample was captured beside reference index `pairedWith`.
    void AddMicrophone(const int16_t* samples, int count, int64_t pairedWith);
    // The delay in samples (the microphone hears reference index pairedWith + i - delay at its
    // sample i), or none when the far end was quiet or the match is unclear.
    // `current`, the delay in use, is kept unless another lag matches clearly better: speech's
    // pitch gives neighbouring peaks of nearly the same height.
    std::optional<int> Estimate(std::optional<int> current = std::nullopt) const;
    // The correlation of the last estimate, for diagnostics.
    double GetLastCorrelation() const { return fLastCorrelation; }
    void Reset();

    // Below this normalised correlation a peak is taken as chance.
    static constexpr double kMinCorrelation = 0.6;
    // An echo's waveform matches the reference closely; a chance match of envelopes does not.
    static constexpr double kMinWaveCorrelation = 0.5;
    // How much better another lag must match than the one in use.
    static constexpr double kBetterBy = 0.05;

private:
    struct mic_group_t {
        int64_t pairedSample;  // reference index beside its first sample
        float level;
        int16_t samples[kGroup];
    };

    // The lag around `coarse` (in samples) where the waveforms match best, or none when they
    // do not match well there (the envelopes met by chance).
    std::optional<int> Refine(int coarse) const;

    const int fMaxLagGroups;
    const size_t fWindowGroups;
    std::deque<float> fReferenceLevels;          // envelope of the reference, oldest first
    std::deque<int16_t> fReferenceSamples;       // from group fReferenceBase on
    int64_t fReferenceBase = 0;                  // group index of fReferenceLevels.front()
    float fPartialSum = 0;                       // the unfinished group
    float fRecentReference[kSmoothGroups] = {};  // the last groups' means, for smoothing
    float fRecentMic[kSmoothGroups] = {};
    int64_t fReferenceGroups = 0, fMicGroups = 0;
    int fPartialCount = 0;
    std::deque<mic_group_t> fMicLevels;
    mic_group_t fMicPartial{};  // the unfinished group
    int fMicPartialCount = 0;
    mutable double fLastCorrelation = 0;
};
