#pragma once

#include <cstdint>

// Sample formats on either side of a converter: the devices speak float, the codecs 16-bit.
enum class audio_sample_t : uint8_t { kFloat32, kInt16 };

// Interleaved linear PCM, host byte order; one packet is one frame.
struct audio_stream_format_t {
    double sampleRate = 0;
    int channels = 0;
    audio_sample_t sample = audio_sample_t::kInt16;
    // Buffering asked of the sound system, in seconds; 0 leaves it to the back end.
    double latency = 0;

    int BytesPerSample() const { return sample == audio_sample_t::kFloat32 ? 4 : 2; }
    int BytesPerFrame() const { return channels * BytesPerSample(); }
    bool IsValid() const { return sampleRate > 0 && channels > 0; }
};

// The codec side: 16-bit at 8000 frames per second, mono from the microphone, stereo to the
// speaker.
inline audio_stream_format_t CodecInputFormat() {
    return {8000, 1, audio_sample_t::kInt16};
}
inline audio_stream_format_t CodecOutputFormat() {
    return {8000, 2, audio_sample_t::kInt16};
}
