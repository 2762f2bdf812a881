/*
 * Holds the voice helpers and the stored voice-list format. Each record is 264 bytes: 256 name
 * bytes, then creator and number as big-endian 32-bit values at offsets 256 and 260.
 */
#include "chat/speech/VoiceSpec.h"

#include <algorithm>
#include <cstring>

namespace {

// Most significant byte first: 0x6573706B appends 0x65, 0x73, 0x70, 0x6B.
void PutBig(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((value >> shift) & 0xFF));
}

uint32_t GetBig(const char* bytes) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | uint8_t(bytes[i]);
    return value;
}

}  // namespace

bool isdefault(const VoiceSpec& voice) {
    return voice.creator == 0 && voice.number == 0;
}

bool voice_equal(const VoiceSpec& a, const VoiceSpec& b) {
    return a.creator == b.creator && a.number == b.number;
}

std::string_view UserSpeechName(const user_speech_t& entry) {
    // strnlen caps the length at 256 when the array holds no NUL.
    return {entry.name, strnlen(entry.name, sizeof entry.name)};
}

user_speech_t MakeUserSpeech(std::string_view name, const VoiceSpec& voice) {
    user_speech_t entry;
    // Copies at most 255 bytes into the zeroed array, so the last byte stays NUL: a 300-byte name
    // keeps its first 255.
    const std::size_t length = std::min(name.size(), sizeof entry.name - 1);
    std::memcpy(entry.name, name.data(), length);
    entry.voice = voice;
    return entry;
}

std::string EncodeVoiceList(const std::vector<user_speech_t>& list) {
    std::string block;
    block.reserve(list.size() * kUserSpeechSize);
    for (const user_speech_t& entry : list) {
        // All 256 name bytes are written, padding included, so each record is exactly
        // kUserSpeechSize.
        block.append(entry.name, sizeof entry.name);
        PutBig(block, entry.voice.creator);
        PutBig(block, entry.voice.number);
    }
    return block;
}

std::vector<user_speech_t> DecodeVoiceList(std::string_view block) {
    std::vector<user_speech_t> list;
    // Bytes short of a full record at the end are ignored: a 600-byte block yields two entries.
    for (std::size_t at = 0; at + kUserSpeechSize <= block.size(); at += kUserSpeechSize) {
        user_speech_t entry;
        // The last byte stays NUL, so a record without one still ends.
        std::memcpy(entry.name, block.data() + at, sizeof entry.name - 1);
        entry.voice.creator = GetBig(block.data() + at + 256);
        entry.voice.number = GetBig(block.data() + at + 260);
        list.push_back(entry);
    }
    return list;
}
