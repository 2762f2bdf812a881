#pragma once

// Test support: runs a filter program as a child with pipes on its standard input, output and
// error, the way the client runs the companion programs. Every wait is bounded, so a program
// that hangs fails the test instead of stalling it. The child is killed by its own PID and
// reaped when the object goes.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct ProgramResult {
    std::vector<uint8_t> out;
    std::string err;
    int status = -1;  // raw wait status
    bool ExitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

class CFilterProcess {
public:
    CFilterProcess() = default;
    ~CFilterProcess() {
        CloseInput();
        CloseFd(fOut);
        CloseFd(fErr);
        if (fPid > 0) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
    }
    CFilterProcess(const CFilterProcess&) = delete;
    CFilterProcess& operator=(const CFilterProcess&) = delete;

    bool Start(const std::string& path) {
        // A child that dies must make our writes fail, not end the test program.
        signal(SIGPIPE, SIG_IGN);
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        int rc = posix_spawn(&fPid, path.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        fIn = in[1];
        fOut = out[0];
        fErr = err[0];
        if (rc != 0)
            fPid = -1;
        return rc == 0;
    }

    int InputFd() const { return fIn; }
    int OutputFd() const { return fOut; }
    pid_t Pid() const { return fPid; }
    void CloseInput() { CloseFd(fIn); }
    void CloseOutput() { CloseFd(fOut); }

    bool WriteAll(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (size > 0) {
            ssize_t put = write(fIn, bytes, size);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            bytes += put;
            size -= static_cast<size_t>(put);
        }
        return true;
    }

    // Waits until the child has taken everything written so far out of the pipe.
    bool WaitDrained(int timeoutMs = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int pending = 0;
            if (ioctl(fIn, FIONREAD, &pending) != 0)
                return false;
            if (pending == 0)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
    }

    // Reads exactly `size` bytes of the child's output, or fails at end of output or time-out.
    bool ReadExact(void* data, size_t size, int timeoutMs = 10000) {
        auto* bytes = static_cast<uint8_t*>(data);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (size > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fOut, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            ssize_t got = read(fOut, bytes, size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            bytes += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }

    // Collects standard output and error until both end, then reaps the child.
    ProgramResult Finish(int timeoutMs = 60000) {
        ProgramResult result;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (fOut >= 0 || fErr >= 0) {
            pollfd p[2] = {{fOut, POLLIN, 0}, {fErr, POLLIN, 0}};
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || poll(p, 2, static_cast<int>(left.count())) <= 0)
                break;
            if (p[0].revents)
                Drain(fOut, [&](const uint8_t* b, ssize_t n) {
                    result.out.insert(result.out.end(), b, b + n);
                });
            if (p[1].revents)
                Drain(fErr, [&](const uint8_t* b, ssize_t n) { result.err.append(b, b + n); });
        }
        if (fPid > 0) {
            if (fOut >= 0 || fErr >= 0)
                kill(fPid, SIGKILL);  // timed out: fail rather than hang
            waitpid(fPid, &result.status, 0);
            fPid = -1;
        }
        return result;
    }

private:
    template <class Sink>
    void Drain(int& fd, Sink sink) {
        uint8_t buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            return;
        if (got <= 0) {
            CloseFd(fd);
            return;
        }
        sink(buffer, got);
    }

    static void CloseFd(int& fd) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }

    pid_t fPid = -1;
    int fIn = -1;
    int fOut = -1;
    int fErr = -1;
};

// Runs a filter over `input`. With `chunk` > 0 the input goes in pieces of that size, each
// taken by the child before the next is written, so the child sees many short reads.
inline ProgramResult run_filter(const std::string& path, const std::vector<uint8_t>& input,
                                size_t chunk = 0) {
    CFilterProcess child;
    if (!child.Start(path))
        return {};
    std::thread writer([&] {
        size_t step = chunk ? chunk : input.size();
        for (size_t at = 0; at < input.size(); at += step) {
            size_t n = std::min(step, input.size() - at);
            if (!child.WriteAll(input.data() + at, n))
                break;
            if (chunk && !child.WaitDrained())
                break;
        }
        child.CloseInput();
    });
    ProgramResult result = child.Finish();
    writer.join();
    return result;
}
