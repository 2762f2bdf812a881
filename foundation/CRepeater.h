#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

// Something called once on every pass of the main loop, in registration order. A repeater
// takes itself off the loop when destroyed.
class CRepeater {
public:
    virtual ~CRepeater();
    virtual void SpendTime() = 0;

    void StartRepeating();
    void StopRepeating();
    bool IsRepeating() const;
};

// The main loop's list of repeaters. The framework's event loop (or zorvi-cli's plain loop,
// or a test by hand) calls RunPass at least every 2 ticks and whenever a worker thread wakes
// it. Repeaters run on the main thread only; Wake may be called from any thread.
class CRepeaterLoop {
public:
    static CRepeaterLoop& Main();

    void Add(CRepeater* repeater);  // a repeater added twice is called once
    // Safe during a pass: a repeater removed before its turn is not called.
    void Remove(CRepeater* repeater);
    bool Contains(const CRepeater* repeater) const;
    size_t GetCount() const;
    // Calls the repeaters registered when the pass began, in registration order. A pass run
    // from inside a repeater (a modal dialog's pass) skips the repeaters already running.
    void RunPass();

    // Asks the loop to run a pass soon; safe from any thread.
    void Wake();
    void SetWakeHandler(std::function<void()> handler);  // installed by the event loop

private:
    void Compact();

    // Guards the list itself; never held while a repeater runs.
    mutable std::mutex fListLock;
    std::vector<CRepeater*> fRepeaters;  // null marks a slot emptied during a pass
    int fPassDepth = 0;
    std::vector<const CRepeater*> fRunning;  // repeaters whose SpendTime is on the stack
    std::mutex fWakeLock;
    std::function<void()> fWakeHandler;
};
