#include "chat/speech/CEspeakEngine.h"

#include <espeak-ng/speak_lib.h>
#include <samplerate.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "foundation/MacRoman.h"

namespace {

struct EspeakVoice {
    const char* name;   // espeak-ng's voice and variant
    const char* title;  // the voice popup's item
};

// The voice number is the position in this table + 1. Senders without a voice of their own
// get one of the first kNameVoices, picked from their name.
constexpr EspeakVoice kVoices[] = {
    {"en+m1", "English, man 1"},
    {"en+f1", "English, woman 1"},
    {"en+m2", "English, man 2"},
    {"en+f2", "English, woman 2"},
    {"en+m3", "English, man 3"},
    {"en+f3", "English, woman 3"},
    {"en+m4", "English, man 4"},
    {"en+f4", "English, woman 4"},
    {"en+m5", "English, man 5"},
    {"en+m6", "English, man 6"},
    {"en+m7", "English, man 7"},
    {"en+croak", "English, croaky"},
    {"es", "Spanish"},
    {"fr", "French"},
    {"de", "German"},
    {"it", "Italian"},
    {"pt", "Portuguese"},
};
constexpr uint32_t kVoiceCount = sizeof kVoices / sizeof kVoices[0];
constexpr uint32_t kNameVoices = 11;

// espeak-ng has one global state: one synthesis at a time, in the whole program.
std::mutex& EspeakLock() {
    static std::mutex lock;
    return lock;
}

int OnSamples(short* wave, int count, espeak_EVENT* events) {
    if (!wave || count <= 0 || !events)
        return 0;
    auto* out = static_cast<std::vector<int16_t>*>(events->user_data);
    if (out)
        out->insert(out->end(), wave, wave + count);
    return 0;
}

bool Resample(const std::vector<int16_t>& in, int fromRate, std::vector<int16_t>* out) {
    std::vector<float> source(in.size());
    src_short_to_float_array(in.data(), source.data(), int(in.size()));
    const double ratio = double(ISpeechOutput::kSampleRate) / fromRate;
    std::vector<float> result(size_t(double(in.size()) * ratio) + 16);
    SRC_DATA data{};
    data.data_in = source.data();
    data.input_frames = long(source.size());
    data.data_out = result.data();
    data.output_frames = long(result.size());
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0)
        return false;
    out->resize(size_t(data.output_frames_gen));
    src_float_to_short_array(result.data(), out->data(), int(out->size()));
    return true;
}

// The library is started once for the program's life: it cannot be started again after it
// was ended.
int StartEspeak() {
    static const int rate = [] {
        std::lock_guard<std::mutex> guard(EspeakLock());
        const int started = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (started > 0)
            espeak_SetSynthCallback(OnSamples);
        return started;
    }();
    return rate;
}

}  // namespace

CEspeakEngine::CEspeakEngine() : fRate(std::max(StartEspeak(), 0)) {}

CEspeakEngine::~CEspeakEngine() = default;

std::vector<speech_voice_t> CEspeakEngine::getvoices() const {
    std::vector<speech_voice_t> voices;
    for (uint32_t index = 0; index < kVoiceCount; ++index)
        voices.push_back({VoiceSpec{kCreator, index + 1}, kVoices[index].title});
    return voices;
}

VoiceSpec CEspeakEngine::VoiceForName(std::string_view name) const {
    // FNV-1a over the name in lower case, so "Bob" and "bob" sound alike.
    uint32_t hash = 2166136261u;
    for (char c : name) {
        hash ^= uint8_t(std::tolower(uint8_t(c)));
        hash *= 16777619u;
    }
    return VoiceSpec{kCreator, 1 + hash % kNameVoices};
}

bool CEspeakEngine::Synthesize(std::string_view text, const VoiceSpec& voice,
                               std::vector<int16_t>* samples) {
    if (fRate <= 0 || !samples)
        return false;
    uint32_t index = 0;  // the default voice is the first
    if (voice.creator == kCreator && voice.number >= 1 && voice.number <= kVoiceCount)
        index = voice.number - 1;
    const std::string utf8 = MacRomanToUtf8(text);
    std::vector<int16_t> wave;
    {
        std::lock_guard<std::mutex> guard(EspeakLock());
        if (espeak_SetVoiceByName(kVoices[index].name) != EE_OK)
            espeak_SetVoiceByName("en");
        // With the pause after the last sentence, so lines in a row do not run together.
        if (espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
                         espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, &wave) != EE_OK)
            return false;
        espeak_Synchronize();
    }
    if (wave.empty())
        return false;
    return Resample(wave, fRate, samples);
}
