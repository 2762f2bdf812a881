#include "session/CAsyncCall.h"

namespace {

// How long the caller waits for the worker between two calls of its idle function.
constexpr int kPollMs = 10;

}  // namespace

void* CAsyncCall::Entry(void* self) {
    auto* call = static_cast<CAsyncCall*>(self);
    call->Work();
    {
        CStMutex lock(call->fLock);
        call->fDone = true;
        call->fCond.Signal();
    }
    call->RefDel();  // the worker's reference; frees the record if the caller has left
    return nullptr;
}

bool CAsyncCall::RunAndWait(idle_func_t idle, void* argument) {
    RefAdd();
    pthread_t thread;
    if (pthread_create_detached(&thread, &CAsyncCall::Entry, this) != 0) {
        RefDel();
        return false;
    }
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
