#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

class CRepeaterLoop;

// Drives the repeater loop from Qt's event loop: a pass at least every sleep time (2 ticks of
// 1/60 s at the start) and, when any thread calls the repeater loop's Wake, one pass as soon
// as the main thread gets to it. Wakes that come in before that pass are folded into it.
//
// Code that must turn the loop by hand (a modal dialog's DoDialog, tests) calls RunOnePass,
// which delivers the waiting events and then runs the repeaters once; the timer and wake
// passes step aside meanwhile, so one such pass calls each repeater once.
class CEventLoop : public QObject {
    Q_OBJECT

public:
    explicit CEventLoop(CRepeaterLoop& repeaters, QObject* parent = nullptr);
    ~CEventLoop() override;

    void Start();
    void Stop();
    bool IsRunning() const { return fTimer.isActive(); }

    // The longest wait between passes, in ticks (1 to 600).
    void SetSleepTime(int ticks);
    int GetSleepTime() const { return fSleepTicks; }

    // Delivers the events already waiting (or, with maxWaitTicks > 0, waits at most that long
    // for the first one), then runs one pass of the repeaters.
    static void RunOnePass(CRepeaterLoop& repeaters, int maxWaitTicks = 0);

private:
    struct WakeState;

    void RunTimedPass();
    void RunWokenPass();

    CRepeaterLoop& fRepeaters;
    QTimer fTimer;
    std::shared_ptr<WakeState> fWake;
    int fSleepTicks = 2;
};
