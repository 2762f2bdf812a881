#pragma once

#include <cstdint>

// Lets frames through on a grid of the maximum frame rate: each sample snaps to the nearest
// grid time, and at most one is taken per grid step. Times are in units of a time scale
// (samples per second). A sample older than the one before means the clock restarted, and the
// grid starts again. Main thread only.
class CFramePacer {
public:
    // True when the sample at `sampleTime` is taken; `gridTime` is then its snapped time.
    bool Accept(int64_t sampleTime, int64_t timeScale, double rate, int64_t* gridTime = nullptr);
    void Reset();
    int64_t GetAccepted() const { return fAccepted; }

private:
    int64_t fLastSample = 0;
    int64_t fLastTime = 0;
    double fNextTime = 0;
    int64_t fAccepted = 0;
};
