/*
 * Runs a codec companion as a child process behind two nonblocking pipes. Exchange writes a
 * request and reads the reply under one deadline, polling the pipe together with an eventfd that
 * Interrupt signals. Any failure closes the pipes, reaps the child in the background and marks it
 * gone, so later exchanges fail at once. Close does the same and also drains the eventfd, so an
 * old interrupt cannot stop the next companion's exchanges.
 */
#include "audio/g729/CG729Companion.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>
#include <thread>

#include "foundation/Bundle.h"
#include "foundation/ChildProcess.h"

namespace {

constexpr size_t kMaxHelperPath = 1024;

int64_t MonotonicMillis() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Resets to -1 so a later call on the same descriptor does nothing.
void CloseIfOpen(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void WaitForChild(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Runs on a detached thread: lets the companion end on its own within the grace period, then
// kills it, and collects it either way. Until it is collected its PID cannot be reused, so the
// signal can only reach our own child.
void CollectAfterGrace(pid_t pid, int graceMs) {
    // A pidfd turns readable once the process ends; a poll timeout (0) or error leaves it treated
    // as still running after the grace period.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        int ready;
        do {
            ready = poll(&ended, 1, graceMs);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0)
            kill(pid, SIGKILL);
        close(pidfd);
    } else {
        // Without pidfd the child is checked every 10 ms until it ends or the deadline passes. A
        // successful WNOHANG collect also ends the loop, and the final wait then returns at once.
        int64_t deadline = MonotonicMillis() + graceMs;
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            if (MonotonicMillis() >= deadline) {
                kill(pid, SIGKILL);
                break;
            }
            timespec pause{0, 10'000'000};
            nanosleep(&pause, nullptr);
        }
    }
    WaitForChild(pid);
}

void CollectInBackground(pid_t pid, int graceMs) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != 0)
        return;  // ended already (now collected), or not ours
    try {
        // The thread holds its own copies of pid and graceMs and does not depend on this object
        // staying alive.
        std::thread(CollectAfterGrace, pid, graceMs).detach();
    } catch (const std::system_error&) {
        // No thread to wait with: end it now, which takes no time to collect.
        kill(pid, SIGKILL);
        WaitForChild(pid);
    }
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// The eventfd is nonblocking so ClearInterrupt's read returns at once when nothing is pending. If
// eventfd fails, fWake is -1 and waits poll the pipe alone.
CG729Companion::CG729Companion(int timeoutMs, int exitGraceMs)
    : fTimeoutMs(timeoutMs),
      fExitGraceMs(exitGraceMs),
      fWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CG729Companion::~CG729Companion() {
    Close();
    CloseIfOpen(fWake);
}

int CG729Companion::StartHelper(const char* pathInBundle) {
    // Any running companion is closed first, so one object drives at most one child.
    Close();
    std::string path;
    // The path must resolve in the bundle, have at most 1024 characters and name a regular file.
    if (GetFSpFromApp(pathInBundle, &path) != 0 || path.size() > kMaxHelperPath || !IsFile(path))
        return -1;
    return StartProgram(path);
}

int CG729Companion::StartProgram(const std::string& path) {
    // The path doubles as argv[0].
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    helper_params_t params;
    params.path = path.c_str();
    params.argv = argv;
    params.flags = kHelperReadOutput | kHelperWriteInput;
    if (runhelper(&params) != 0)
        return -1;
    // Our ends only: the waits below need them not to block.
    fcntl(params.from_child, F_SETFL, fcntl(params.from_child, F_GETFL) | O_NONBLOCK);
    fcntl(params.to_child, F_SETFL, fcntl(params.to_child, F_GETFL) | O_NONBLOCK);
    fPid = params.pid;
    fFromChild = params.from_child;
    fToChild = params.to_child;
    return 0;
}

int CG729Companion::Encode(const int16_t samples[kFrameSamples],
                           uint8_t frame[CG729Bits::kPackedBytes]) {
    uint16_t serial[CG729Bits::kSerialWords];
    // Sends one block of samples and reads back 82 serial words (164 bytes).
    if (Exchange(samples, kBlockBytes, serial, sizeof serial) != 0)
        return -1;
    CG729Bits::PackSerialFrame(serial, frame);
    return 0;
}

int CG729Companion::Decode(const uint8_t frame[CG729Bits::kPackedBytes],
                           int16_t samples[kFrameSamples]) {
    uint16_t serial[CG729Bits::kSerialWords];
    CG729Bits::MakeSerialFrame(frame, serial);
    return Exchange(serial, sizeof serial, samples, kBlockBytes);
}

void CG729Companion::Interrupt() {
    // Adds 1 to the eventfd counter, which then stays readable and fails every wait until
    // ClearInterrupt reads it.
    if (fWake >= 0) {
        uint64_t one = 1;
        (void)!write(fWake, &one, sizeof one);
    }
}

void CG729Companion::ClearInterrupt() {
    // One read returns the whole counter and resets it to 0.
    uint64_t count;
    if (fWake >= 0)
        (void)!read(fWake, &count, sizeof count);
}

void CG729Companion::Close() {
    // The pipes close before the child is collected, so it sees its input end and can exit within
    // the grace period.
    CloseIfOpen(fToChild);
    CloseIfOpen(fFromChild);
    if (fPid > 0)
        CollectInBackground(fPid, fExitGraceMs);
    fPid = -1;
    // A pending interrupt is dropped here so it cannot stop the next companion's first exchange.
    ClearInterrupt();
}

int CG729Companion::Exchange(const void* out, size_t outBytes, void* in, size_t inBytes) {
    if (fPid <= 0)
        return -1;
    // One deadline covers both writing and reading, so a whole exchange is bounded by about
    // fTimeoutMs.
    const int64_t deadline = MonotonicMillis() + fTimeoutMs;
    if (WriteAll(out, outBytes, deadline) && ReadAll(in, inBytes, deadline))
        return 0;
    // Whatever the companion still says would belong to this frame, not the next one.
    CloseIfOpen(fToChild);
    CloseIfOpen(fFromChild);
    // With fPid at -1, every later exchange fails at once until StartHelper runs again.
    CollectInBackground(fPid, fExitGraceMs);
    fPid = -1;
    return -1;
}

bool CG729Companion::WriteAll(const void* data, size_t bytes, int64_t deadlineMs) {
    const auto* at = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        // A nonblocking write may take only part of the buffer; the rest goes in the next round.
        ssize_t put = write(fToChild, at, bytes);
        if (put > 0) {
            at += put;
            bytes -= static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN)
            return false;  // EPIPE: the companion has gone
        // EAGAIN or a zero-byte write waits for room in the pipe until the deadline.
        if (!WaitReady(fToChild, POLLOUT, deadlineMs))
            return false;
    }
    return true;
}

bool CG729Companion::ReadAll(void* data, size_t bytes, int64_t deadlineMs) {
    auto* at = static_cast<uint8_t*>(data);
    while (bytes > 0) {
        // Waits before every read, since a nonblocking read without data would only return EAGAIN.
        if (!WaitReady(fFromChild, POLLIN, deadlineMs))
            return false;
        ssize_t got = read(fFromChild, at, bytes);
        if (got > 0) {
            at += got;
            bytes -= static_cast<size_t>(got);
            continue;
        }
        if (got == 0)
            return false;  // end of output: the companion has ended
        // EINTR and EAGAIN go back to waiting.
        if (errno != EINTR && errno != EAGAIN)
            return false;
    }
    return true;
}

bool CG729Companion::WaitReady(int fd, short events, int64_t deadlineMs) {
    for (;;) {
        // The time left is recomputed each round, so EINTR retries do not stretch the deadline.
        int64_t left = deadlineMs - MonotonicMillis();
        if (left <= 0)
            return false;
        pollfd fds[2] = {{fd, events, 0}, {fWake, POLLIN, 0}};
        int ready = poll(fds, fWake >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // A pending interrupt wins even when the pipe is ready too; the counter is not read here,
        // so later waits fail as well.
        if (fds[1].revents & POLLIN)
            return false;  // interrupted
        // Readiness, or the other end gone (POLLHUP/POLLERR): the call itself tells which.
        return true;
    }
}
