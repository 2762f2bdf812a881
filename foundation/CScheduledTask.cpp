/*
 * Tracks when a task is due and when it last ran, runs it under its own lock, and lets StopTask
 * wait on the running flag until a run ends.
 */
#include "foundation/CScheduledTask.h"

#include "foundation/CClock.h"
#include "foundation/CScheduler.h"

CScheduledTask::CScheduledTask(double intervalSeconds)
    : fInterval(intervalSeconds), fNextRun(NowMicros()), fLastRun(NowMicros()) {
    CScheduler::Shared();
}

CScheduledTask::~CScheduledTask() {
    StopTask();
}

void CScheduledTask::Start() {
    CScheduler::Shared().Add(this);
}

void CScheduledTask::StopTask() {
    CScheduler& scheduler = CScheduler::Shared();
    // Add accepts duplicates, so every listed copy is removed.
    while (scheduler.Remove(this)) {
    }
    CStMutex lock(fLock);
    // A deeper hold means this thread is inside this task's own run: waiting would never end.
    if (fLock.GetDepth() > 1)
        return;
    while (fRunning.load())
        fLock.Wait(fCond, 0);
}

int64_t CScheduledTask::GetSleepTime() const {
    return (fNextRun.load() - NowMicros()) / 1000;
}

void CScheduledTask::RunTask() {
    CStMutex lock(fLock);
    fRunning.store(true);
    const int64_t now = NowMicros();
    const int64_t elapsedMs = (now - fLastRun.load()) / 1000;
    // Counted from this run's start: an interval of 0.5 s and a run at 10 s make the next one due
    // at 10.5 s, however long RunSelf takes.
    fNextRun.store(now + int64_t(fInterval * 1'000'000));
    RunSelf(elapsedMs);
    fLastRun.store(now);
    fRunning.store(false);
    fCond.Signal();
}
