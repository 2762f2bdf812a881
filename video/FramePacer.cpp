#include "video/FramePacer.h"

#include <cmath>

bool CFramePacer::Accept(int64_t sampleTime, int64_t timeScale, double rate, int64_t* gridTime) {
    if (timeScale <= 0 || rate <= 0)
        return false;
    // Compared with the last sample seen, not its snapped time: a sample snapped forward is
    // later than the next one, which is no restart.
    if (sampleTime < fLastSample)
        Reset();
    fLastSample = sampleTime;
    const double slot = std::floor(double(sampleTime) * rate / double(timeScale) + 0.5);
    const int64_t snapped = int64_t(std::floor(double(timeScale) * slot / rate));
    if (fNextTime > double(snapped))
        return false;
    fLastTime = snapped;
    fNextTime = double(snapped) + double(timeScale) / rate;
    ++fAccepted;
    if (gridTime)
        *gridTime = snapped;
    return true;
}

void CFramePacer::Reset() {
    fLastSample = 0;
    fLastTime = 0;
    fNextTime = 0;
    fAccepted = 0;
}
