#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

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
