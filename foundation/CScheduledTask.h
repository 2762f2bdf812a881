#pragma once

#include <cstdint>

#include "foundation/CCond.h"
#include "foundation/CMutex.h"
#include "foundation/CReference.h"

// A task the process's scheduler runs every `interval` seconds from the main loop.
class CScheduledTask : public CReference {
public:
    explicit CScheduledTask(double intervalSeconds);
    ~CScheduledTask() override;

    void Start();                  // register with the scheduler (which takes a reference)
    int64_t GetSleepTime() const;  // ms until the next run; negative when overdue
    void RunTask();

protected:
    virtual void RunSelf(int64_t elapsedMs) = 0;

    CMutex fLock;
    CCond fCond;

private:
    std::atomic<bool> fRunning{false};
    double fInterval;
    int64_t fNextRun;  // microseconds, process clock
    int64_t fLastRun;
};
