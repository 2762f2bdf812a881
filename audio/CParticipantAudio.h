#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "foundation/CMutex.h"
#include "foundation/CRefHolder.h"

class CAudioCodec;
class CAudioSinkSlot;

// The audio side of one remote participant: the codec it announced or sent last, and the
// decoder that plays what it sends. A participant record embeds one; the roster hands it the
// participant's audio blocks and audio datagrams.
class CParticipantAudio {
public:
    // Makes a closed decoder for a decoder codec id (0, 4, 8, 18) holding one reference, or
    // null for an id no decoder exists for.
    using DecoderFactory = std::function<CAudioCodec*(int codecId)>;

    explicit CParticipantAudio(DecoderFactory factory, CAudioSinkSlot* sink = nullptr);
    ~CParticipantAudio();
    CParticipantAudio(const CParticipantAudio&) = delete;
    CParticipantAudio& operator=(const CParticipantAudio&) = delete;

    // One audio block (type 28) of the participant's open/continue record; other sizes are
    // ignored. A different codec closes the decoder.
    void SetAudioData(const uint8_t* block, int size);
    int GetAudioCodec() const;

    // Makes and opens a decoder for the id (21 and 22 decode as 4) unless one exists for it.
    void OpenAudioCodec(int codecId);
    // One received audio datagram: checked against its own header before its codec is used,
    // then its payload goes to the decoder. 0 when written; -1 when dropped (malformed, no
    // decoder for its codec, or a closed decoder, which is then released).
    int AddAudio(const uint8_t* datagram, size_t size);
    // Audio frames that came without the reflector's datagram header: they go to the decoder
    // there is, or to a new one for `codecIfNone`, without changing the announced codec.
    // 0 when written; -1 without a decoder, or when the decoder failed (it is then released).
    int AddFrames(std::span<const uint8_t> frames, int codecIfNone);
    // Closes and releases the decoder, if any.
    void CleanupAudio();

    bool HasDecoder() const;
    int GetDecoderCount() const { return fDecodersMade; }  // decoders made so far

private:
    void CleanupAudioLocked();
    int WriteLocked(std::span<const uint8_t> payload);
    void MakeDecoderLocked(int codecId);

    DecoderFactory fFactory;
    CRefHolder<CAudioSinkSlot> fSink;
    mutable CMutex fLock;
    uint8_t fAudioData[4] = {31, 0, 0, 0};
    CRefHolder<CAudioCodec> fDecoder;
    int fDecodersMade = 0;
};

// The decoders of this library: G.711 mu-law (0) and A-law (8). The application adds
// G.723.1 (4) and G.729A (18) to the factory it gives participants.
CAudioCodec* MakeG711Decoder(int codecId);
