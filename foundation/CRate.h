#pragma once

#include <cstdint>

#include "foundation/CCond.h"
#include "foundation/CMutex.h"
#include "foundation/CScheduledTask.h"

// Turns a growing counter into a smoothed per-second rate, sampled about every 0.5 s on the
// main thread. The counter may be moved from any thread.
class CRate : public CScheduledTask {
public:
    // Smoothing weight (n − 0.5) / n: 5 gives 0.9, 10 gives 0.95.
    explicit CRate(int n);
    ~CRate() override;

    void AddDelta(int32_t delta);
    void SetValue(int32_t value);  // for counters kept elsewhere
    double GetRate() const;

protected:
    void RunSelf(int64_t elapsedMs) override;

private:
    int32_t fLastSampled = 0;
    int32_t fCurrent = 0;
    double fRate = 0;
    double fWeight;
    mutable CMutex fRateLock;
    CCond fRateCond;
};
