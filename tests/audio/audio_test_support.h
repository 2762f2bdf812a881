#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/CBandwidthWarner.h"
#include "audio/IAudioCodecSink.h"

// Collects what codecs deliver; tests wait on it for the worker thread's output.
class CCollectingSink : public IAudioCodecSink {
public:
    struct frame_t {
        std::vector<uint8_t> bytes;
        uint32_t timestamp;
        bool flush;
    };

    void Play(const int16_t* samples, int bytes) override {
        std::lock_guard guard(fLock);
        fBlocks.emplace_back(samples, samples + bytes / 2);
        fChanged.notify_all();
    }
    int Transmit(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush) override {
        std::lock_guard guard(fLock);
        fFrames.push_back({std::vector<uint8_t>(frame, frame + bytes), timestamp, flush});
        fChanged.notify_all();
        return 0;
    }

    // Waits until `count` blocks (or frames) arrived; false after a generous time-out.
    bool WaitForBlocks(size_t count) {
        std::unique_lock guard(fLock);
        return fChanged.wait_for(guard, std::chrono::seconds(10),
                                 [&] { return fBlocks.size() >= count; });
    }
    bool WaitForFrames(size_t count) {
        std::unique_lock guard(fLock);
        return fChanged.wait_for(guard, std::chrono::seconds(10),
                                 [&] { return fFrames.size() >= count; });
    }
    std::vector<std::vector<int16_t>> Blocks() {
        std::lock_guard guard(fLock);
        return fBlocks;
    }
    std::vector<frame_t> Frames() {
        std::lock_guard guard(fLock);
        return fFrames;
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    std::vector<std::vector<int16_t>> fBlocks;
    std::vector<frame_t> fFrames;
};

#include <cmath>

// Amplitude of one frequency in a block of samples (Goertzel), in the samples' own units.
template <typename T>
double ToneAmplitude(const T* samples, size_t count, double frequency, double sampleRate,
                     size_t stride = 1) {
    const size_t n = count / stride;
    if (n == 0)
        return 0;
    const double w = 2 * M_PI * frequency / sampleRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = double(samples[i * stride]) + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(n);
}

// A sine at `frequency` with `amplitude`, continuing from sample `start`.
inline std::vector<float> Sine(size_t frames, double frequency, double sampleRate, double amplitude,
                               int channels = 1, size_t start = 0) {
    std::vector<float> out(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f) {
        const auto v =
            float(amplitude * std::sin(2 * M_PI * frequency * double(start + f) / sampleRate));
        for (int c = 0; c < channels; ++c)
            out[f * size_t(channels) + size_t(c)] = v;
    }
    return out;
}

// A bandwidth warning nobody sees, for tests whose send limit never falls short.
class CNoBandwidthWarnings : public IAudioBandwidthWarning {
public:
    void ShowBandwidthWarning(const audio_bandwidth_warning_t&) override {}
};
