/*
 * Connects the CAudioCodec frame hooks to a CG729Companion. Opening starts the helper that matches
 * the mode. Encoding reads one frame of samples and transmits the packed bytes; decoding reads
 * packed bytes and plays the samples on both stereo channels.
 */
#include "audio/g729/CAudioCodecG729.h"

CAudioCodecG729::CAudioCodecG729(int mode, int timeoutMs, int exitGraceMs)
    : CAudioCodec(mode), fCompanion(timeoutMs, exitGraceMs) {}

CAudioCodecG729::~CAudioCodecG729() {
    // Inside the destructor this resolves to this class's Close, so the companion is interrupted
    // before the base class closes.
    Close();
}

int CAudioCodecG729::Close() {
    fCompanion.Interrupt();
    return CAudioCodec::Close();
}

int CAudioCodecG729::StartHelper(const char* pathInBundle) {
    return fCompanion.StartHelper(pathInBundle);
}

int CAudioCodecG729::OpenSelf() {
    // Other modes start no companion; Encode and Decode then fail because no companion is running.
    fFrameCounter = 0;
    if (GetMode() == kAudioCodecDecode)
        return StartHelper("Contents:Helpers:voxunpack");
    if (GetMode() == kAudioCodecEncode)
        return StartHelper("Contents:Helpers:voxpack");
    return 0;
}

int CAudioCodecG729::CloseSelf() {
    fFrameCounter = 0;
    fCompanion.Close();
    return 0;
}

int CAudioCodecG729::EncodeSelf() {
    int16_t samples[kFrameSamples];
    if (ReadInput(samples, sizeof samples) != static_cast<int>(sizeof samples))
        return -1;
    uint8_t frame[kFrameBytes];
    if (fCompanion.Encode(samples, frame) != 0)
        return -1;
    ++fFrameCounter;
    const uint32_t timestamp = AdvanceTimestamp(kFrameSamples);
    // The eighth frame flushes the datagram and restarts the count, so datagrams carry eight
    // frames.
    const bool flush = fFrameCounter == kFramesPerDatagram;
    Transmit(frame, kFrameBytes, timestamp, flush);
    if (flush)
        fFrameCounter = 0;
    return 0;
}

int CAudioCodecG729::DecodeSelf() {
    uint8_t frame[kFrameBytes];
    if (ReadInput(frame, sizeof frame) != static_cast<int>(sizeof frame))
        return -1;
    int16_t samples[kFrameSamples];
    if (fCompanion.Decode(frame, samples) != 0)
        return -1;
    int16_t stereo[2 * kFrameSamples];
    // Each mono sample fills both the left and the right slot.
    for (int i = 0; i < kFrameSamples; ++i)
        stereo[2 * i] = stereo[2 * i + 1] = samples[i];
    Play(stereo, sizeof stereo);
    return 0;
}
