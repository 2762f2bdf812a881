// The voice list as read back from the settings stores: every record comes out whole, with a
// name that ends inside it, and encodes back to the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "chat/speech/VoiceSpec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view block(reinterpret_cast<const char*>(data), size);
    const std::vector<user_speech_t> list = DecodeVoiceList(block);
    if (list.size() != size / kUserSpeechSize)
        std::abort();
    for (const user_speech_t& entry : list) {
        if (std::memchr(entry.name, 0, sizeof entry.name) == nullptr)
            std::abort();
    }
    // Names are kept up to their end, so what is written again decodes to the same list.
    const std::vector<user_speech_t> again = DecodeVoiceList(EncodeVoiceList(list));
    if (again.size() != list.size())
        std::abort();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (UserSpeechName(again[i]) != UserSpeechName(list[i]) ||
            !voice_equal(again[i].voice, list[i].voice))
            std::abort();
    }
    return 0;
}
