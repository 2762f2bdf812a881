#pragma once

#include <pthread.h>

class CMutex;

// A condition variable that always wakes every waiter; a signal with no waiter is not
// remembered. Timed waits run on the monotonic clock.
class CCond {
public:
    CCond();
    virtual ~CCond();
    CCond(const CCond&) = delete;
    CCond& operator=(const CCond&) = delete;

    int Signal();
    int Wait(CMutex& mutex, int ms);

    pthread_cond_t* Native() { return &fCond; }

private:
    pthread_cond_t fCond;
};

// Starts a detached thread running function(argument); returns 0 or the system error.
int pthread_create_detached(pthread_t* thread, void* (*function)(void*), void* argument);
