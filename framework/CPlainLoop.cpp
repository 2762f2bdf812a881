/*
 * Drives the repeater loop without a window system. The constructor installs a wake handler that
 * sets a flag and signals a condition variable. WaitAndRunPass sleeps on that variable until the
 * flag is set, a quit is asked for or the sleep time passes, and then runs one pass; Run repeats
 * this until Quit. The flags live in a shared WakeState that the handler holds its own reference
 * to.
 */
#include "framework/CPlainLoop.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "foundation/CRepeater.h"

// Shared with the wake handler, which another thread may still be running while the loop
// goes away.
struct CPlainLoop::WakeState {
    std::mutex lock;
    std::condition_variable changed;
    bool woken = false;
    bool quit = false;
};

CPlainLoop::CPlainLoop(CRepeaterLoop& repeaters)
    : fRepeaters(repeaters), fWake(std::make_shared<WakeState>()) {
    // The lambda captures the shared_ptr by value, so a handler call already running on another
    // thread keeps the state alive after this loop is destroyed.
    fRepeaters.SetWakeHandler([state = fWake] {
        std::lock_guard lock(state->lock);
        state->woken = true;
        state->changed.notify_all();
    });
}

CPlainLoop::~CPlainLoop() {
    // Installing an empty handler detaches the loop, so later wakes no longer reach its state.
    fRepeaters.SetWakeHandler({});
}

void CPlainLoop::SetSleepTime(int ticks) {
    fSleepTicks = ticks < 1 ? 1 : ticks;
}

void CPlainLoop::RunPass() {
    fRepeaters.RunPass();
}

bool CPlainLoop::WaitAndRunPass() {
    bool woken;
    {
        std::unique_lock lock(fWake->lock);
        // Rounded down, so a pass never comes later than the sleep time.
        const auto sleep = std::chrono::microseconds(fSleepTicks * 1'000'000LL / 60);
        // With 2 ticks the wait is 2,000,000 / 60 = 33,333 µs. The predicate is checked before
        // sleeping, so a wake that came since the last pass returns at once.
        fWake->changed.wait_for(lock, sleep, [this] { return fWake->woken || fWake->quit; });
        woken = fWake->woken;
        // The flag is cleared under the lock before the pass, so a wake that arrives during the
        // pass below counts for the next wait.
        fWake->woken = false;
    }
    RunPass();
    return woken;
}

void CPlainLoop::Run() {
    for (;;) {
        {
            std::lock_guard lock(fWake->lock);
            // The wait does not clear quit, so a Quit that ends a wait is seen here on the next
            // turn.
            if (fWake->quit) {
                // Cleared so that a later Run starts fresh.
                fWake->quit = false;
                return;
            }
        }
        WaitAndRunPass();
    }
}

void CPlainLoop::Quit() {
    std::lock_guard lock(fWake->lock);
    fWake->quit = true;
    fWake->changed.notify_all();
}
