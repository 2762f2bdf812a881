#include "session/Pacing.h"

#include <cmath>
#include <limits>

int PacingQuota(double kbps) {
    // 20 ms at kbps kilobits per second is 20 * kbps bits; +7 rounds the bytes up.
    const double bits = 20.0 * kbps;
    if (!(bits > 0))
        return 0;
    if (bits >= double(std::numeric_limits<int>::max() - 7))
        return (std::numeric_limits<int>::max() - 7) / 8;
    return (int(bits) + 7) / 8;
}

int RefillBudget(int budget, int quota) {
    if (budget > 0)
        return quota;
    return budget + quota;
}
