/*
 * Runs one worker thread that takes queued lines in order, synthesises each through the engine and
 * plays it through the output. Speak and DropQueued change the queue under fLock and wake the
 * worker through fChanged. The worker drops the lock while synthesising and playing, so callers
 * never wait for speech. Only the destructor raises fCancel, which cuts a playing line short.
 */
#include "chat/speech/CSpeechSynth.h"

#include <vector>

CSpeechSynth::CSpeechSynth(ISpeechEngine& engine, ISpeechOutput& output)
    : fEngine(engine), fOutput(output), fThread([this] { Work(); }) {}

CSpeechSynth::~CSpeechSynth() {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fRunning = false;
        fQueue.clear();
        fQueuedBytes = 0;
    }
    // Set outside the lock: Play polls it while the worker holds no lock.
    fCancel = true;
    fChanged.notify_all();
    fThread.join();
}

void CSpeechSynth::Speak(std::string_view text, const VoiceSpec& voice) {
    if (text.empty())
        return;
    text = text.substr(0, kMaxLineBytes);
    {
        std::lock_guard<std::mutex> guard(fLock);
        // Waiting lines are dropped from the front until the new line fits. With 8 lines queued,
        // one more drops the oldest. With 4000 bytes queued, a 200-byte line drops lines until the
        // total plus 200 is at most 4096. The loop stops on an empty queue, so a line of up to
        // kMaxLineBytes is always accepted.
        while (!fQueue.empty() &&
               (fQueue.size() >= kMaxQueuedLines || fQueuedBytes + text.size() > kMaxQueuedBytes)) {
            fQueuedBytes -= fQueue.front().text.size();
            fQueue.pop_front();
            ++fDropped;
        }
        fQueue.push_back({std::string(text), voice});
        fQueuedBytes += text.size();
    }
    fChanged.notify_all();
}

void CSpeechSynth::DropQueued() {
    std::lock_guard<std::mutex> guard(fLock);
    fDropped += fQueue.size();
    fQueue.clear();
    fQueuedBytes = 0;
}

std::size_t CSpeechSynth::Queued() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fQueue.size();
}

std::size_t CSpeechSynth::QueuedBytes() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fQueuedBytes;
}

bool CSpeechSynth::IsIdle() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fQueue.empty() && !fSpeaking;
}

void CSpeechSynth::Work() {
    std::vector<int16_t> samples;
    std::unique_lock<std::mutex> lock(fLock);
    for (;;) {
        // Wakes for a new line or for shutdown; shutdown returns even if lines remain.
        fChanged.wait(lock, [&] { return !fRunning || !fQueue.empty(); });
        if (!fRunning)
            return;
        Request request = std::move(fQueue.front());
        fQueue.pop_front();
        fQueuedBytes -= request.text.size();
        fSpeaking = true;
        // Unlocked during synthesis and playback, so Speak can keep queueing meanwhile.
        lock.unlock();
        samples.clear();
        if (fEngine.Synthesize(request.text, request.voice, &samples) && !samples.empty())
            fOutput.Play(samples.data(), samples.size(), fCancel);
        // Counted even when synthesis failed or gave no samples.
        ++fSpoken;
        lock.lock();
        fSpeaking = false;
    }
}
