/*
 * Starts a program as a child process, with optional pipes on its standard input and output, and
 * collects it when it ends. runhelper makes close-on-exec pipes moved above standard error and
 * forks. The child wires its pipe ends onto descriptors 0 and 1 before execv, and the parent keeps
 * the other ends in the helper_params_t record. wait_helper blocks for the child; reap_helper
 * hands a still-running child to a detached thread; close_helper closes the record's pipes and
 * then reaps.
 */
#include "foundation/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace {

void CloseIfOpen(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Moves a descriptor above standard error, so the child's dup2 onto 0 and 1 cannot clobber
// another pipe end when the program runs with a standard descriptor closed.
int AboveStandard(int fd) {
    if (fd > STDERR_FILENO)
        return fd;
    // Takes the lowest free descriptor from 3 up; the old one is closed even when this fails, so
    // -1 comes back with nothing left open.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

int MakePipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0)
        return errno ? errno : -1;
    ends[0] = AboveStandard(ends[0]);
    ends[1] = AboveStandard(ends[1]);
    if (ends[0] < 0 || ends[1] < 0) {
        int error = errno ? errno : -1;
        CloseIfOpen(ends[0]);
        CloseIfOpen(ends[1]);
        return error;
    }
    return 0;
}

// Runs in the forked child: only async-signal-safe calls until execv.
[[noreturn]] void StartChild(const helper_params_t& params, const int output[2],
                             const int input[2]) {
    // An ignored SIGPIPE and the blocked-signal mask both survive fork and exec, so the child
    // restores the default handling the client changed.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    sigaction(SIGPIPE, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // The copy made by dup2 has no close-on-exec flag, so descriptors 0 and 1 survive execv while
    // the original pipe ends close.
    if (output[1] >= 0 && dup2(output[1], STDOUT_FILENO) < 0)
        _exit(127);
    if (input[0] >= 0 && dup2(input[0], STDIN_FILENO) < 0)
        _exit(127);
        // Nothing else of the client leaks into the child, close-on-exec or not.
#ifdef SYS_close_range
    syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, 0);
#endif
    execv(params.path, params.argv);
    _exit(127);
}

}  // namespace

void ignore_sigpipe() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    });
}

int runhelper(helper_params_t* params) {
    if (!params || !params->path || !params->argv)
        return -1;
    // The outputs are reset first, so every failing return leaves the record without a child or a
    // pipe.
    params->pid = -1;
    params->from_child = -1;
    params->to_child = -1;
    ignore_sigpipe();

    int output[2] = {-1, -1};
    int input[2] = {-1, -1};
    if (params->flags & kHelperReadOutput) {
        if (int error = MakePipe(output))
            return error;
    }
    if (params->flags & kHelperWriteInput) {
        if (int error = MakePipe(input)) {
            CloseIfOpen(output[0]);
            CloseIfOpen(output[1]);
            return error;
        }
    }

    pid_t pid = fork();
    if (pid < 0) {
        CloseIfOpen(output[0]);
        CloseIfOpen(output[1]);
        CloseIfOpen(input[0]);
        CloseIfOpen(input[1]);
        return -1;
    }
    if (pid == 0)
        StartChild(*params, output, input);

    // The child's ends are closed here so the parent sees end of input on from_child once the
    // child exits, and the child sees it on standard input once to_child is closed.
    CloseIfOpen(output[1]);
    CloseIfOpen(input[0]);
    params->from_child = output[0];
    params->to_child = input[1];
    params->pid = pid;
    return 0;
}

int wait_helper(int pid, int* status) {
    if (pid <= 0)
        return -1;
    int result;
    int waitStatus = 0;
    do {
        // Retried when a signal interrupts the wait; any other failure, such as a pid that is not
        // this process's child, gives -1.
        result = waitpid(pid, &waitStatus, 0);
    } while (result < 0 && errno == EINTR);
    if (result != pid)
        return -1;
    if (status)
        *status = waitStatus;
    return 0;
}

void reap_helper(int pid) {
    if (pid <= 0)
        return;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != 0)
        return;  // collected now, or not our child
    std::thread([pid] { wait_helper(pid, nullptr); }).detach();
}

void close_helper(helper_params_t* params) {
    if (!params)
        return;
    CloseIfOpen(params->from_child);
    CloseIfOpen(params->to_child);
    reap_helper(params->pid);
    params->pid = -1;
}
