#include "session/CAsyncCall.h"

#include "foundation/CRefHolder.h"

namespace {

// How long the caller waits for the worker between two calls of its idle function.
constexpr int kPollMs = 10;

}  // namespace

void* CAsyncCall::Entry(void* self) {
    // The worker's reference; dropping it frees the record if the caller has left.
    const auto call = CRefHolder<CAsyncCall>::Adopt(static_cast<CAsyncCall*>(self));
    call->Work();
    {
        CStMutex lock(call->fLock);
        call->fDone = true;
        call->fCond.Signal();
    }
    return nullptr;
}

bool CAsyncCall::RunAndWait(idle_func_t idle, void* argument) {
    auto worker = CRefHolder<CAsyncCall>::Share(this);
    pthread_t thread;
    if (pthread_create_detached(&thread, &CAsyncCall::Entry, worker.Get()) != 0)
        return false;
    (void)worker.Release();  // Entry adopts it
    for (;;) {
        if (idle && idle(argument) != 0)
            return false;
        CStMutex lock(fLock);
        if (fDone)
            return true;
        fLock.Wait(fCond, kPollMs);
        if (fDone)
            return true;
    }
}
