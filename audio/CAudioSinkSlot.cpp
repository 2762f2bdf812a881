/*
 * Forwards codec output to the installed sink under fLock, so Set waits for any delivery in
 * progress; without a sink, Play and Transmit drop their data.
 */
#include "audio/CAudioSinkSlot.h"

void CAudioSinkSlot::Set(IAudioCodecSink* sink) {
    CStMutex guard(fLock);
    fSink = sink;
}

bool CAudioSinkSlot::HasSink() const {
    CStMutex guard(fLock);
    return fSink != nullptr;
}

void CAudioSinkSlot::Play(const int16_t* samples, int bytes) {
    CStMutex guard(fLock);
    if (fSink)
        fSink->Play(samples, bytes);
}

void CAudioSinkSlot::Transmit(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush) {
    CStMutex guard(fLock);
    if (fSink)
        fSink->Transmit(frame, bytes, timestamp, flush);
}
