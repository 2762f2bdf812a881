/*
 * Passes start, stop and status on to the owned CPeriodicalTimer, which calls DoSpendTime back no
 * more often than the interval allows.
 */
#include "foundation/CPeriodical.h"

#include "foundation/CPeriodicalTimer.h"

CPeriodical::CPeriodical() : fTimer(std::make_unique<CPeriodicalTimer>(*this)) {}

CPeriodical::~CPeriodical() {
    fTimer->Stop();
}

void CPeriodical::DoStartRepeating(double intervalSeconds) {
    fTimer->Start(intervalSeconds);
}

void CPeriodical::DoStopRepeating() {
    fTimer->Stop();
}

bool CPeriodical::IsRepeating() const {
    // True only while the timer is started and its repeater also reports repeating.
    return !fTimer->IsStopped() && fTimer->IsRepeating();
}
