/*
 * Test doubles for the speech classes. FakeEngine turns text into one sample per byte, each valued
 * by the voice number, so a played buffer shows both length and voice. MemorySpeaker's Play runs
 * on the synthesizer's thread while the test thread calls Hold, WaitStarted and WaitPlayed; all of
 * them share fLock and fChanged. A test holds the speaker, speaks, waits for the start, then
 * releases it to decide when lines finish.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chat/speech/ISpeechEngine.h"

// One sample per byte of text, valued by the voice number, so tests see what was spoken how.
class FakeEngine : public ISpeechEngine {
public:
    std::vector<speech_voice_t> getvoices() const override {
        return {{VoiceSpec{1, 1}, "one"}, {VoiceSpec{1, 2}, "two"}, {VoiceSpec{1, 3}, "three"}};
    }
    VoiceSpec VoiceForName(std::string_view name) const override {
        // The voice is 1 plus the first byte mod 3, giving 1 to 3. For "Ann", 'A' is 65, 65 % 3 is
        // 2, so the voice is 3; an empty name gets 1.
        return VoiceSpec{1, name.empty() ? 1u : 1u + uint8_t(name[0]) % 3};
    }
    bool Synthesize(std::string_view text, const VoiceSpec& voice,
                    std::vector<int16_t>* samples) override {
        samples->assign(text.size(), int16_t(voice.number));
        return true;
    }
};

// Records what is played; while held, Play waits (as a real speaker takes its time).
class MemorySpeaker : public ISpeechOutput {
public:
    struct Played {
        std::size_t count;
        int16_t first;
    };
    void Play(const int16_t* samples, std::size_t count, const std::atomic<bool>& cancel) override {
        std::unique_lock<std::mutex> lock(fLock);
        // fStarted rises before the hold loop, so WaitStarted sees a line the speaker is still
        // holding.
        ++fStarted;
        fChanged.notify_all();
        while (fHeld && !cancel)  // the cancel flag rings no bell: look now and then
            fChanged.wait_for(lock, std::chrono::milliseconds(5));
        // The count check avoids reading samples[0] from an empty buffer.
        fPlayed.push_back({count, count ? samples[0] : int16_t(0)});
        fSamples.emplace_back(samples, samples + count);
        fChanged.notify_all();
    }
    void Hold(bool held) {
        std::lock_guard<std::mutex> guard(fLock);
        fHeld = held;
        fChanged.notify_all();
    }
    bool WaitStarted(int count) {
        std::unique_lock<std::mutex> lock(fLock);
        // Both waits give up after 30 seconds and return false instead of hanging the test.
        return fChanged.wait_for(lock, std::chrono::seconds(30), [&] { return fStarted >= count; });
    }
    bool WaitPlayed(std::size_t count) {
        std::unique_lock<std::mutex> lock(fLock);
        return fChanged.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return fPlayed.size() >= count; });
    }
    std::vector<Played> PlayedLines() {
        std::lock_guard<std::mutex> guard(fLock);
        return fPlayed;
    }
    std::vector<std::vector<int16_t>> Samples() {
        std::lock_guard<std::mutex> guard(fLock);
        return fSamples;
    }

private:
    std::mutex fLock;
    std::condition_variable fChanged;
    bool fHeld = false;
    int fStarted = 0;
    std::vector<Played> fPlayed;
    std::vector<std::vector<int16_t>> fSamples;
};
