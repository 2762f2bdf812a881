/*
 * Runs a shared main repeater loop and periodicals under a fake clock. Repeaters register in the
 * loop, and each RunPass calls them in registration order. Periodicals built on the loop call
 * DoSpendTime no more often than their interval, measured in clock ticks at 60 per second. The
 * fixture installs the fake clock for each test and removes it afterwards, so every tick read
 * comes from what the test advances. Tests cover duplicate registration, destruction and
 * registration during a pass, nested passes, wake handlers called from another thread, and an
 * owner deleting itself from its own call.
 */
#include "foundation/CPeriodical.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CClock.h"
#include "foundation/CRepeater.h"

namespace {

class FakeClockTest : public testing::Test {
protected:
    // While fClock is installed, every time reading in the loop comes from it; TearDown installs
    // nullptr again.
    void SetUp() override { SetClock(&fClock); }
    void TearDown() override { SetClock(nullptr); }
    CFakeClock fClock;
};

// Logs its name on each call and then runs an optional action, so a test can change the loop from
// inside a pass.
class CRecordingRepeater : public CRepeater {
public:
    CRecordingRepeater(std::vector<std::string>& log, std::string name)
        : fLog(log), fName(std::move(name)) {}
    void SpendTime() override {
        fLog.push_back(fName);
        if (fAction)
            fAction();
    }
    std::function<void()> fAction;

private:
    // Holds a reference to the test's log, so the log must outlive the repeater.
    std::vector<std::string>& fLog;
    std::string fName;
};

using RepeaterLoopTest = FakeClockTest;

TEST_F(RepeaterLoopTest, CallsRepeatersInRegistrationOrderAndEachOnce) {
    std::vector<std::string> log;
    CRecordingRepeater a(log, "a"), b(log, "b"), c(log, "c");
    b.StartRepeating();
    a.StartRepeating();
    c.StartRepeating();
    a.StartRepeating();  // already registered: still called once, in its first place
    CRepeaterLoop::Main().RunPass();
    // b was registered first, so the order follows the StartRepeating calls, not construction or
    // names.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(a.IsRepeating());
    a.StopRepeating();
    EXPECT_FALSE(a.IsRepeating());
}

TEST_F(RepeaterLoopTest, RemovalDuringAPassIsSafe) {
    std::vector<std::string> log;
    auto first = std::make_unique<CRecordingRepeater>(log, "first");
    auto second = std::make_unique<CRecordingRepeater>(log, "second");
    auto third = std::make_unique<CRecordingRepeater>(log, "third");
    auto added = std::make_unique<CRecordingRepeater>(log, "added");
    // The first repeater destroys itself and the third one, and registers a new one.
    first->fAction = [&] {
        third.reset();
        added->StartRepeating();
        first.reset();
    };
    first->StartRepeating();
    second->StartRepeating();
    third->StartRepeating();
    CRepeaterLoop::Main().RunPass();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    log.clear();
    CRepeaterLoop::Main().RunPass();
    // The second pass shows that first and third have left the loop and added has joined at the
    // end.
    EXPECT_EQ(log, (std::vector<std::string>{"second", "added"}));
}

TEST_F(RepeaterLoopTest, NestedPassSkipsTheRepeatersAlreadyRunning) {
    std::vector<std::string> log;
    CRecordingRepeater outer(log, "outer"), other(log, "other");
    int nested = 0;
    // Like a modal dialog opened from a repeater: its pass must not call the opener again.
    outer.fAction = [&] {
        // Only the first call nests. The outer pass runs outer, the nested pass runs only other,
        // and then the outer pass goes on to other, giving outer, other, other.
        if (nested++ == 0)
            CRepeaterLoop::Main().RunPass();
    };
    outer.StartRepeating();
    other.StartRepeating();
    CRepeaterLoop::Main().RunPass();
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "other", "other"}));
    EXPECT_EQ(nested, 1);
}

TEST_F(RepeaterLoopTest, WakeFromAnotherThreadCallsTheInstalledHandler) {
    std::atomic<int> wakes{0};
    // wakes is atomic because Wake is called from the worker thread.
    CRepeaterLoop::Main().SetWakeHandler([&] { ++wakes; });
    std::thread worker([] { CRepeaterLoop::Main().Wake(); });
    worker.join();
    EXPECT_EQ(wakes, 1);
    // Cleared so that later tests on the shared main loop never call a handler that captures this
    // test's local.
    CRepeaterLoop::Main().SetWakeHandler(nullptr);
    CRepeaterLoop::Main().Wake();  // no handler: nothing happens
    EXPECT_EQ(wakes, 1);
}

class CCountingPeriodical : public CPeriodical {
public:
    // Records the fake clock tick of each call, so the gaps between calls can be checked.
    void DoSpendTime() override { fCallTicks.push_back(TickCount()); }
    std::vector<uint32_t> fCallTicks;
};

using PeriodicalTest = FakeClockTest;

// Worked case: 0.5 s is 30 ticks. With one tick per pass over 121 passes, calls fall at ticks 0,
// 30, 60, 90 and 120, which is 5 calls. With one-tick intervals and a stopped clock, no tick ever
// passes after the first call, so there is only 1.
TEST_F(PeriodicalTest, IntervalLimitsHowOftenTheOwnerIsCalled) {
    struct Case {
        const char* name;
        double interval;
        int ticksPerPass;
        int passes;
        int expectedCalls;
        uint32_t minimumGap;  // ticks between calls
    } cases[] = {
        {"0.5 s: at most once every 30 ticks", 0.5, 1, 121, 5, 30},
        {"0.5 s with 7-tick passes: ticks 0, 35, ... 175", 0.5, 7, 30, 6, 30},
        {"0: every pass", 0, 0, 10, 10, 0},
        {"0.001 (under a tick): every pass", 0.001, 0, 10, 10, 0},
        {"one tick, clock standing still: only the first pass", 1.0 / 60, 0, 10, 1, 1},
        {"one tick: every pass when a tick passes each time", 1.0 / 60, 1, 10, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCountingPeriodical periodical;
        periodical.DoStartRepeating(c.interval);
        for (int pass = 0; pass < c.passes; ++pass) {
            CRepeaterLoop::Main().RunPass();
            // Advancing after each pass means the first pass of a case calls at once. The cases
            // share fClock, so only gaps are checked, never absolute ticks.
            fClock.AdvanceTicks(c.ticksPerPass);
        }
        EXPECT_EQ(int(periodical.fCallTicks.size()), c.expectedCalls);
        // A minimumGap of 0 makes this check always pass for the every-pass cases.
        for (size_t i = 1; i < periodical.fCallTicks.size(); ++i)
            EXPECT_GE(periodical.fCallTicks[i] - periodical.fCallTicks[i - 1], c.minimumGap);
    }
}

TEST_F(PeriodicalTest, StoppedAtConstructionAndAfterStopOrDestruction) {
    CCountingPeriodical periodical;
    EXPECT_FALSE(periodical.IsRepeating());
    CRepeaterLoop::Main().RunPass();
    EXPECT_TRUE(periodical.fCallTicks.empty());

    periodical.DoStartRepeating(0);
    EXPECT_TRUE(periodical.IsRepeating());
    CRepeaterLoop::Main().RunPass();
    EXPECT_EQ(periodical.fCallTicks.size(), 1u);

    periodical.DoStopRepeating();
    EXPECT_FALSE(periodical.IsRepeating());
    CRepeaterLoop::Main().RunPass();
    EXPECT_EQ(periodical.fCallTicks.size(), 1u);

    // The shared main loop may still hold repeaters from elsewhere, so the check is relative to
    // this count.
    const size_t registered = CRepeaterLoop::Main().GetCount();
    {
        CCountingPeriodical shortLived;
        shortLived.DoStartRepeating(0);
        EXPECT_EQ(CRepeaterLoop::Main().GetCount(), registered + 1);
    }
    // Destruction alone removes the registration, without a DoStopRepeating call.
    EXPECT_EQ(CRepeaterLoop::Main().GetCount(), registered);
}

TEST_F(PeriodicalTest, OwnerMayDeleteItselfFromItsOwnCall) {
    class CSelfDeleting : public CPeriodical {
    public:
        explicit CSelfDeleting(int& calls) : fCalls(calls) {}
        void DoSpendTime() override {
            ++fCalls;
            // The object frees itself inside its own call, and the loop must still finish the pass
            // and never call it again.
            delete this;
        }
        int& fCalls;
    };
    int calls = 0;
    (new CSelfDeleting(calls))->DoStartRepeating(0);
    CRepeaterLoop::Main().RunPass();
    CRepeaterLoop::Main().RunPass();
    // calls stays at 1: the second pass finds no registration left for the deleted object.
    EXPECT_EQ(calls, 1);
}

}  // namespace
