#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "chat/speech/ISpeechEngine.h"

// Speaks queued lines one after the other on a worker thread, so the window never waits for
// speech and a new line never cuts the one being spoken. The queue is bounded: when it holds
// kMaxQueuedLines lines (or kMaxQueuedBytes of text), the oldest line still waiting is dropped
// to make room, so a flood is heard from its latest lines and memory stays bounded.
// Speak and DropQueued: any thread; the destructor: main thread.
class CSpeechSynth {
public:
    static constexpr std::size_t kMaxQueuedLines = 8;
    static constexpr std::size_t kMaxQueuedBytes = 4096;
    static constexpr std::size_t kMaxLineBytes = 1024;  // longer lines are cut

    CSpeechSynth(ISpeechEngine& engine, ISpeechOutput& output);
    // Cuts the line being spoken short and waits for the worker.
    ~CSpeechSynth();
    CSpeechSynth(const CSpeechSynth&) = delete;
    CSpeechSynth& operator=(const CSpeechSynth&) = delete;

    void Speak(std::string_view text, const VoiceSpec& voice);
    // Drops every waiting line; the one being spoken finishes.
    void DropQueued();

    std::size_t Queued() const;
    std::size_t QueuedBytes() const;
    uint64_t Dropped() const { return fDropped.load(); }
    uint64_t Spoken() const { return fSpoken.load(); }
    // Nothing queued and nothing being spoken.
    bool IsIdle() const;

private:
    struct Request {
        std::string text;
        VoiceSpec voice;
    };
    void Work();

    ISpeechEngine& fEngine;
    ISpeechOutput& fOutput;
    mutable std::mutex fLock;  // guards the queue, its size and the flags below
    std::condition_variable fChanged;
    std::deque<Request> fQueue;
    std::size_t fQueuedBytes = 0;
    bool fRunning = true;
    bool fSpeaking = false;
    std::atomic<bool> fCancel{false};
    std::atomic<uint64_t> fDropped{0};
    std::atomic<uint64_t> fSpoken{0};
    std::thread fThread;
};
