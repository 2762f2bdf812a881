// espeak-ng into a memory speaker: each line lasts as long as the synthesizer's own rendering
// of it (the espeak-ng program, resampled to 8 kHz), at a sound level, unclipped; two senders
// sound different.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "SpeechFakes.h"
#include "chat/speech/CChatSpeech.h"
#include "chat/speech/CEspeakEngine.h"
#include "chat/speech/CSpeechSynth.h"

namespace {

// Seconds of speech the espeak-ng program renders for `text` in `voice` (its WAV header says
// the rate, the data size the length).
double ProgramSeconds(const std::string& voice, const std::string& text) {
    const std::string command = "espeak-ng -v " + voice + " --stdout '" + text + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return -1;
    std::string wav;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        wav.append(buffer, got);
    if (wav.size() < 44)
        return -1;
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(wav[at])) | uint32_t(uint8_t(wav[at + 1])) << 8 |
               uint32_t(uint8_t(wav[at + 2])) << 16 | uint32_t(uint8_t(wav[at + 3])) << 24;
    };
    const uint32_t rate = le32(24);
    // The program streams, so the data size in its header is not filled in: count the bytes.
    return double(wav.size() - 44) / 2.0 / rate;
}

double RmsDbfs(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t s : samples)
        sum += double(s) * s;
    return 10 * std::log10(sum / samples.size() / (32768.0 * 32768.0));
}

size_t Clipped(const std::vector<int16_t>& samples) {
    size_t n = 0;
    for (int16_t s : samples)
        n += (s == 32767 || s == -32768);
    return n;
}

}  // namespace

TEST(Espeak, EachLineHasTheSynthesizersDurationAndASoundLevel) {
    CEspeakEngine engine;
    ASSERT_TRUE(engine.IsReady());
    MemorySpeaker speaker;
    CSpeechSynth synth(engine, speaker);
    const std::vector<std::string> lines = {"hello everybody",
                                            "the quick brown fox jumps over the lazy dog"};
    for (const std::string& line : lines)
        synth.Speak(line, VoiceSpec{CEspeakEngine::kCreator, 1});  // "en+m1"
    ASSERT_TRUE(speaker.WaitPlayed(lines.size()));
    const auto played = speaker.Samples();
    for (size_t i = 0; i < lines.size(); ++i) {
        const double seconds = double(played[i].size()) / ISpeechOutput::kSampleRate;
        const double expected = ProgramSeconds("en+m1", lines[i]);
        ASSERT_GT(expected, 0.3) << lines[i];
        EXPECT_NEAR(seconds, expected, expected * 0.03) << lines[i];
        const double level = RmsDbfs(played[i]);
        std::printf("\"%s\": %.3f s (espeak-ng alone %.3f s), %.1f dBFS\n", lines[i].c_str(),
                    seconds, expected, level);
        EXPECT_GT(level, -35.0) << lines[i];
        EXPECT_LT(level, -6.0) << lines[i];
        EXPECT_LT(Clipped(played[i]), played[i].size() / 1000) << lines[i];
    }
}

TEST(Espeak, TwoSendersSpeakInDifferentVoices) {
    CEspeakEngine engine;
    ASSERT_TRUE(engine.IsReady());
    MemorySpeaker speaker;
    CChatSpeech speech(engine, speaker, nullptr);
    // Names pick voices of their own, the same whatever the letter case.
    EXPECT_FALSE(voice_equal(speech.VoiceFor("alice"), speech.VoiceFor("bob")));
    EXPECT_TRUE(voice_equal(speech.VoiceFor("Alice"), speech.VoiceFor("alice")));
    speech.SpeakText("alice", "good morning to you");
    speech.SpeakText("bob", "good morning to you");
    ASSERT_TRUE(speaker.WaitPlayed(2));
    const auto played = speaker.Samples();
    ASSERT_FALSE(played[0].empty());
    ASSERT_FALSE(played[1].empty());
    // The same words in two voices: the sounds differ throughout, not only in length.
    const size_t common = std::min(played[0].size(), played[1].size());
    double difference = 0;
    for (size_t i = 0; i < common; ++i)
        difference += std::abs(double(played[0][i]) - played[1][i]);
    EXPECT_GT(difference / common, 200.0);

    const auto voices = engine.getvoices();
    ASSERT_GE(voices.size(), 12u);
    EXPECT_EQ(voices[0].voice.number, 1u);
}
