#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "chat/translate/ITranslator.h"

// Worker threads that translate requests: each request goes to the next worker's queue in
// turn, and finished ones wait in a result queue in the order they finish. Stopping drops
// the requests still queued, cancels those being translated (their children are killed and
// reaped) and waits for every worker. Start, Stop, Add and TakeFinished: main thread;
// Running and IsBusy: any thread.
class CTranslatorPool {
public:
    // `wake`, if given, is called from a worker each time a result is ready.
    CTranslatorPool(ITranslator& translator, int workers, std::function<void()> wake = {});
    ~CTranslatorPool();
    CTranslatorPool(const CTranslatorPool&) = delete;
    CTranslatorPool& operator=(const CTranslatorPool&) = delete;

    void Start();
    void Stop();
    bool IsStarted() const { return !fThreads.empty(); }

    // Dropped unless started.
    void Add(translate_request_t request);
    std::vector<translate_request_t> TakeFinished();

    // Translations running now (the busy indicator).
    int Running() const;
    // Something is queued or running.
    bool IsBusy() const;

private:
    void Work(size_t index);

    ITranslator& fTranslator;
    const size_t fWorkerCount;
    std::function<void()> fWake;
    mutable std::mutex fLock;  // guards everything below except the threads
    std::condition_variable fWork;
    std::vector<std::deque<translate_request_t>> fQueues;
    std::vector<translate_request_t> fFinished;
    size_t fNext = 0;
    int fRunning = 0;
    bool fStarted = false;
    std::atomic<bool> fCancel{false};
    std::vector<std::thread> fThreads;
};
