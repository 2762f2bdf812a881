#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "audio/CEchoDelayEstimator.h"

struct SpeexEchoState_;
struct SpeexPreprocessState_;
struct SRC_STATE_tag;

// Cleans the microphone's 30 ms blocks before they are coded: acoustic echo cancellation
// (what the speaker played, picked up again by the microphone, is taken out) and noise
// suppression, each switched on its own.
//
// The echo reference is what the speaker's device was really handed, silence included,
// brought down to 8 kHz on the microphone thread: a timeline of what was played. Each
// microphone block is paired with a point of that timeline, advancing a block at a time. On a
// real sound path the echo comes back hundreds of milliseconds behind that point, further than
// a canceller's tail should reach, and the delay moves when the sound system runs late; so the
// delay is measured (CEchoDelayEstimator) and the canceller is given the reference from just
// before the echo.
//
// Threads: DevicePlayed from the speaker's callback; Process from the microphone thread only;
// the switches and Reset from any thread.
class CSpeechCleaner {
public:
    static constexpr int kBlockSamples = 240;  // 30 ms at 8 kHz
    static constexpr int kSampleRate = 8000;
    // The canceller's tail: the room's reverberation once the delay is taken out.
    static constexpr int kTailSamples = 1024;  // 128 ms
    // The longest echo delay searched for, the window it is measured over and how often.
    static constexpr int kMaxDelay = 20000;  // 2.5 s
    static constexpr int kDelayWindow = 2 * kSampleRate;
    static constexpr int kEstimateEveryBlocks = 8;  // a quarter of a second
    // The reference starts this far before the measured echo: the envelope's coarseness and
    // the sample-rate converters' filters.
    static constexpr int kDelayMargin = 320;  // 40 ms
    // Pairing further from the reference's newest point than this is caught up (the
    // microphone paused, or the speaker stopped); closer, the callbacks' bursts are left be.
    static constexpr int kMaxPairingDrift = 8000;  // 1 s
    // Played sound kept: the longest delay plus the pairing's drift.
    static constexpr size_t kMaxReference = size_t(kMaxDelay + 2 * kMaxPairingDrift);
    // A capture position this far ahead of the blocks processed is sound dropped.
    static constexpr int kDroppedCapture = 1000;

    CSpeechCleaner();
    ~CSpeechCleaner();
    CSpeechCleaner(const CSpeechCleaner&) = delete;
    CSpeechCleaner& operator=(const CSpeechCleaner&) = delete;

    void SetEchoCancellation(bool on) { fEchoOn = on; }
    void SetNoiseSuppression(bool on) { fNoiseOn = on; }
    bool GetEchoCancellation() const { return fEchoOn; }
    bool GetNoiseSuppression() const { return fNoiseOn; }

    // What the speaker's device was handed: `frames` of `channels` interleaved at `rate`.
    void DevicePlayed(const float* samples, int frames, int channels, double rate);
    // Cleans one block of kBlockSamples mono samples in place. `captured`, when known, is how
    // far (in our samples) the microphone's capture had gone past this block's end: a jump
    // means the reader fell behind and captured sound was dropped, which moves the echo.
    void Process(int16_t* block, int64_t captured = -1);
    // Forgets the reference, the measured delay and what the canceller learned (a new device).
    void Reset();

    // The echo delay in use, in samples from the pairing point, or -1 before one was found.
    int GetEchoDelay() const { return fDelayShown; }

private:
    void Rebuild();
    void TakePlayed();
    void Pair();
    void FollowCapture(int64_t captured);
    void UpdateDelay();
    void FillReference(int16_t* reference) const;

    std::atomic<bool> fEchoOn{false};
    std::atomic<bool> fNoiseOn{false};
    std::atomic<bool> fResetWanted{false};
    std::atomic<int> fDelayShown{-1};
    std::mutex fReferenceLock;   // guards fPlayed and fPlayedRate
    std::vector<float> fPlayed;  // one channel, not yet taken by the microphone thread
    double fPlayedRate = 0;

    // The microphone thread's own from here on.
    SpeexEchoState_* fEcho = nullptr;
    SpeexPreprocessState_* fPreprocess = nullptr;
    SRC_STATE_tag* fResampler = nullptr;  // the played rate to ours
    double fResamplerRate = 0;
    std::vector<float> fResampled;
    std::vector<float> fTaken;  // the played sound taken last, its storage handed back
    std::vector<int16_t> fTakenSamples;
    bool fWasEchoOn = false;
    bool fWasNoiseOn = false;
    std::deque<int16_t> fHistory;  // the played timeline's recent past
    int64_t fHistoryEnd = 0;       // timeline index after its newest sample
    int64_t fPairing = 0;          // timeline index beside the next microphone block
    bool fPaired = false;
    int64_t fCaptureExpected = -1;  // the capture position the next block should report
    std::optional<int> fDelay;      // measured, in samples from the pairing point
    std::optional<int> fProposed;   // a new measurement waiting to be confirmed
    int fAlign = 0;                 // the reference given lags the pairing point by this
    int fBlocksToEstimate = kEstimateEveryBlocks;
    CEchoDelayEstimator fEstimator{kMaxDelay, kDelayWindow};
};
