#pragma once

#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the main thread, so a logout or a Ctrl+C
// ends the program through its ordinary quit (settings written) instead of killing it.
// The previous handlers come back when the object goes. One at a time.
class CTerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit CTerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~CTerminationSignals() override;

    bool IsInstalled() const { return fNotifier != nullptr; }

private:
    void Drain();

    std::function<void()> fOnSignal;
    int fReadEnd = -1;
    int fWriteEnd = -1;
    QSocketNotifier* fNotifier = nullptr;
    struct sigaction fPrevious[3] = {};
};
