#include "framework/CEventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <mutex>

#include "foundation/CRepeater.h"

namespace {

// Depth of RunOnePass calls in progress on the main thread; the timer and wake passes step
// aside while it is above zero, since the hand-driven pass runs the repeaters itself.
int gHandPassDepth = 0;

int TicksToMillis(int ticks) {
    return ticks * 1000 / 60;  // rounded down: never later than asked
}

}  // namespace

// Shared with the wake handler, which a worker thread may be running while the loop goes
// away: the owner is cleared under the lock, and Qt drops calls posted to a deleted object.
struct CEventLoop::WakeState {
    std::mutex lock;
    CEventLoop* owner = nullptr;
    std::atomic<bool> pending{false};
};

CEventLoop::CEventLoop(CRepeaterLoop& repeaters, QObject* parent)
    : QObject(parent), fRepeaters(repeaters), fWake(std::make_shared<WakeState>()) {
    fWake->owner = this;
    fTimer.setTimerType(Qt::PreciseTimer);
    fTimer.setInterval(TicksToMillis(fSleepTicks));
    connect(&fTimer, &QTimer::timeout, this, &CEventLoop::RunTimedPass);

    fRepeaters.SetWakeHandler([state = fWake] {
        if (state->pending.exchange(true))
            return;  // a pass is already on its way
        std::lock_guard lock(state->lock);
        if (state->owner)
            QMetaObject::invokeMethod(state->owner, &CEventLoop::RunWokenPass,
                                      Qt::QueuedConnection);
    });
}

CEventLoop::~CEventLoop() {
    fRepeaters.SetWakeHandler({});
    std::lock_guard lock(fWake->lock);
    fWake->owner = nullptr;
}

void CEventLoop::Start() {
    fTimer.start();
}

void CEventLoop::Stop() {
    fTimer.stop();
}

void CEventLoop::SetSleepTime(int ticks) {
    fSleepTicks = ticks < 1 ? 1 : ticks > 600 ? 600 : ticks;
    fTimer.setInterval(TicksToMillis(fSleepTicks));
}

void CEventLoop::RunOnePass(CRepeaterLoop& repeaters, int maxWaitTicks) {
    ++gHandPassDepth;
    if (maxWaitTicks > 0) {
        // The single-shot timer bounds the wait when no event comes.
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(TicksToMillis(maxWaitTicks));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    repeaters.RunPass();
    --gHandPassDepth;
}

void CEventLoop::RunTimedPass() {
    if (gHandPassDepth > 0)
        return;
    fRepeaters.RunPass();
}

void CEventLoop::RunWokenPass() {
    // Cleared first: a wake that comes during this pass asks for another one.
    fWake->pending = false;
    if (gHandPassDepth > 0)
        return;
    fRepeaters.RunPass();
}
