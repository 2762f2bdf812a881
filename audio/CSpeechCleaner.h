#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

// Cleans the microphone's 30 ms blocks before they are coded: acoustic echo cancellation
// (what the speaker played, picked up again by the microphone, is taken out) and noise
// suppression, each switched on its own. What the speaker plays is kept as the echo
// reference; the microphone block takes the oldest reference block, so the reference leads
// the echo by what the speaker still had to play, well inside the canceller's tail.
//
// Threads: Played from the decoder threads; Process from the microphone thread only;
// the switches from the main thread.
class CSpeechCleaner {
public:
    static constexpr int kBlockSamples = 240;  // 30 ms at 8 kHz
    static constexpr int kSampleRate = 8000;
    static constexpr int kTailSamples = 4000;             // 500 ms of echo path
    static constexpr size_t kMaxReference = kSampleRate;  // a second: older reference is stale

    CSpeechCleaner();
    ~CSpeechCleaner();
    CSpeechCleaner(const CSpeechCleaner&) = delete;
    CSpeechCleaner& operator=(const CSpeechCleaner&) = delete;

    void SetEchoCancellation(bool on) { fEchoOn = on; }
    void SetNoiseSuppression(bool on) { fNoiseOn = on; }
    bool GetEchoCancellation() const { return fEchoOn; }
    bool GetNoiseSuppression() const { return fNoiseOn; }

    // Samples the speaker was given, taking one channel of `channels` interleaved.
    void Played(const int16_t* samples, int frames, int channels);
    // Cleans one block of kBlockSamples mono samples in place.
    void Process(int16_t* block);
    // Forgets the reference and what the canceller learned (a new device, a new session).
    void Reset();

private:
    void Rebuild();

    std::atomic<bool> fEchoOn{false};
    std::atomic<bool> fNoiseOn{false};
    std::atomic<bool> fResetWanted{false};
    std::mutex fReferenceLock;  // guards fReference
    std::deque<int16_t> fReference;
    SpeexEchoState_* fEcho = nullptr;  // microphone thread from here on
    SpeexPreprocessState_* fPreprocess = nullptr;
    bool fWasEchoOn = false;
    bool fWasNoiseOn = false;
};
