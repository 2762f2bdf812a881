/*
 * Holds one participant's announced codec in a 4-byte block and a decoder made on demand, all
 * under one lock. A different codec byte closes the decoder, and the next write makes a new one
 * from the factory, attached to the shared sink and opened. A failed write releases the decoder so
 * that the next write starts fresh.
 */
#include "audio/CParticipantAudio.h"

#include <cstring>

#include "audio/AudioCodecIds.h"
#include "audio/CAudioCodec.h"
#include "audio/CAudioCodecG711.h"
#include "audio/CAudioDatagram.h"
#include "audio/CAudioSinkSlot.h"

CParticipantAudio::CParticipantAudio(DecoderFactory factory, CAudioSinkSlot* sink)
    : fFactory(std::move(factory)), fSink(CRefHolder<CAudioSinkSlot>::Share(sink)) {}

CParticipantAudio::~CParticipantAudio() {
    CleanupAudio();
}

void CParticipantAudio::SetAudioData(const uint8_t* block, int size) {
    if (!block || size != 4)
        return;
    CStMutex guard(fLock);
    // Only the first byte, the codec, decides whether the decoder closes; changes to the other
    // bytes keep it.
    if (block[0] != fAudioData[0])
        CleanupAudioLocked();
    std::memcpy(fAudioData, block, 4);
}

int CParticipantAudio::GetAudioCodec() const {
    CStMutex guard(fLock);
    return fAudioData[0];
}

void CParticipantAudio::OpenAudioCodec(int codecId) {
    // The received id is mapped to a decoder id first, so a datagram tagged 21 after an announced
    // 4 maps to 4 and keeps the decoder.
    const int mapped = GetDecoderCodecId(codecId);
    if (mapped != GetAudioCodec()) {
        const uint8_t block[4] = {uint8_t(mapped), 0, 0, 0};
        SetAudioData(block, 4);
    }
    CStMutex guard(fLock);
    MakeDecoderLocked(fAudioData[0]);
}

void CParticipantAudio::MakeDecoderLocked(int codecId) {
    // An existing decoder is kept even when codecId differs from it; AddFrames relies on this to
    // write to whatever decoder there is.
    if (fDecoder || !fFactory)
        return;
    // Adopt takes over the factory's single reference; a null result leaves no decoder and the
    // count unchanged.
    fDecoder = CRefHolder<CAudioCodec>::Adopt(fFactory(codecId));
    if (!fDecoder)
        return;
    ++fDecodersMade;
    fDecoder->SetSink(fSink.Get());
    fDecoder->Open();
}

int CParticipantAudio::AddAudio(const uint8_t* datagram, size_t size) {
    audio_datagram_t parsed{};
    if (ParseAudioDatagram(datagram, size, &parsed) != 0)
        return -1;  // before its codec can switch the decoder
    OpenAudioCodec(parsed.codec);
    CStMutex guard(fLock);
    return WriteLocked(parsed.payload);
}

int CParticipantAudio::AddFrames(std::span<const uint8_t> frames, int codecIfNone) {
    CStMutex guard(fLock);
    MakeDecoderLocked(codecIfNone);
    return WriteLocked(frames);
}

int CParticipantAudio::WriteLocked(std::span<const uint8_t> payload) {
    if (!fDecoder)
        return -1;
    if (fDecoder->Write(payload.data(), int(payload.size())) != 0) {
        CleanupAudioLocked();  // the next datagram makes a new decoder
        return -1;
    }
    return 0;
}

void CParticipantAudio::CleanupAudio() {
    CStMutex guard(fLock);
    CleanupAudioLocked();
}

void CParticipantAudio::CleanupAudioLocked() {
    if (!fDecoder)
        return;
    fDecoder->Close();
    fDecoder.Reset();
}

bool CParticipantAudio::HasDecoder() const {
    CStMutex guard(fLock);
    return static_cast<bool>(fDecoder);
}

CAudioCodec* MakeG711Decoder(int codecId) {
    switch (codecId) {
        case kAudioCodecUlaw:
            return new CAudioCodecG711(kAudioCodecDecode, kG711Ulaw);
        case kAudioCodecAlaw:
            return new CAudioCodecG711(kAudioCodecDecode, kG711Alaw);
        default:
            return nullptr;
    }
}
