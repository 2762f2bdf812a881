/*
 * Maps the 5-bit audio codec ids to display names, wire bandwidth, announced id, decoder family
 * and transmit buffer size. Two ids, 21 and 22, are G.723 selections; they are announced and
 * decoded as id 4, while bandwidth and buffer size still tell them apart.
 */
#include "audio/AudioCodecIds.h"

namespace {

struct codec_name_t {
    int id;
    const char* name;
};

// Searched from the top, in this order.
constexpr codec_name_t kCodecNames[] = {
    {0, "64 kb/s 8KHz mu-law encoded PCM ALSO G.711 mu-law"},
    {1, "4.8 kb/s FED-STD-1016 CELP"},
    {2, "32 kb/s CCITT ADPCM"},
    {3, "13 kb/s Groupe Special Mobile"},
    {4, "G.723(5.3 kbps/6.4 kbps)"},
    {8, "G.711 A-law"},
    {21, "G.721(5.3 kbps)"},
    {22, "G.721(6.4 kbps)"},
    {18, "G.729(8.0 kbps)"},
    {24, "Voxware(2.4 kbps)"},
    {25, "Rockwell Digitalk(8 kbps)"},
    {26, "16 kb/s 2 bit delta mod [cvk]"},
    {27, "64 kb/s 8KHz linear PCM [macintosh]"},
    {28, "4.8 kb/s LPC, 4 frames"},
    {29, "4.8 kb/s LPC, 1 frame"},
    {30, "32 kb/s Intel DVI ADPCM"},
};

}  // namespace

// The table is scanned linearly and the first matching id wins; an id not listed, such as 31, gets
// the fallback text.
const char* GetKorvanaAudioDescription(int id) {
    for (const auto& entry : kCodecNames) {
        if (entry.id == id)
            return entry.name;
    }
    return "Unknown Audio Codec";
}

int GetCodecbandwidth(int id) {
    switch (id) {
        case kAudioCodecG729:
        case kAudioCodecG723_53:
        case kAudioCodecG723_63:
            return 8000;
        // Every other id falls here, including 4 itself and 31.
        default:
            return 64000;
    }
}

// For example, selection 22 is announced as 4 and selection 30 as 31.
int GetAnnouncedCodec(int selection) {
    switch (selection) {
        case kAudioCodecUlaw:
        case kAudioCodecAlaw:
        case kAudioCodecG729:
            return selection;
        case kAudioCodecG723_53:
        case kAudioCodecG723_63:
            return kAudioCodecG723;
        default:
            return kAudioCodecNone;
    }
}

int GetDecoderCodecId(int id) {
    if (id == kAudioCodecG723_53 || id == kAudioCodecG723_63)
        return kAudioCodecG723;
    return id;
}

// The id is mapped first, so 21 and 22 pass as 4, while an id such as 2 is refused.
bool IsDecodableCodec(int id) {
    switch (GetDecoderCodecId(id)) {
        case kAudioCodecUlaw:
        case kAudioCodecAlaw:
        case kAudioCodecG723:
        case kAudioCodecG729:
            return true;
        default:
            return false;
    }
}

int GetTransmitBufferSize(int selection) {
    switch (selection) {
        case kAudioCodecUlaw:
        case kAudioCodecAlaw:
            return 1200;
        case kAudioCodecG729:
            return 80;
        case kAudioCodecG723_53:
            return 60;
        case kAudioCodecG723_63:
            return 72;
        // Any other selection, including 4 and 31, gives 0.
        default:
            return 0;
    }
}
