#include "audio/CSpeechCleaner.h"

#include <samplerate.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/AudioLevels.h"

namespace {

// Measurements this close are the same delay (the estimator works to the sample; this much
// is its wobble on speech).
constexpr int kSameDelay = 2;

}  // namespace

CSpeechCleaner::CSpeechCleaner() {
    Rebuild();
}

CSpeechCleaner::~CSpeechCleaner() {
    if (fResampler)
        src_delete(fResampler);
    speex_preprocess_state_destroy(fPreprocess);
    speex_echo_state_destroy(fEcho);
}

void CSpeechCleaner::Rebuild() {
    if (fPreprocess)
        speex_preprocess_state_destroy(fPreprocess);
    if (fEcho)
        speex_echo_state_destroy(fEcho);
    fEcho = speex_echo_state_init(kBlockSamples, kTailSamples);
    int rate = kSampleRate;
    speex_echo_ctl(fEcho, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    fPreprocess = speex_preprocess_state_init(kBlockSamples, kSampleRate);
    fWasEchoOn = fWasNoiseOn = false;
    fHistory.clear();
    fHistoryEnd = 0;
    fPairing = 0;
    fPaired = false;
    fCaptureExpected = -1;
    fDelay.reset();
    fProposed.reset();
    fAlign = 0;
    fBlocksToEstimate = kEstimateEveryBlocks;
    fEstimator.Reset();
    fDelayShown = -1;
}

void CSpeechCleaner::DevicePlayed(const float* samples, int frames, int channels, double rate) {
    if (!fEchoOn || !samples || frames <= 0 || channels <= 0 || rate <= 0)
        return;
    std::lock_guard<std::mutex> guard(fReferenceLock);
    if (rate != fPlayedRate) {
        fPlayed.clear();
        fPlayedRate = rate;
    }
    for (int i = 0; i < frames; ++i)
        fPlayed.push_back(samples[size_t(i) * size_t(channels)]);
    // While nobody talks the microphone thread takes nothing: keep what a delay reaches back to.
    const size_t keep = size_t(double(kMaxReference) * rate / kSampleRate);
    if (fPlayed.size() > keep)
        fPlayed.erase(fPlayed.begin(), fPlayed.end() - long(keep));
}

void CSpeechCleaner::Reset() {
    fResetWanted = true;
    std::lock_guard<std::mutex> guard(fReferenceLock);
    fPlayed.clear();
}

void CSpeechCleaner::Process(int16_t* block, int64_t captured) {
    const bool echo = fEchoOn;
    const bool noise = fNoiseOn;
    if (fResetWanted.exchange(false) || (echo && !fWasEchoOn))
        Rebuild();
    if (noise != fWasNoiseOn || echo != fWasEchoOn) {
        int denoise = noise ? 1 : 0;
        speex_preprocess_ctl(fPreprocess, SPEEX_PREPROCESS_SET_DENOISE, &denoise);
        // The preprocessor also takes out the echo the adaptive filter left.
        speex_preprocess_ctl(fPreprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, echo ? fEcho : nullptr);
        fWasNoiseOn = noise;
        fWasEchoOn = echo;
    }
    if (!echo && !noise)
        return;
    if (echo) {
        TakePlayed();
        Pair();
        FollowCapture(captured);
        fEstimator.AddMicrophone(block, kBlockSamples, fPairing);
        if (--fBlocksToEstimate <= 0) {
            fBlocksToEstimate = kEstimateEveryBlocks;
            UpdateDelay();
        }
        int16_t reference[kBlockSamples];
        FillReference(reference);
        fPairing += kBlockSamples;
        int16_t cleaned[kBlockSamples];
        speex_echo_cancellation(fEcho, block, reference, cleaned);
        std::memcpy(block, cleaned, sizeof cleaned);
    }
    speex_preprocess_run(fPreprocess, block);
}

void CSpeechCleaner::TakePlayed() {
    // Swapped with the buffer taken last time, so the speaker's callback appends into storage
    // it already has instead of allocating on the sound system's thread.
    std::vector<float>& played = fTaken;
    played.clear();
    double rate;
    {
        std::lock_guard<std::mutex> guard(fReferenceLock);
        played.swap(fPlayed);
        rate = fPlayedRate;
    }
    if (played.empty())
        return;
    const float* ours = played.data();
    long count = long(played.size());
    if (rate != kSampleRate) {
        if (!fResampler || rate != fResamplerRate) {
            if (fResampler)
                src_delete(fResampler);
            int error = 0;
            // The fastest converter: the reference only has to match the echo's spectrum.
            fResampler = src_new(SRC_SINC_FASTEST, 1, &error);
            fResamplerRate = rate;
            if (!fResampler)
                return;
        }
        const double ratio = kSampleRate / rate;
        fResampled.resize(size_t(double(count) * ratio) + 16);
        SRC_DATA data{};
        data.data_in = played.data();
        data.input_frames = count;
        data.data_out = fResampled.data();
        data.output_frames = long(fResampled.size());
        data.src_ratio = ratio;
        if (src_process(fResampler, &data) != 0)
            return;
        ours = fResampled.data();
        count = data.output_frames_gen;
    }
    std::vector<int16_t>& samples = fTakenSamples;
    samples.resize(static_cast<size_t>(count));
    FloatToInt16(ours, samples.data(), int(count));
    fEstimator.AddReference(samples.data(), int(count));
    fHistory.insert(fHistory.end(), samples.begin(), samples.end());
    fHistoryEnd += count;
    while (fHistory.size() > kMaxReference)
        fHistory.pop_front();
}

void CSpeechCleaner::Pair() {
    const int64_t newest = fHistoryEnd;
    if (fPaired && std::llabs(newest - fPairing) <= kMaxPairingDrift)
        return;
    // The two devices' callbacks drifted apart (the speaker stalled, or the microphone paused):
    // the echo keeps its place in the played timeline, so the delay from the pairing point
    // moves with it.
    const int shift = fPaired ? int(newest - fPairing) : 0;
    fPairing = newest;
    fPaired = true;
    fCaptureExpected = -1;
    fProposed.reset();
    if (fDelay) {
        fDelay = *fDelay + shift;
        fAlign = std::max(0, fAlign + shift);
        fDelayShown = *fDelay;
    }
}

void CSpeechCleaner::FollowCapture(int64_t captured) {
    if (captured < 0)
        return;
    if (fCaptureExpected >= 0 && captured - fCaptureExpected > kDroppedCapture) {
        // What was dropped was heard while the played timeline went on: skip it there too.
        fPairing += captured - fCaptureExpected;
        fCaptureExpected = captured;
    } else if (fCaptureExpected < 0) {
        fCaptureExpected = captured;
    }
    fCaptureExpected += kBlockSamples;
}

void CSpeechCleaner::UpdateDelay() {
    const std::optional<int> measured = fEstimator.Estimate(fDelay);
    if (!measured)
        return;
    if (!fDelay) {
        fDelay = *measured;
        fDelayShown = *fDelay;
        fAlign = std::max(0, *fDelay - kDelayMargin);
        speex_echo_state_reset(fEcho);
        return;
    }
    if (std::abs(*measured - *fDelay) <= kSameDelay) {
        fProposed.reset();
        return;
    }
    // The sound system slipped (it ran late, or dropped a buffer): the echo moved in the played
    // timeline. Once a second measurement agrees, the reference moves by as much, so the echo
    // keeps its place in the canceller's filter and what it learned of the room still holds.
    if (!fProposed || std::abs(*fProposed - *measured) > kSameDelay) {
        fProposed = measured;
        return;
    }
    fProposed.reset();
    fAlign = std::max(0, fAlign + *measured - *fDelay);
    fDelay = *measured;
    fDelayShown = *fDelay;
}

void CSpeechCleaner::FillReference(int16_t* reference) const {
    const int64_t historyStart = fHistoryEnd - int64_t(fHistory.size());
    const int64_t from = fPairing - fAlign;
    for (int i = 0; i < kBlockSamples; ++i) {
        const int64_t at = from + i;
        reference[i] =
            at >= historyStart && at < fHistoryEnd ? fHistory[size_t(at - historyStart)] : 0;
    }
}
