#pragma once

#include <cstdint>
#include <memory>

class CPeriodicalTimer;

// Base of every object that wants repeated calls from the main loop, optionally no more
// often than an interval. Stopped at construction.
class CPeriodical {
public:
    CPeriodical();
    virtual ~CPeriodical();
    CPeriodical(const CPeriodical&) = delete;
    CPeriodical& operator=(const CPeriodical&) = delete;

    virtual void DoSpendTime() = 0;
    virtual void DoStartRepeating(double intervalSeconds);
    virtual void DoStopRepeating();
    virtual bool IsRepeating() const;

private:
    std::unique_ptr<CPeriodicalTimer> fTimer;
};
