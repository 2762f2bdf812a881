#pragma once

#include "foundation/CCond.h"
#include "foundation/CMutex.h"
#include "foundation/CReference.h"
#include "session/NetUtils.h"

// A slow call (name lookup, web fetch) run on a detached thread while the caller keeps
// calling its idle function. The record is reference counted: the caller and the worker each
// hold one reference, so a caller that gives up can leave and the worker frees the record.
// Subclasses are created with new and store their results in Work under `fLock`.
class CAsyncCall : public CReference {
public:
    // Starts the worker and waits, calling `idle` (if any) between short waits. True when the
    // call finished; false when `idle` gave up or no thread could be started. Either way the
    // caller's reference is still held: read the results, then RefDel.
    bool RunAndWait(idle_func_t idle, void* argument);

protected:
    virtual void Work() = 0;

    CMutex fLock;

private:
    static void* Entry(void* self);

    CCond fCond;
    bool fDone = false;
};
