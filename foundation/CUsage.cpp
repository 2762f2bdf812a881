/*
 * Each scheduled run stores a wall-clock and processor-time snapshot and shifts the last one into
 * the previous slot. GetUtilisation then divides the processor time spent between the two by the
 * wall time between them.
 */
#include "foundation/CUsage.h"

#include <sys/resource.h>

#include "foundation/CClock.h"

namespace {
int64_t Micros(const timeval& t) {
    return int64_t(t.tv_sec) * 1'000'000 + t.tv_usec;
}
}  // namespace

CUsage::CUsage() : CScheduledTask(1.0) {
    Start();
}

CUsage::~CUsage() {
    StopTask();
}

CUsage::Snapshot CUsage::TakeSnapshot() const {
    Snapshot snapshot;
    snapshot.wallMicros = NowMicros();
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        snapshot.userMicros = Micros(usage.ru_utime);
        snapshot.systemMicros = Micros(usage.ru_stime);
    }
    return snapshot;
}

void CUsage::Sample() {
    // Taken before locking, so the system call runs outside the lock.
    const Snapshot now = TakeSnapshot();
    CStMutex lock(fUsageLock);
    fPrevious = fCurrent;
    fCurrent = now;
    ++fSamples;
}

double CUsage::GetUtilisation() const {
    CStMutex lock(fUsageLock);
    const int64_t wall = fCurrent.wallMicros - fPrevious.wallMicros;
    if (fSamples < 2 || wall <= 0)
        return 0;
    const int64_t used = (fCurrent.userMicros - fPrevious.userMicros) +
                         (fCurrent.systemMicros - fPrevious.systemMicros);
    // For example, 300 ms user and 100 ms system over 1 s of wall time give 0.4.
    return double(used) / double(wall);
}

int CUsage::GetSampleCount() const {
    CStMutex lock(fUsageLock);
    return fSamples;
}

void CUsage::RunSelf(int64_t elapsedMs) {
    Sample();
}
