#include "foundation/CRate.h"

#include <gtest/gtest.h>

#include <time.h>

#include <climits>

#include "foundation/CClock.h"
#include "foundation/CUsage.h"

namespace {

class RateTest : public testing::Test {
protected:
    void SetUp() override { SetClock(&fClock); }
    void TearDown() override { SetClock(nullptr); }
    CFakeClock fClock;
};

TEST_F(RateTest, ConvergesOnTheCountersGrowthPerSecond) {
    struct Case {
        int n;
        double weight;
    } cases[] = {{5, 0.9}, {10, 0.95}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        CRate rate(c.n);
        double expected = 0;
        for (int sample = 0; sample < 200; ++sample) {
            fClock.AdvanceMillis(500);
            rate.AddDelta(1000);
            rate.RunTask();
            expected = c.weight * expected + (1 - c.weight) * 2000;
            ASSERT_NEAR(rate.GetRate(), expected, 1e-6);
        }
        EXPECT_NEAR(rate.GetRate(), 2000, 1);
    }
}

TEST_F(RateTest, ZeroElapsedTimeAddsNothing) {
    CRate rate(5);
    fClock.AdvanceMillis(500);
    rate.AddDelta(1000);
    rate.RunTask();
    EXPECT_NEAR(rate.GetRate(), 200, 1e-9);  // 0.1 of 2000
    rate.AddDelta(5000);
    rate.RunTask();  // same instant: no time, so no rate, only the decay
    EXPECT_NEAR(rate.GetRate(), 180, 1e-9);
}

TEST_F(RateTest, CounterKeptElsewhereMayWrapAround) {
    CRate rate(5);
    rate.SetValue(INT_MAX - 99);
    fClock.AdvanceMillis(1000);
    rate.RunTask();
    const double afterFirst = rate.GetRate();
    rate.SetValue(INT_MIN + 900);  // 1000 further on, past the wrap
    fClock.AdvanceMillis(1000);
    rate.RunTask();
    EXPECT_NEAR(rate.GetRate(), 0.9 * afterFirst + 100, 1e-6);
}

class CScriptedUsage : public CUsage {
public:
    Snapshot fNext;

protected:
    Snapshot TakeSnapshot() const override { return fNext; }
};

TEST(CUsage, UtilisationIsProcessorTimeOverWallTimeBetweenTheLastTwoSamples) {
    CScriptedUsage usage;
    EXPECT_EQ(usage.GetUtilisation(), 0);
    usage.fNext = {1'000'000, 500'000, 100'000};
    usage.Sample();
    EXPECT_EQ(usage.GetUtilisation(), 0);  // one sample is not enough
    usage.fNext = {1'100'000, 530'000, 120'000};
    usage.Sample();
    EXPECT_DOUBLE_EQ(usage.GetUtilisation(), 0.5);
    usage.Sample();  // no wall time between the last two
    EXPECT_EQ(usage.GetUtilisation(), 0);
    EXPECT_EQ(usage.GetSampleCount(), 3);
}

TEST(CUsage, RealSnapshotsMeasureThisProcess) {
    CUsage usage;
    usage.Sample();
    // Busy work until the process has used 20 ms of processor time.
    timespec start{}, now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    volatile double sink = 0;
    do {
        for (int i = 0; i < 10000; ++i)
            sink = sink + i;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000 < 20);
    usage.Sample();
    // One busy thread: some share of one processor, not more (with slack for the accounting).
    EXPECT_GT(usage.GetUtilisation(), 0);
    EXPECT_LT(usage.GetUtilisation(), 1.5);
}

}  // namespace
