/*
 * Maps codec names to codec ids in both directions and builds encoder and decoder objects from a
 * codec selection or a decoder id. One name table serves both lookups. Encoders with G.723.1
 * options go through one extra overload, and any other selection falls through to the plain
 * factory.
 */
#include "audio/codecs/AudioCodecs.h"

#include "audio/AudioCodecIds.h"
#include "audio/CAudioCodecG711.h"
#include "audio/CParticipantAudio.h"
#include "audio/g723/CAudioCodecG723.h"
#include "audio/g729/CAudioCodecG729.h"

namespace {

struct codec_name_t {
    const char* name;
    int id;
};

// Order matters: CodecName returns the first entry whose id matches, and unknown ids are shown as
// "id-" and the number, so 42 gives "id-42".
constexpr codec_name_t kCodecNames[] = {
    {"g711u", kAudioCodecUlaw},       {"g711a", kAudioCodecAlaw}, {"g723-5.3", kAudioCodecG723_53},
    {"g723-6.3", kAudioCodecG723_63}, {"g729", kAudioCodecG729},  {"g723", kAudioCodecG723},
    {"none", kAudioCodecNone},
};

}  // namespace

std::optional<int> CodecSelectionForName(std::string_view name) {
    for (const codec_name_t& entry : kCodecNames) {
        // The "g723" and "none" entries name decoded streams only, so they are never accepted as
        // something to send with.
        if (name == entry.name && entry.id != kAudioCodecG723 && entry.id != kAudioCodecNone)
            return entry.id;
    }
    return std::nullopt;
}

std::string CodecName(int id) {
    for (const codec_name_t& entry : kCodecNames) {
        if (entry.id == id)
            return entry.name;
    }
    return "id-" + std::to_string(id);
}

CAudioCodec* MakeAudioEncoder(int selection, const g723_options_t& options) {
    // Only the two G.723.1 selections take options. Every other selection ignores them and goes to
    // the plain overload.
    if (selection == kAudioCodecG723_53 || selection == kAudioCodecG723_63)
        return new CAudioCodecG723(kAudioCodecEncode, selection == kAudioCodecG723_63 ? 6300 : 5300,
                                   &options);
    return MakeAudioEncoder(selection);
}

CAudioCodec* MakeAudioEncoder(int selection) {
    switch (selection) {
        case kAudioCodecUlaw:
            return new CAudioCodecG711(kAudioCodecEncode, kG711Ulaw);
        case kAudioCodecAlaw:
            return new CAudioCodecG711(kAudioCodecEncode, kG711Alaw);
        case kAudioCodecG723_53:
            return new CAudioCodecG723(kAudioCodecEncode, 5300);
        case kAudioCodecG723_63:
            return new CAudioCodecG723(kAudioCodecEncode, 6300);
        case kAudioCodecG729:
            return new CAudioCodecG729(kAudioCodecEncode);
        default:
            return nullptr;
    }
}

CAudioCodec* MakeAudioDecoder(int codecId) {
    switch (codecId) {
        case kAudioCodecG723:
            // One G.723.1 decoder id covers both rates; every id not named here, including unknown
            // ones, is left to MakeG711Decoder.
            return new CAudioCodecG723(kAudioCodecDecode, 5300);
        case kAudioCodecG729:
            return new CAudioCodecG729(kAudioCodecDecode);
        default:
            return MakeG711Decoder(codecId);
    }
}
