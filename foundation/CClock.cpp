/*
 * Reads CLOCK_MONOTONIC through an atomic clock pointer, so tests can swap the clock while worker
 * threads read it.
 */
#include "foundation/CClock.h"

#include <time.h>

#include <atomic>

namespace {

class CSystemClock : public IClock {
public:
    int64_t NowMicros() const override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
    }
};

const CSystemClock gSystemClock;
std::atomic<const IClock*> gClock{&gSystemClock};

}  // namespace

const IClock& Clock() {
    return *gClock.load();
}

void SetClock(const IClock* clock) {
    gClock = clock ? clock : &gSystemClock;
}

uint32_t TickCount() {
    // The fake clock's default start of 1,000,000,000 µs gives 60,000 ticks, and the 32-bit cast
    // wraps after about 828 days of clock time.
    return uint32_t(Clock().NowMicros() * 60 / 1'000'000);
}
