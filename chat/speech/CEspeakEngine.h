#pragma once

#include "chat/speech/ISpeechEngine.h"

// The speech synthesizer on espeak-ng: a table of voices (English in several variants, then a
// few other languages), synthesised at the library's rate and resampled to 8 kHz. The library
// keeps global state, so every synthesis is serialised. Any thread.
class CEspeakEngine : public ISpeechEngine {
public:
    static constexpr uint32_t kCreator = 0x6573706B;  // 'espk'

    CEspeakEngine();
    ~CEspeakEngine() override;

    // False when the library or its data could not be loaded: nothing is spoken.
    bool IsReady() const { return fRate > 0; }

    std::vector<speech_voice_t> getvoices() const override;
    VoiceSpec VoiceForName(std::string_view name) const override;
    bool Synthesize(std::string_view text, const VoiceSpec& voice,
                    std::vector<int16_t>* samples) override;

private:
    int fRate = 0;
};
