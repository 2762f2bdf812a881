#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/CArray.h"
#include "foundation/CCond.h"
#include "foundation/CMutex.h"
#include "foundation/CPeriodical.h"

class CScheduledTask;

// The process's one scheduler: a periodical called on every pass of the main loop that runs
// each due task. Created by the first task and never destroyed. Its list holds no counted
// references; a pass holds one on each task only while looking at it, and skips a task whose
// count already reached 0 (it is being destroyed).
class CScheduler : public CArray, public CPeriodical {
public:
    static CScheduler& Shared();

    void Add(CScheduledTask* task);
    // Removes the first occurrence, keeping order; false when the task was not listed.
    bool Remove(CScheduledTask* task);
    bool Contains(const CScheduledTask* task) const;
    int GetTaskCount() const;

    // Runs every due task once; returns the milliseconds until the next one is due (≤ 10 s).
    // A call from inside a task's run returns at once.
    int64_t DoRunTasks();
    void DoSpendTime() override;

private:
    CScheduler();
    ~CScheduler() override;

    CScheduledTask* TaskAt(int index) const;

    CMutex fSchedulerLock;
    CCond fSchedulerCond;
    std::atomic<int64_t> fNextRun{0};  // microseconds, process clock
    // The task a pass is looking at (−1 between passes), kept valid across removals.
    int fPassIndex = -1;
};
