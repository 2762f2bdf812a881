#pragma once

#include <cstdint>

#include "foundation/CScheduledTask.h"

// Samples the process's processor usage once a second; GetUtilisation gives the share of one
// processor used between the last two samples.
class CUsage : public CScheduledTask {
public:
    struct Snapshot {
        int64_t wallMicros = 0;
        int64_t userMicros = 0;
        int64_t systemMicros = 0;
    };

    CUsage();
    ~CUsage() override;

    void Sample();
    // (Δuser + Δsystem) / Δwall; 0 with fewer than two samples or no wall time between them.
    double GetUtilisation() const;
    int GetSampleCount() const;

protected:
    void RunSelf(int64_t elapsedMs) override;
    // The process's times now; tests replace it.
    virtual Snapshot TakeSnapshot() const;

private:
    mutable CMutex fUsageLock;
    Snapshot fCurrent;
    Snapshot fPrevious;
    int fSamples = 0;
};
