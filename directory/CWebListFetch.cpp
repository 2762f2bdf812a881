/*
 * Runs one list fetch on a detached thread and passes its result back under fLock. Start shares a
 * reference with the thread, which Run adopts, so the object lives until both the caller and the
 * thread have let go. Run stores the body, the result and fFinished together and signals fDone for
 * WaitDone.
 */
#include "directory/CWebListFetch.h"

#include <chrono>
#include <utility>

#include "directory/ReflectorListFetch.h"
#include "foundation/CRefHolder.h"

CWebListFetch::CWebListFetch(std::string url) : fUrl(std::move(url)) {}

int CWebListFetch::Start() {
    auto worker = CRefHolder<CWebListFetch>::Share(this);
    pthread_t thread;
    // On failure fFinished is set, so Poll reports -1 (fResult's initial value) instead of 1
    // forever.
    const int error = pthread_create_detached(&thread, Run, worker.Get());
    if (error == 0) {
        (void)worker.Release();  // Run adopts it
    } else {
        CStMutex locked(fLock);
        fFinished = true;
    }
    return error;
}

void* CWebListFetch::Run(void* self) {
    const auto fetch = CRefHolder<CWebListFetch>::Adopt(static_cast<CWebListFetch*>(self));
    std::vector<uint8_t> body;
    const int result = FetchReflectorList(fetch->fUrl, &body);
    {
        CStMutex locked(fetch->fLock);
        fetch->fBody = std::move(body);
        fetch->fResult = result;
        fetch->fFinished = true;
        fetch->fDone.Signal();
    }
    return nullptr;
}

int CWebListFetch::Poll(std::vector<uint8_t>* body) {
    CStMutex locked(fLock);
    if (!fFinished)
        return 1;
    if (fResult == 0 && body)
        *body = std::move(fBody);
    return fResult;
}

// A real wait on another thread, so it runs on the real clock even under a test's fake one.
bool CWebListFetch::WaitDone(int ms) {
    using std::chrono::steady_clock;
    const steady_clock::time_point deadline = steady_clock::now() + std::chrono::milliseconds(ms);
    CStMutex locked(fLock);
    while (!fFinished) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now())
                .count();
        if (left <= 0)
            break;
        // Each wait is cut to the time left, so wakeups cannot push the wait past ms.
        fDone.Wait(fLock, static_cast<int>(left));
    }
    return fFinished;
}
