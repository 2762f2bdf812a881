#pragma once

#include <cstdint>

#include "audio/IAudioCodecSink.h"
#include "foundation/CMutex.h"
#include "foundation/CReference.h"

// The one place codecs reach the audio window through. The window installs itself while it
// exists and removes itself before it goes; Set(nullptr) waits for a delivery in progress,
// so a codec thread never calls into a window that is being destroyed. Without a sink,
// output is dropped.
class CAudioSinkSlot : public CReference {
public:
    void Set(IAudioCodecSink* sink);
    bool HasSink() const;

    void Play(const int16_t* samples, int bytes);
    void Transmit(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush);

private:
    mutable CMutex fLock;
    IAudioCodecSink* fSink = nullptr;
};
