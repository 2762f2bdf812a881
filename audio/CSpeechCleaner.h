#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

struct SpeexEchoState_;
struct SpeexPreprocessState_;

// Cleans the microphone's 30 ms blocks before they are coded: acoustic echo cancellation
// (what the speaker played, picked up again by the microphone, is taken out) and noise
// suppression, each switched on its own. What is written to the speaker waits until the
// device takes it; the device's callback then moves it to the echo reference, with silence
// where the device ran dry, so the reference follows what was really played and the echo
// trails it by the devices' fixed latency, inside the canceller's tail. The microphone
// block takes the oldest reference block.
//
// Threads: Played from the decoder threads; DevicePlayed from the speaker's callback;
// Process from the microphone thread only; the switches from the main thread.
class CSpeechCleaner {
public:
    static constexpr int kBlockSamples = 240;  // 30 ms at 8 kHz
    static constexpr int kSampleRate = 8000;
    static constexpr int kTailSamples = 4000;             // 500 ms of echo path
    static constexpr size_t kMaxReference = kSampleRate;  // a second: older reference is stale
    // Reference kept ahead of the microphone: two blocks absorb the callbacks' jitter.
    static constexpr size_t kReferenceLead = 2 * kBlockSamples;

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
    // The speaker's device played `played` frames of what it was given and `silent` frames
    // of silence, at `rate` frames per second.
    void DevicePlayed(int played, int silent, double rate);
    // Cleans one block of kBlockSamples mono samples in place.
    void Process(int16_t* block);
    // Forgets the reference and what the canceller learned (a new device, a new session).
    void Reset();

private:
    void Rebuild();

    std::atomic<bool> fEchoOn{false};
    std::atomic<bool> fNoiseOn{false};
    std::atomic<bool> fResetWanted{false};
    std::mutex fReferenceLock;       // guards fReference
    std::deque<int16_t> fWaiting;    // given to the speaker, not yet played
    std::deque<int16_t> fReference;  // played, not yet matched with the microphone
    double fPlayedCarry = 0;         // fractions of a sample between callbacks
    double fSilentCarry = 0;
    SpeexEchoState_* fEcho = nullptr;  // microphone thread from here on
    SpeexPreprocessState_* fPreprocess = nullptr;
    bool fWasEchoOn = false;
    bool fWasNoiseOn = false;
};
