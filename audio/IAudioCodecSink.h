#pragma once

#include <cstdint>

// Where codecs deliver their output: the audio window plays decoded blocks and gathers
// encoded frames into datagrams. Calls come from codec worker threads.
class IAudioCodecSink {
public:
    virtual ~IAudioCodecSink() = default;
    // Two interleaved channels of signed 16-bit samples at 8000 frames per second.
    virtual void Play(const int16_t* samples, int bytes) = 0;
    // One encoded frame; `timestamp` is the encoder's sample clock after this frame.
    virtual int Transmit(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush) = 0;
};
