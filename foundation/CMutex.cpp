#include "foundation/CMutex.h"

#include <errno.h>
#include <time.h>

#include "foundation/CCond.h"

CMutex::CMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&fMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CMutex::~CMutex() {
    pthread_mutex_destroy(&fMutex);
}

bool CMutex::IsOwnedByCaller() const {
    return fDepth.load(std::memory_order_relaxed) > 0 &&
           pthread_equal(fOwner.load(std::memory_order_relaxed), pthread_self());
}

int CMutex::Lock() {
    int result = pthread_mutex_lock(&fMutex);
    if (result != 0)
        return result;
    // Depth and owner change only under the system mutex; other threads merely compare the
    // owner with themselves, so relaxed order is enough.
    const int depth = fDepth.load(std::memory_order_relaxed) + 1;
    fDepth.store(depth, std::memory_order_relaxed);
    if (depth == 1)
        fOwner.store(pthread_self(), std::memory_order_relaxed);
    return 0;
}

int CMutex::Unlock() {
    // Checked here rather than left to the system, so a stray unlock cannot corrupt the depth.
    if (!IsOwnedByCaller())
        return EPERM;
    const int depth = fDepth.load(std::memory_order_relaxed) - 1;
    if (depth == 0)
        fOwner.store(pthread_t{}, std::memory_order_relaxed);
    fDepth.store(depth, std::memory_order_relaxed);
    return pthread_mutex_unlock(&fMutex);
}

int CMutex::Wait(CCond& condition, int ms) {
    if (!IsOwnedByCaller())
        return EPERM;

    // The system wait releases one level only: give up all but one by hand.
    const int depth = fDepth.load();
    for (int level = depth; level > 1; --level)
        pthread_mutex_unlock(&fMutex);
    const pthread_t owner = fOwner.load();
    fDepth.store(0);
    fOwner.store(pthread_t{});

    int result;
    if (ms <= 0) {
        result = pthread_cond_wait(condition.Native(), &fMutex);
    } else {
        // The condition measures time on the monotonic clock (see CCond).
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += ms / 1000;
        deadline.tv_nsec += long(ms % 1000) * 1'000'000;
        if (deadline.tv_nsec >= 1'000'000'000) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1'000'000'000;
        }
        result = pthread_cond_timedwait(condition.Native(), &fMutex, &deadline);
    }

    fOwner.store(owner);
    fDepth.store(1);
    for (int level = 1; level < depth; ++level)
        pthread_mutex_lock(&fMutex);
    fDepth.store(depth);
    return result;
}
