#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "chat/speech/ISpeechEngine.h"

class CChatSpeech;
class CEspeakEngine;
class CPreferences;

// The application's spoken chat: espeak-ng, the voice list in the settings stores, and an
// output that plays into the speaker received audio plays through, in real time, in pieces
// of 100 ms. Without a speaker (not connected) speech is dropped. Main thread, except the
// output, which the speech worker calls.
class CAppSpeech : private ISpeechOutput {
public:
    // Plays 8 kHz interleaved stereo 16-bit samples; true when a speaker took them.
    using Speaker = std::function<bool(const int16_t* samples, int bytes)>;

    explicit CAppSpeech(CPreferences& legacy);
    ~CAppSpeech() override;
    CAppSpeech(const CAppSpeech&) = delete;
    CAppSpeech& operator=(const CAppSpeech&) = delete;

    bool IsAvailable() const;
    void SetSpeaker(Speaker speaker);
    CChatSpeech& Speech() { return *fSpeech; }

    void SpeakText(std::string_view name, std::string_view text);
    void StopSpeaking();
    // Command 11010: dialog 165.
    void EditVoices();

private:
    void Play(const int16_t* samples, std::size_t count, const std::atomic<bool>& cancel) override;

    std::mutex fSpeakerLock;  // guards fSpeaker against the speech worker
    Speaker fSpeaker;
    std::unique_ptr<CEspeakEngine> fEngine;
    std::unique_ptr<class CAppVoiceStore> fStore;
    std::unique_ptr<CChatSpeech> fSpeech;  // last: its worker goes first
};
