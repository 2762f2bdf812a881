#include "audio/CSpeechCleaner.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cstring>

CSpeechCleaner::CSpeechCleaner() {
    Rebuild();
}

CSpeechCleaner::~CSpeechCleaner() {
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
}

void CSpeechCleaner::Played(const int16_t* samples, int frames, int channels) {
    if (!fEchoOn || !samples || frames <= 0 || channels <= 0)
        return;
    std::lock_guard<std::mutex> guard(fReferenceLock);
    for (int i = 0; i < frames; ++i)
        fWaiting.push_back(samples[size_t(i) * size_t(channels)]);
    while (fWaiting.size() > kMaxReference)
        fWaiting.pop_front();
}

void CSpeechCleaner::DevicePlayed(int played, int silent, double rate) {
    if (!fEchoOn || rate <= 0)
        return;
    std::lock_guard<std::mutex> guard(fReferenceLock);
    fPlayedCarry += played * kSampleRate / rate;
    fSilentCarry += silent * kSampleRate / rate;
    const size_t take = std::min(fWaiting.size(), size_t(fPlayedCarry));
    fPlayedCarry -= double(size_t(fPlayedCarry));
    fReference.insert(fReference.end(), fWaiting.begin(), fWaiting.begin() + long(take));
    fWaiting.erase(fWaiting.begin(), fWaiting.begin() + long(take));
    fReference.insert(fReference.end(), size_t(fSilentCarry), int16_t(0));
    fSilentCarry -= double(size_t(fSilentCarry));
    while (fReference.size() > kMaxReference)
        fReference.pop_front();
}

void CSpeechCleaner::Reset() {
    fResetWanted = true;
    std::lock_guard<std::mutex> guard(fReferenceLock);
    fReference.clear();
    fWaiting.clear();
}

void CSpeechCleaner::Process(int16_t* block) {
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
        int16_t reference[kBlockSamples] = {};
        {
            std::lock_guard<std::mutex> guard(fReferenceLock);
            // The newest played sound is the earliest that can come back: older reference
            // (piled up while the microphone started, or over a stall) would trail the echo.
            while (fReference.size() > kReferenceLead)
                fReference.pop_front();
            const size_t have = std::min<size_t>(fReference.size(), kBlockSamples);
            std::copy_n(fReference.begin(), have, reference);
            fReference.erase(fReference.begin(), fReference.begin() + long(have));
        }
        int16_t cleaned[kBlockSamples];
        speex_echo_cancellation(fEcho, block, reference, cleaned);
        std::memcpy(block, cleaned, sizeof cleaned);
    }
    speex_preprocess_run(fPreprocess, block);
}
