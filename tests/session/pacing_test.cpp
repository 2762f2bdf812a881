/*
 * Checks the arithmetic behind send pacing: the byte quota per 20 ms for a rate, charging a
 * datagram against the budget and refilling it, and the clamp on datagram length that the shared
 * CMaxPacketLength holder also applies.
 */
#include <gtest/gtest.h>

#include <vector>

#include "session/CMaxPacketLength.h"
#include "session/Pacing.h"

namespace {

TEST(Pacing, QuotaIsTheRateIn20MsRoundedUp) {
    struct Case {
        double kbps;
        int quota;
    };
    // 100 kbps over 20 ms is 2000 bits, or 250 bytes; 1 kbps gives 2.5 bytes, rounded up to 3;
    // rates at or below 0 give 0, and huge rates stop at 268435455.
    const Case cases[] = {{100, 250}, {1, 3},       {0, 0},           {-5, 0},
                          {0.4, 1},   {300.9, 753}, {1e12, 268435455}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kbps);
        EXPECT_EQ(PacingQuota(c.kbps), c.quota);
    }
}

TEST(Pacing, OverdraftIsPaidBackBeforeTheNextDatagram) {
    int budget = 40;
    budget = ChargeBudget(budget, 1000);
    // Charging 1000 bytes against 40 leaves −988, so 28 bytes beyond the payload are charged.
    EXPECT_EQ(budget, -988);
    std::vector<int> refills;
    while (budget <= 0) {
        budget = RefillBudget(budget, PacingQuota(100));
        refills.push_back(budget);
    }
    // Each refill adds the 250-byte quota while the budget is not positive; four refills reach 12.
    EXPECT_EQ(refills, (std::vector<int>{-738, -488, -238, 12}));
}

TEST(Pacing, UnusedBudgetIsNotCarriedOver) {
    // A budget of zero or more is replaced by the quota, not added to it.
    EXPECT_EQ(RefillBudget(200, 250), 250);
    EXPECT_EQ(RefillBudget(1, 250), 250);
    EXPECT_EQ(RefillBudget(0, 250), 250);
    EXPECT_EQ(RefillBudget(-1, 0), -1);  // a rate of 0 never releases a paced sender
}

TEST(MaxPacketLength, ClampedTo400Through1472) {
    EXPECT_EQ(ClampPacketLength(0), 400);
    EXPECT_EQ(ClampPacketLength(-7), 400);
    EXPECT_EQ(ClampPacketLength(1000), 1000);
    EXPECT_EQ(ClampPacketLength(1500), 1472);
    CMaxPacketLength shared;
    EXPECT_EQ(shared.GetMaxPacketLength(), 1472);
    shared.SetMaxPacketLength(90);
    // A fresh holder starts at 1472, and setting 90 is raised to 400.
    EXPECT_EQ(shared.GetMaxPacketLength(), 400);
}

}  // namespace
