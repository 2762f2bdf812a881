#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/CCond.h"
#include "foundation/CMutex.h"
#include "foundation/CReference.h"

// A task the process's scheduler runs every `interval` seconds from the main loop. The first
// run is due at once after Start.
//
// The scheduler does not own its tasks: it holds no counted reference between passes, so a
// heap task goes when its owner drops the last reference, and its destructor takes it off the
// scheduler (waiting for a run in progress). A subclass whose RunSelf uses its own members
// calls StopTask() first in its destructor, so no run can start once those are gone.
class CScheduledTask : public CReference {
public:
    explicit CScheduledTask(double intervalSeconds);
    ~CScheduledTask() override;

    void Start();                  // register with the scheduler
    int64_t GetSleepTime() const;  // ms until the next run; negative when overdue
    void RunTask();

protected:
    virtual void RunSelf(int64_t elapsedMs) = 0;
    // Takes the task off the scheduler and waits for a run in progress; safe to repeat.
    void StopTask();

    CMutex fLock;
    CCond fCond;

private:
    std::atomic<bool> fRunning{false};
    double fInterval;
    std::atomic<int64_t> fNextRun;  // microseconds, process clock
    std::atomic<int64_t> fLastRun;
};
