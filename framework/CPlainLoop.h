#pragma once

#include <memory>

class CRepeaterLoop;

// The main loop without a window system, for the headless client and for tests: a pass at
// least every sleep time, and at once when any thread wakes the repeater loop. Installs
// itself as the repeater loop's wake handler while it exists.
class CPlainLoop {
public:
    explicit CPlainLoop(CRepeaterLoop& repeaters);
    ~CPlainLoop();
    CPlainLoop(const CPlainLoop&) = delete;
    CPlainLoop& operator=(const CPlainLoop&) = delete;

    void SetSleepTime(int ticks);  // at least 1; 2 at the start
    int GetSleepTime() const { return fSleepTicks; }

    // One pass now: every repeater once.
    void RunPass();
    // Waits until woken (or a wake came since the last pass) or the sleep time passed, then
    // runs one pass. True when it was woken.
    bool WaitAndRunPass();
    // Runs passes until Quit.
    void Run();
    void Quit();  // any thread

private:
    struct WakeState;

    CRepeaterLoop& fRepeaters;
    std::shared_ptr<WakeState> fWake;
    int fSleepTicks = 2;
};
