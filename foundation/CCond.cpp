/*
 * Wraps a pthread condition and leaves waiting to CMutex::Wait, which releases every recursive
 * level before the system wait.
 */
#include "foundation/CCond.h"

#include <time.h>

#include "foundation/CMutex.h"

CCond::CCond() {
    // Timed waits measure on the monotonic clock, so setting the wall clock cannot stretch them.
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&fCond, &attributes);
    pthread_condattr_destroy(&attributes);
}

CCond::~CCond() {
    pthread_cond_destroy(&fCond);
}

int CCond::Signal() {
    // Broadcasts, so every thread blocked in Wait wakes and must recheck what it waits for.
    return pthread_cond_broadcast(&fCond);
}

int CCond::Wait(CMutex& mutex, int ms) {
    return mutex.Wait(*this, ms);
}

// The thread handle is written only when creation succeeds; a detached thread releases its
// resources on exit and cannot be joined.
int pthread_create_detached(pthread_t* thread, void* (*function)(void*), void* argument) {
    pthread_attr_t attributes;
    int result = pthread_attr_init(&attributes);
    if (result != 0)
        return result;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t started{};
    result = pthread_create(&started, &attributes, function, argument);
    pthread_attr_destroy(&attributes);
    if (result == 0 && thread)
        *thread = started;
    return result;
}
