/*
 * Checks a shared scheduler of interval tasks. Start registers a task, and DoRunTasks runs each
 * due task in registration order, passing the milliseconds since its previous run, and returns how
 * long the caller may sleep. Main repeater loop passes also run the tasks. The scheduler is
 * process-wide and keeps due times, so all tests share one fake clock, and each SetUp moves it a
 * minute forward. Tests cover nested passes, heap tasks freed by their owner's last reference,
 * tasks released during a pass, and destruction that waits for a run in progress.
 */
#include "foundation/CScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "foundation/CScheduledTask.h"

namespace {

// One clock for the whole program: the scheduler outlives every test and remembers times.
CFakeClock gClock;

class SchedulerTest : public testing::Test {
protected:
    void SetUp() override {
        SetClock(&gClock);
        gClock.AdvanceMillis(60'000);  // past anything an earlier test left due
    }
    void TearDown() override { SetClock(nullptr); }
};

class CLogTask : public CScheduledTask {
public:
    CLogTask(double interval, std::vector<std::string>* log = nullptr, std::string name = "")
        : CScheduledTask(interval), fLog(log), fName(std::move(name)) {}
    // StopTask takes a stack task out of the shared scheduler before the task goes.
    ~CLogTask() override { StopTask(); }

    std::function<void()> fAction;
    std::vector<int64_t> fElapsed;

protected:
    // Records the elapsed time and the name, then runs the optional action, so a test can act from
    // inside a run.
    void RunSelf(int64_t elapsedMs) override {
        fElapsed.push_back(elapsedMs);
        if (fLog)
            fLog->push_back(fName);
        if (fAction)
            fAction();
    }

private:
    std::vector<std::string>* fLog;
    std::string fName;
};

TEST_F(SchedulerTest, RunsATaskAtOnceAndThenEveryInterval) {
    CLogTask task(1.0);
    task.Start();
    CScheduler& scheduler = CScheduler::Shared();
    // A task with a 1.0 s interval runs at once. The 1000 returned is the milliseconds until it is
    // due again.
    EXPECT_EQ(scheduler.DoRunTasks(), 1000);
    EXPECT_EQ(task.fElapsed.size(), 1u);
    gClock.AdvanceMillis(999);
    // 999 ms later it is not yet due, and the 1 returned is the remaining millisecond.
    EXPECT_EQ(scheduler.DoRunTasks(), 1);
    EXPECT_EQ(task.fElapsed.size(), 1u);
    gClock.AdvanceMillis(1);
    scheduler.DoRunTasks();
    ASSERT_EQ(task.fElapsed.size(), 2u);
    EXPECT_EQ(task.fElapsed[1], 1000);  // elapsed since the previous run
}

TEST_F(SchedulerTest, TaskThatIsNotStartedNeverRuns) {
    CLogTask task(0);
    EXPECT_FALSE(CScheduler::Shared().Contains(&task));
    CScheduler::Shared().DoRunTasks();
    EXPECT_TRUE(task.fElapsed.empty());
}

TEST_F(SchedulerTest, MainLoopPassesRunTasksInRegistrationOrder) {
    std::vector<std::string> log;
    CLogTask slow(0.25, &log, "slow");
    CLogTask fast(0, &log, "fast");
    slow.Start();
    fast.Start();
    // One second of passes, one tick apart.
    for (int pass = 0; pass <= 60; ++pass) {
        CRepeaterLoop::Main().RunPass();
        gClock.AdvanceTicks(1);
    }
    EXPECT_EQ(slow.fElapsed.size(), 5u);  // at 0, 0.25, 0.5, 0.75 and 1 s
    // slow was started first, so the first pass logs it before fast.
    EXPECT_EQ(log.at(0), "slow");
    EXPECT_EQ(log.at(1), "fast");
    EXPECT_GE(fast.fElapsed.size(), 5u);
}

TEST_F(SchedulerTest, PassFromInsideATaskReturnsAtOnce) {
    CLogTask task(0);
    int64_t nestedSleep = 0;
    // The nested DoRunTasks must not run the task again; its return value is kept and checked
    // below.
    task.fAction = [&] { nestedSleep = CScheduler::Shared().DoRunTasks(); };
    task.Start();
    CScheduler::Shared().DoRunTasks();
    EXPECT_EQ(task.fElapsed.size(), 1u);  // not run again by the nested call
    EXPECT_EQ(nestedSleep, 10000);
}

TEST_F(SchedulerTest, HeapTaskIsFreedByItsOwnersLastReference) {
    const size_t registered = heap_registry::Count();
    auto* task = new CLogTask(0);
    task->Start();
    // The count is 1 because registration adds no reference, so the owner's RefDel frees the task.
    EXPECT_EQ(task->GetRefCount(), 1);
    EXPECT_TRUE(CScheduler::Shared().Contains(task));
    task->RefDel();
    EXPECT_EQ(heap_registry::Count(), registered);
    // Freeing the task also removes it from the scheduler.
    EXPECT_EQ(CScheduler::Shared().GetTaskCount(), 0);
}

TEST_F(SchedulerTest, TasksMayGoAwayDuringAPass) {
    std::vector<std::string> log;
    auto* first = new CLogTask(0, &log, "first");
    auto* second = new CLogTask(0, &log, "second");
    auto* third = new CLogTask(0, &log, "third");
    // The first drops its own owner's reference (the pass still holds one) and frees the second.
    first->fAction = [&] {
        first->RefDel();
        second->RefDel();
    };
    for (CLogTask* task : {first, second, third})
        task->Start();
    CScheduler::Shared().DoRunTasks();
    // second is freed before its turn and skipped. first finishes its call because the pass holds
    // a reference to it, and goes afterwards.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    // Only third is left registered.
    EXPECT_EQ(CScheduler::Shared().GetTaskCount(), 1);
    log.clear();
    CScheduler::Shared().DoRunTasks();
    EXPECT_EQ(log, (std::vector<std::string>{"third"}));
    third->RefDel();
}

TEST_F(SchedulerTest, DestructionOnAnotherThreadWaitsForTheRunInProgress) {
    std::vector<std::string> log;
    std::atomic<bool> started{false}, release{false}, destroying{false};
    auto* task = new CLogTask(0);
    task->fAction = [&] {
        started = true;
        while (!release)
            std::this_thread::yield();
        log.push_back("run ended");
    };
    task->Start();
    // RunTask is called directly on another thread, so a run is in progress when RefDel begins.
    std::thread runner([&] { task->RunTask(); });
    while (!started)
        std::this_thread::yield();
    std::thread destroyer([&] {
        destroying = true;
        task->RefDel();
        log.push_back("destroyed");
    });
    // Releases the run only once the destroyer has started. Destruction is expected to wait for
    // the run, so "run ended" comes before "destroyed".
    while (!destroying)
        std::this_thread::yield();
    release = true;
    runner.join();
    destroyer.join();
    EXPECT_EQ(log, (std::vector<std::string>{"run ended", "destroyed"}));
}

}  // namespace
