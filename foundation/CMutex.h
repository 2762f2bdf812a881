#pragma once

#include <pthread.h>

#include <atomic>

class CCond;

// A recursive lock that remembers its owner and depth, so a condition wait can give up
// every level at once and take back exactly the depth the thread had.
class CMutex {
public:
    CMutex();
    virtual ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    int Lock();
    // EPERM when the caller does not hold the lock.
    int Unlock();
    // Waits on `condition` with this mutex held; ms <= 0 waits without a time-out.
    // Returns 0, ETIMEDOUT, EPERM (caller does not hold the lock) or the system's error.
    int Wait(CCond& condition, int ms);

    int GetDepth() const { return fDepth.load(); }
    bool IsOwnedByCaller() const;

private:
    pthread_mutex_t fMutex;
    std::atomic<int> fDepth{0};
    std::atomic<pthread_t> fOwner{};
};

// Scoped lock.
class CStMutex {
public:
    explicit CStMutex(CMutex& mutex) : fMutex(mutex) { fMutex.Lock(); }
    ~CStMutex() { fMutex.Unlock(); }
    CStMutex(const CStMutex&) = delete;
    CStMutex& operator=(const CStMutex&) = delete;

private:
    CMutex& fMutex;
};
