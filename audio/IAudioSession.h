#pragma once

#include <cstdint>
#include <optional>

// What the talking side needs of a conference session. The session's own locks make every
// call safe from the microphone and encoder threads as well as the main thread.
class IAudioSession {
public:
    virtual ~IAudioSession() = default;
    // Whether some participant asks for our audio (false while the session closes).
    virtual bool HasListeners() = 0;
    // The send limit in kilobits per second.
    virtual int GetMaxSendKbps() = 0;
    // Encoded frames as audio datagrams; the number queued, or -1.
    virtual int SendAudio(const uint8_t* data, int length, int codec, uint32_t timestamp) = 0;
    // Main thread: what our records announce (none: not audio-capable).
    virtual void SetAudioComponent(std::optional<uint8_t> announcedCodec) = 0;
};
