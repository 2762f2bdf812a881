#include "foundation/CScheduler.h"

#include <algorithm>
#include <cstring>

#include "foundation/CClock.h"
#include "foundation/CRefHolder.h"
#include "foundation/CScheduledTask.h"

namespace {
constexpr int64_t kLongestSleepMs = 10000;
}

CScheduler& CScheduler::Shared() {
    static CScheduler* scheduler = new CScheduler;
    return *scheduler;
}

CScheduler::CScheduler() {
    DoStartRepeating(0);
}

CScheduler::~CScheduler() = default;

int CScheduler::GetTaskCount() const {
    return int(GetArraySize() / sizeof(CScheduledTask*));
}

CScheduledTask* CScheduler::TaskAt(int index) const {
    CStMutex lock(fLock);
    if (index < 0 || index >= GetTaskCount())
        return nullptr;
    return static_cast<CScheduledTask**>(GetArrayPtr())[index];
}

void CScheduler::Add(CScheduledTask* task) {
    if (!task)
        return;
    CStMutex lock(fSchedulerLock);
    Append(&task, sizeof task);
    // A new task is due at once: do not let it wait out the current sleep.
    fNextRun = 0;
    fSchedulerCond.Signal();
}

bool CScheduler::Remove(CScheduledTask* task) {
    CStMutex lock(fSchedulerLock);
    CStMutex arrayLock(fLock);
    const int count = GetTaskCount();
    auto** tasks = static_cast<CScheduledTask**>(GetArrayPtr());
    const auto found = std::find(tasks, tasks + count, task);
    if (found == tasks + count)
        return false;
    const int index = int(found - tasks);
    std::memmove(found, found + 1, size_t(count - index - 1) * sizeof task);
    Resize(size_t(count - 1) * sizeof task);
    // The entries behind the removed one moved down by one slot.
    if (index <= fPassIndex)
        --fPassIndex;
    fSchedulerCond.Signal();
    return true;
}

bool CScheduler::Contains(const CScheduledTask* task) const {
    CStMutex lock(fLock);
    const int count = GetTaskCount();
    auto** tasks = static_cast<CScheduledTask**>(GetArrayPtr());
    return std::find(tasks, tasks + count, task) != tasks + count;
}

int64_t CScheduler::DoRunTasks() {
    CStMutex lock(fSchedulerLock);
    // Already in a pass on this thread (a task's run called back here): one pass at a time.
    if (fPassIndex >= 0)
        return kLongestSleepMs;
    int64_t sleepMs = kLongestSleepMs;
    for (fPassIndex = 0; fPassIndex < GetTaskCount(); ++fPassIndex) {
        CScheduledTask* task = TaskAt(fPassIndex);
        // A task whose last reference is gone is being destroyed: leave it alone.
        if (!task || !task->TryRefAdd())
            continue;
        // Dropping it may delete the task, which takes itself off the list.
        const auto held = CRefHolder<CScheduledTask>::Adopt(task);
        if (held->GetSleepTime() <= 0)
            held->RunTask();
        sleepMs = std::min(sleepMs, held->GetSleepTime());
    }
    fPassIndex = -1;
    return sleepMs;
}

void CScheduler::DoSpendTime() {
    if (NowMicros() < fNextRun.load())
        return;
    // Held across the pass and the new sleep, so a task added meanwhile by another thread
    // (which resets the sleep) is not overwritten.
    CStMutex lock(fSchedulerLock);
    const int64_t sleepMs = DoRunTasks();
    fNextRun = NowMicros() + sleepMs * 1000;
}
