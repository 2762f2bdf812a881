#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chat/speech/VoiceSpec.h"

// One voice the synthesizer offers: what the voice popup shows.
struct speech_voice_t {
    VoiceSpec voice;
    std::string title;
};

// The speech synthesizer: text in, 8 kHz mono 16-bit samples out. Synthesize is called from
// the speech worker only; getvoices and VoiceForName from any thread.
class ISpeechEngine {
public:
    virtual ~ISpeechEngine() = default;
    // The system's voices, in the order the voice popup lists them.
    virtual std::vector<speech_voice_t> getvoices() const = 0;
    // The voice a sender without a voice of its own speaks in, picked from its name.
    virtual VoiceSpec VoiceForName(std::string_view name) const = 0;
    // Speaks Mac Roman `text` into `samples`; false when nothing could be synthesised.
    virtual bool Synthesize(std::string_view text, const VoiceSpec& voice,
                            std::vector<int16_t>* samples) = 0;
};

// Where speech is heard: the speaker received audio plays through. Play returns when the
// samples were played (or `cancel` turned true); speech worker only.
class ISpeechOutput {
public:
    virtual ~ISpeechOutput() = default;
    static constexpr int kSampleRate = 8000;
    virtual void Play(const int16_t* samples, std::size_t count,
                      const std::atomic<bool>& cancel) = 0;
};
