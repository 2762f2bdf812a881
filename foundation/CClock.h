#pragma once

#include <cstdint>

// The process's monotonic clock. Everything timed in the program (periodicals, scheduled
// tasks, rate meters, time-outs counted in passes) reads it here, so tests can install a
// fake clock and drive time by hand instead of sleeping.
class IClock {
public:
    virtual ~IClock() = default;
    virtual int64_t NowMicros() const = 0;  // microseconds since an arbitrary fixed point
};

const IClock& Clock();
// Installs a clock for tests; null restores the system clock. Not thread-safe: tests set it
// before starting anything that reads time.
void SetClock(const IClock* clock);

inline int64_t NowMicros() {
    return Clock().NowMicros();
}
inline int64_t NowMillis() {
    return Clock().NowMicros() / 1000;
}
// Ticks are 1/60 s since the clock's fixed point.
uint32_t TickCount();

class CFakeClock : public IClock {
public:
    explicit CFakeClock(int64_t startMicros = 1'000'000'000) : fNow(startMicros) {}
    int64_t NowMicros() const override { return fNow; }
    void AdvanceMicros(int64_t micros) { fNow += micros; }
    void AdvanceMillis(int64_t ms) { fNow += ms * 1000; }
    void AdvanceTicks(int64_t ticks) { fNow += ticks * 1'000'000 / 60; }

private:
    int64_t fNow;
};
