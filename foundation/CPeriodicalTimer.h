#pragma once

#include <cstdint>

#include "foundation/CRepeater.h"

class CPeriodical;

// The repeater a periodical owns: it lets its owner's work through at most once per interval.
class CPeriodicalTimer : public CRepeater {
public:
    explicit CPeriodicalTimer(CPeriodical& owner) : fOwner(owner) {}

    void Start(double intervalSeconds);
    void Stop();
    bool IsStopped() const { return fStopped; }

    void SpendTime() override;

private:
    CPeriodical& fOwner;
    uint32_t fLastCall = 0;
    bool fCalledOnce = false;
    double fInterval = 0;
    bool fStopped = true;
};
