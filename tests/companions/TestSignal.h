/*
 * Builds the synthetic speech that the program tests feed in, and converts samples and serial
 * frames to and from the byte streams the programs read and write. The conversions copy raw
 * memory, so samples and frame words are in host byte order. Each conversion drops any trailing
 * bytes that do not fill a whole element.
 */
#pragma once

// Test support: a deterministic voiced-speech-like signal (a glottal pulse train with a
// drifting pitch through two formant resonators, with a slow loudness envelope), and helpers
// to move samples and serial frames in and out of byte vectors.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "companions/SerialFrame.h"

inline std::vector<int16_t> make_voiced_signal(size_t count) {
    std::vector<int16_t> samples(count);
    double phase = 0, y1[2] = {0, 0}, y2[2] = {0, 0};
    const double formant[2] = {700, 1200}, radius = 0.97;
    for (size_t n = 0; n < count; ++n) {
        // The pitch sweeps between 80 and 140 Hz over a cycle of 8000 samples, which is one
        // second.
        double pitch = 110 + 30 * std::sin(2 * M_PI * n / 8000.0);
        phase += pitch / 8000.0;
        double x = 0;
        // Phase advances by pitch/8000 each sample, and each wrap past 1 emits a unit pulse. At
        // 110 Hz that is one pulse about every 73 samples.
        if (phase >= 1) {
            phase -= 1;
            x = 1;
        }
        double out = 0;
        for (int f = 0; f < 2; ++f) {
            // Each formant is a two-pole resonator with poles at radius 0.97 and angle 2π·f/8000,
            // computing y[n] = x + 2r·cos θ·y[n-1] − r²·y[n-2].
            double c = 2 * radius * std::cos(2 * M_PI * formant[f] / 8000.0);
            double y = x + c * y1[f] - radius * radius * y2[f];
            y2[f] = y1[f];
            y1[f] = y;
            out += y;
        }
        // The envelope swings between 0.1 and 1.0 with a period of 6000 samples, or 0.75 s.
        double envelope = 0.55 + 0.45 * std::sin(2 * M_PI * n / 6000.0);
        samples[n] = static_cast<int16_t>(std::lround(out * 900 * envelope));
    }
    return samples;
}

template <class T>
std::vector<uint8_t> as_bytes(const std::vector<T>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    // memcpy is skipped when the vector is empty, since data() may then be null, and memcpy with a
    // null pointer is undefined even for zero bytes.
    if (!bytes.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

inline std::vector<int16_t> as_samples(const std::vector<uint8_t>& bytes) {
    // A trailing odd byte is dropped.
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

inline std::vector<SerialFrame> as_frames(const std::vector<uint8_t>& bytes) {
    // A trailing partial frame is dropped, just as the programs drop a partial block.
    std::vector<SerialFrame> frames(bytes.size() / kSerialBytes);
    if (!frames.empty())
        std::memcpy(frames.data(), bytes.data(), frames.size() * kSerialBytes);
    return frames;
}

inline std::vector<uint8_t> frames_as_bytes(const std::vector<SerialFrame>& frames) {
    std::vector<uint8_t> bytes(frames.size() * kSerialBytes);
    if (!bytes.empty())
        std::memcpy(bytes.data(), frames.data(), bytes.size());
    return bytes;
}
