/*
 * Spreads translation requests round robin over per-worker queues and collects the results in one
 * shared list, all under fLock. Each thread in Work waits on fWork for its own queue, translates
 * with the lock released, then appends to fFinished and calls fWake. Start must come before Add,
 * and Stop joins every worker before it returns.
 */
#include "chat/translate/CTranslatorPool.h"

// A zero or negative worker count still gets one worker.
CTranslatorPool::CTranslatorPool(ITranslator& translator, int workers, std::function<void()> wake)
    : fTranslator(translator),
      fWorkerCount(workers > 0 ? size_t(workers) : 1),
      fWake(std::move(wake)),
      fQueues(fWorkerCount) {}

CTranslatorPool::~CTranslatorPool() {
    Stop();
}

void CTranslatorPool::Start() {
    if (IsStarted())
        return;
    {
        std::lock_guard<std::mutex> guard(fLock);
        fStarted = true;
        fNext = 0;
        // Cleared on every start, so a pool that was stopped can be restarted and translate again.
        fCancel = false;
    }
    for (size_t index = 0; index < fWorkerCount; ++index)
        fThreads.emplace_back([this, index] { Work(index); });
}

void CTranslatorPool::Stop() {
    if (!IsStarted())
        return;
    {
        std::lock_guard<std::mutex> guard(fLock);
        fStarted = false;
        // Set before joining, so translations in progress end early instead of running until their
        // time-out.
        fCancel = true;
        for (auto& queue : fQueues)
            queue.clear();
    }
    fWork.notify_all();
    for (std::thread& thread : fThreads)
        thread.join();
    fThreads.clear();
    std::lock_guard<std::mutex> guard(fLock);
    // Results that finished before the stop are discarded, so a restarted pool starts empty.
    fFinished.clear();
}

void CTranslatorPool::Add(translate_request_t request) {
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!fStarted)
            return;
        fQueues[fNext].push_back(std::move(request));
        // Round robin: with 3 workers, requests go to queues 0, 1, 2, 0, and so on.
        fNext = (fNext + 1) % fWorkerCount;
    }
    fWork.notify_all();
}

std::vector<translate_request_t> CTranslatorPool::TakeFinished() {
    std::lock_guard<std::mutex> guard(fLock);
    std::vector<translate_request_t> finished;
    finished.swap(fFinished);
    return finished;
}

int CTranslatorPool::Running() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fRunning;
}

bool CTranslatorPool::IsBusy() const {
    std::lock_guard<std::mutex> guard(fLock);
    if (fRunning > 0 || !fFinished.empty())
        return true;
    for (const auto& queue : fQueues)
        if (!queue.empty())
            return true;
    return false;
}

void CTranslatorPool::Work(size_t index) {
    std::unique_lock<std::mutex> lock(fLock);
    for (;;) {
        fWork.wait(lock, [&] { return !fStarted || !fQueues[index].empty(); });
        if (!fStarted)
            return;
        translate_request_t request = std::move(fQueues[index].front());
        fQueues[index].pop_front();
        ++fRunning;
        lock.unlock();
        // The translator runs with no lock held, so five lines run side by side.
        fTranslator.Translate(request, fCancel);
        lock.lock();
        --fRunning;
        // A stop that happened during the translation drops this result.
        if (!fStarted)
            return;
        fFinished.push_back(std::move(request));
        if (fWake) {
            // fWake runs with the lock released, so it may call back into the pool without
            // deadlocking on fLock.
            lock.unlock();
            fWake();
            lock.lock();
        }
    }
}
