#include "foundation/CRate.h"

CRate::CRate(int n) : CScheduledTask(0.5) {
    // n below 1 would give a weight outside [0, 1) (or divide by zero): treat it as 1.
    const double samples = n < 1 ? 1.0 : double(n);
    fWeight = (samples - 0.5) / samples;
    Start();
}

CRate::~CRate() {
    StopTask();
}

void CRate::AddDelta(int32_t delta) {
    CStMutex lock(fRateLock);
    fCurrent = int32_t(uint32_t(fCurrent) + uint32_t(delta));
}

void CRate::SetValue(int32_t value) {
    CStMutex lock(fRateLock);
    fCurrent = value;
}

double CRate::GetRate() const {
    CStMutex lock(fRateLock);
    return fRate;
}

void CRate::RunSelf(int64_t elapsedMs) {
    CStMutex lock(fRateLock);
    // Modular difference, so a counter that wraps around still gives the right step.
    const int32_t step = int32_t(uint32_t(fCurrent) - uint32_t(fLastSampled));
    const double instantaneous = elapsedMs > 0 ? double(step) * 1000.0 / double(elapsedMs) : 0.0;
    fRate = fWeight * fRate + (1 - fWeight) * instantaneous;
    fLastSampled = fCurrent;
}
