/*
 * Drives CPlainLoop by hand over the main repeater loop. WaitAndRunPass waits for a wake or for
 * the sleep time, runs one pass of the registered repeaters and reports whether a wake ended the
 * wait. Run keeps going until Quit is called. Most tests set a long sleep time, so a prompt result
 * can only come from a wake.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/CRepeater.h"
#include "framework/CPlainLoop.h"

namespace {

class CountingRepeater : public CRepeater {
public:
    void SpendTime() override { ++fPasses; }
    std::atomic<int> fPasses{0};
};

// The sleep time is the longest allowed (10 s) so only a wake can explain a prompt pass.
constexpr int kLongSleepTicks = 600;

TEST(PlainLoop, AWakeFromAWorkerThreadRunsAPassAtOnce) {
    CPlainLoop loop(CRepeaterLoop::Main());
    loop.SetSleepTime(kLongSleepTicks);
    CountingRepeater repeater;
    repeater.StartRepeating();

    std::thread worker([] { CRepeaterLoop::Main().Wake(); });
    const auto start = std::chrono::steady_clock::now();
    const bool woken = loop.WaitAndRunPass();
    worker.join();

    EXPECT_TRUE(woken);
    EXPECT_EQ(repeater.fPasses, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The worker posts its wake and is joined before the wait begins. The wake must stay pending, so
// that the wait returns true at once.
TEST(PlainLoop, AWakeBeforeTheWaitIsNotLost) {
    CPlainLoop loop(CRepeaterLoop::Main());
    loop.SetSleepTime(kLongSleepTicks);
    CountingRepeater repeater;
    repeater.StartRepeating();

    std::thread([] { CRepeaterLoop::Main().Wake(); }).join();
    EXPECT_TRUE(loop.WaitAndRunPass());
    EXPECT_EQ(repeater.fPasses, 1);
}

TEST(PlainLoop, QuitFromAnotherThreadEndsRun) {
    CPlainLoop loop(CRepeaterLoop::Main());
    loop.SetSleepTime(kLongSleepTicks);
    std::thread quitter([&] { loop.Quit(); });
    loop.Run();  // returns only because of Quit
    quitter.join();
    SUCCEED();
}

// With a 1-tick sleep time and no wake, the wait times out and returns false, yet the pass still
// runs once.
TEST(PlainLoop, WithoutAWakeThePassComesAfterTheSleepTime) {
    CPlainLoop loop(CRepeaterLoop::Main());
    loop.SetSleepTime(1);
    CountingRepeater repeater;
    repeater.StartRepeating();
    EXPECT_FALSE(loop.WaitAndRunPass());
    EXPECT_EQ(repeater.fPasses, 1);
}

}  // namespace
