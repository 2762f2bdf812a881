#pragma once

#include <atomic>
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
// Installs a clock for tests; null restores the system clock. Tests set it before starting
// anything that reads time; the clock must outlive its installation.
void SetClock(const IClock* clock);

inline int64_t NowMicros() {
    return Clock().NowMicros();
}
inline int64_t NowMillis() {
    return Clock().NowMicros() / 1000;
}
// Ticks are 1/60 s since the clock's fixed point.
uint32_t TickCount();

// A clock that moves only when told. Worker threads may read it while a test advances it.
class CFakeClock : public IClock {
public:
    explicit CFakeClock(int64_t startMicros = 1'000'000'000) : fNow(startMicros) {}
    int64_t NowMicros() const override { return fNow.load(); }
    void AdvanceMicros(int64_t micros) { fNow += micros; }
    void AdvanceMillis(int64_t ms) { fNow += ms * 1000; }
    // Rounds up, so TickCount() moves by exactly `ticks` even when called one tick at a time.
    void AdvanceTicks(int64_t ticks) { fNow += (ticks * 1'000'000 + 59) / 60; }

private:
    std::atomic<int64_t> fNow;
};
