#pragma once

#include <cstdint>

// Audio codec ids: a 5-bit number naming the coding of a payload.
enum : int {
    kAudioCodecUlaw = 0,
    kAudioCodecG723 = 4,  // either rate, as announced and as decoded
    kAudioCodecAlaw = 8,
    kAudioCodecG729 = 18,
    kAudioCodecG723_53 = 21,
    kAudioCodecG723_63 = 22,
    kAudioCodecNone = 31,
};

// Display name of an id; "Unknown Audio Codec" for ids without one.
const char* GetKorvanaAudioDescription(int id);

// Bits per second a codec selection needs on the wire.
int GetCodecbandwidth(int id);

// The id announced in the open/continue audio block for a codec selection (31 for none).
int GetAnnouncedCodec(int selection);

// The decoder family of a received id: 21 and 22 decode as 4; other ids are themselves.
int GetDecoderCodecId(int id);

// True for ids a decoder can be made for (0, 4, 8, 18 after mapping).
bool IsDecodableCodec(int id);

// Size of the transmit buffer of a codec selection; 0 when none is sent.
int GetTransmitBufferSize(int selection);
