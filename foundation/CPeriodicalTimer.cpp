#include "foundation/CPeriodicalTimer.h"

#include "foundation/CClock.h"
#include "foundation/CPeriodical.h"

void CPeriodicalTimer::Start(double intervalSeconds) {
    fStopped = false;
    fInterval = intervalSeconds;
    StartRepeating();
}

void CPeriodicalTimer::Stop() {
    fStopped = true;
    StopRepeating();
}

void CPeriodicalTimer::SpendTime() {
    if (fStopped)
        return;
    const uint32_t now = TickCount();
    if (fInterval > 0 && fCalledOnce) {
        const uint32_t minimumTicks = uint32_t(fInterval * 60);
        // Unsigned difference: correct across the tick counter's wrap-around.
        if (now - fLastCall < minimumTicks)
            return;
    }
    fLastCall = now;
    fCalledOnce = true;
    // Last statement: the owner may delete itself, and this timer with it.
    fOwner.DoSpendTime();
}
