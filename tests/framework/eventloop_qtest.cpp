#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "foundation/CClock.h"
#include "foundation/CPeriodical.h"
#include "foundation/CRepeater.h"
#include "framework/CEventLoop.h"

namespace {

class CountingRepeater : public CRepeater {
public:
    void SpendTime() override {
        ++fPasses;
        if (fAction)
            fAction();
    }
    int fPasses = 0;
    std::function<void()> fAction;
};

class TickRecorder : public CPeriodical {
public:
    void DoSpendTime() override { fCalls.push_back(TickCount()); }
    std::vector<uint32_t> fCalls;
};

// The longest sleep time (10 s): only a wake or a hand-driven pass can explain a pass.
constexpr int kLongSleepTicks = 600;

}  // namespace

class EventLoopTest : public QObject {
    Q_OBJECT

private slots:
    void init() { SetClock(&fClock); }
    void cleanup() { SetClock(nullptr); }

    void periodicalsKeepTheirIntervalsUnderTheFakeClock() {
        struct Case {
            const char* name;
            double interval;
            int stepTicks;
            int passes;
            std::vector<uint32_t> expectedOffsets;  // ticks after the first pass
        };
        const std::vector<Case> cases = {
            {"half a second, a pass every tick", 0.5, 1, 91, {0, 30, 60, 90}},
            {"half a second, a pass every 7 ticks", 0.5, 7, 13, {0, 35, 70}},
            {"every pass", 0, 3, 4, {0, 3, 6, 9}},
            {"two seconds, a pass every second", 2.0, 60, 5, {0, 120, 240}},
            {"below a tick counts as every pass", 0.01, 2, 3, {0, 2, 4}},
        };
        CEventLoop loop(CRepeaterLoop::Main());
        for (const Case& c : cases) {
            TickRecorder periodical;
            periodical.DoStartRepeating(c.interval);
            const uint32_t start = TickCount();
            for (int pass = 0; pass < c.passes; ++pass) {
                CEventLoop::RunOnePass(CRepeaterLoop::Main());
                fClock.AdvanceTicks(c.stepTicks);
            }
            std::vector<uint32_t> offsets;
            for (uint32_t tick : periodical.fCalls)
                offsets.push_back(tick - start);
            QVERIFY2(offsets == c.expectedOffsets, c.name);

            periodical.DoStopRepeating();
            CEventLoop::RunOnePass(CRepeaterLoop::Main());
            QCOMPARE(periodical.fCalls.size(), c.expectedOffsets.size());
        }
    }

    void repeatersRunInRegistrationOrderOncePerPass() {
        std::vector<int> order;
        CountingRepeater first, second, third;
        first.fAction = [&] { order.push_back(1); };
        second.fAction = [&] { order.push_back(2); };
        third.fAction = [&] { order.push_back(3); };
        second.StartRepeating();
        first.StartRepeating();
        third.StartRepeating();
        first.StartRepeating();  // twice: still called once, still in its first place

        CEventLoop loop(CRepeaterLoop::Main());
        loop.SetSleepTime(1);
        loop.Start();
        // A wake already waiting and a due timer are both folded into the hand-driven pass.
        CRepeaterLoop::Main().Wake();
        CEventLoop::RunOnePass(CRepeaterLoop::Main());
        QCOMPARE(order, (std::vector<int>{2, 1, 3}));

        // With nothing waiting, the hand-driven pass waits for an event; the loop's own timer
        // (1 tick) fires first, and still the repeaters run once.
        order.clear();
        CEventLoop::RunOnePass(CRepeaterLoop::Main(), 6);
        QCOMPARE(order, (std::vector<int>{2, 1, 3}));
    }

    void theTimerRunsPassesOnItsOwn() {
        CountingRepeater repeater;
        repeater.StartRepeating();
        CEventLoop loop(CRepeaterLoop::Main());
        QCOMPARE(loop.GetSleepTime(), 2);
        loop.Start();
        QVERIFY(loop.IsRunning());
        // The loop's own timer, not a periodical, is what this waits for.
        QTRY_VERIFY_WITH_TIMEOUT(repeater.fPasses >= 3, 5000);
    }

    void aWakeFromAWorkerThreadRunsAPassWithoutTheTimer() {
        CountingRepeater repeater;
        repeater.StartRepeating();
        CEventLoop loop(CRepeaterLoop::Main());
        loop.SetSleepTime(kLongSleepTicks);
        loop.Start();

        std::thread worker([] { CRepeaterLoop::Main().Wake(); });
        worker.join();
        // The wake posted its call before join returned: one round of events delivers it.
        QCoreApplication::processEvents();
        QCOMPARE(repeater.fPasses, 1);
    }

    void wakesBeforeThePassAreFoldedIntoOne() {
        CountingRepeater repeater;
        repeater.StartRepeating();
        auto* loop = new CEventLoop(CRepeaterLoop::Main());
        loop->SetSleepTime(kLongSleepTicks);
        loop->Start();

        std::thread worker([] {
            for (int i = 0; i < 100; ++i)
                CRepeaterLoop::Main().Wake();
        });
        worker.join();
        QCoreApplication::processEvents();
        QCOMPARE(repeater.fPasses, 1);

        // A wake during a pass asks for another one.
        bool wakeAgain = true;
        repeater.fAction = [&] {
            if (wakeAgain)
                CRepeaterLoop::Main().Wake();
            wakeAgain = false;
        };
        CRepeaterLoop::Main().Wake();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(repeater.fPasses, 3);

        // A wake left pending when the loop goes away is dropped, not delivered to it.
        CRepeaterLoop::Main().Wake();
        delete loop;
        CRepeaterLoop::Main().Wake();  // no handler any more
        QCoreApplication::processEvents();
        QCOMPARE(repeater.fPasses, 3);
    }

private:
    CFakeClock fClock;
};

QTEST_MAIN(EventLoopTest)
#include "eventloop_qtest.moc"
