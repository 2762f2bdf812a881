#pragma once

#include <functional>
#include <vector>

// Something called once on every pass of the main loop, in registration order.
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
// it. Only the main thread touches it, except Wake, which any thread may call.
class CRepeaterLoop {
public:
    static CRepeaterLoop& Main();

    void Add(CRepeater* repeater);  // a repeater added twice is called once
    void Remove(CRepeater* repeater);
    bool Contains(const CRepeater* repeater) const;
    void RunPass();

    // Asks the loop to run a pass soon; safe from any thread.
    void Wake();
    void SetWakeHandler(std::function<void()> handler);  // installed by the event loop

private:
    std::vector<CRepeater*> fRepeaters;
    std::function<void()> fWakeHandler;
};
