#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A voice of the synthesizer: creator code and voice number; both 0 is the default voice
// (for a sender: the voice its name picks).
struct VoiceSpec {
    uint32_t creator = 0;
    uint32_t number = 0;
};

bool isdefault(const VoiceSpec& voice);
bool voice_equal(const VoiceSpec& a, const VoiceSpec& b);

// One entry of the voice list: a participant's name (C string) and its voice.
struct user_speech_t {
    char name[256] = {};
    VoiceSpec voice;
};
constexpr std::size_t kUserSpeechSize = 264;  // stored size of one record

std::string_view UserSpeechName(const user_speech_t& entry);
user_speech_t MakeUserSpeech(std::string_view name, const VoiceSpec& voice);

// The stored list: records back to back, the voice as two big-endian 32-bit numbers. A
// block's count is its size / 264, rounded down; names are cut at their first NUL.
std::string EncodeVoiceList(const std::vector<user_speech_t>& list);
std::vector<user_speech_t> DecodeVoiceList(std::string_view block);
