/*
 * Turns termination signals into a main-thread call through a pipe. The handler writes one byte to
 * the write end; a QSocketNotifier on the read end runs Drain from the Qt event loop; Drain
 * empties the pipe and calls the callback. The write end is published in an atomic global so the
 * handler can reach it. When another instance already holds it, or the pipe cannot be made,
 * nothing is installed and IsInstalled stays false.
 */
#include "framework/CTerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// The handler may only write to a pipe; the main thread reads it.
std::atomic<int> gSignalPipe{-1};

void OnSignal(int) {
    // write can change errno under the interrupted code, so the handler restores it.
    const int saved = errno;
    const int fd = gSignalPipe.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t written = write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

CTerminationSignals::CTerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), fOnSignal(std::move(onSignal)) {
    int fds[2];
    // With O_NONBLOCK, a full pipe makes the handler's write fail instead of blocking, and Drain's
    // read loop ends when the pipe is empty.
    if (gSignalPipe.load() >= 0 || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    fReadEnd = fds[0];
    fWriteEnd = fds[1];
    gSignalPipe = fWriteEnd;
    fNotifier = new QSocketNotifier(fReadEnd, QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, &CTerminationSignals::Drain);

    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by these signals restart instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    // The previous handler of each signal is saved at the same index and restored by the
    // destructor.
    for (int index = 0; index < 3; ++index)
        sigaction(kSignals[index], &action, &fPrevious[index]);
}

CTerminationSignals::~CTerminationSignals() {
    if (!fNotifier)
        return;
    for (int index = 0; index < 3; ++index)
        sigaction(kSignals[index], &fPrevious[index], nullptr);
    // Handlers are restored and the descriptor unpublished before the ends are closed, so the
    // handler finds -1 and not a closed descriptor.
    gSignalPipe = -1;
    close(fReadEnd);
    close(fWriteEnd);
}

void CTerminationSignals::Drain() {
    char bytes[64];
    // Several signals before Drain runs leave several bytes; all of them are read and lead to a
    // single callback.
    while (read(fReadEnd, bytes, sizeof bytes) > 0) {
    }
    if (fOnSignal)
        fOnSignal();
}
