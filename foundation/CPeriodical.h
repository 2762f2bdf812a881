#pragma once

#include <cstdint>
#include <memory>

class CPeriodicalTimer;

// Base of every object that wants repeated calls from the main loop, optionally no more
// often than an interval. Stopped at construction; the destructor stops it.
class CPeriodical {
public:
    CPeriodical();
    virtual ~CPeriodical();
    CPeriodical(const CPeriodical&) = delete;
    CPeriodical& operator=(const CPeriodical&) = delete;

    virtual void DoSpendTime() = 0;
    // Called on every pass of the main loop, but no more than once every
    // trunc(interval × 60) ticks; 0 (or less than one tick) means every pass.
    virtual void DoStartRepeating(double intervalSeconds);
    virtual void DoStopRepeating();
    virtual bool IsRepeating() const;

private:
    std::unique_ptr<CPeriodicalTimer> fTimer;
};
