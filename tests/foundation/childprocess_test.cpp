/*
 * Tests runhelper, which starts a program with pipes chosen by kHelperReadOutput and
 * kHelperWriteInput and fills in pid, from_child and to_child. wait_helper collects an exit
 * status, close_helper closes the pipes and collects the child, and reap_helper collects it later.
 * Scripts run through /bin/sh -c via shell_t, and the checks cover end of input reaching the
 * child, an untouched standard input, no leaked descriptors, 127 for a missing program, EPIPE
 * instead of a fatal signal, and refused arguments.
 */
#include "foundation/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads until end of file or an error, retrying after EINTR, and returns everything read.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[256];
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

bool WriteAll(int fd, const std::string& text) {
    // One write is enough for these short texts; a partial write counts as failure.
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Owns the argument strings so argv's pointers stay valid while the child starts; argv ends in
// nullptr as exec requires.
struct shell_t {
    std::vector<std::string> words;
    std::vector<char*> argv;
    explicit shell_t(const std::string& script) : words{"/bin/sh", "-c", script} {
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
    }
};

helper_params_t Start(shell_t& shell, uint8_t flags) {
    helper_params_t params;
    params.flags = flags;
    params.path = "/bin/sh";
    params.argv = shell.argv.data();
    // EXPECT rather than ASSERT because the function must return a value.
    EXPECT_EQ(runhelper(&params), 0);
    return params;
}

int ExitCode(int pid) {
    int status = -1;
    EXPECT_EQ(wait_helper(pid, &status), 0);
    // -1 when the child did not exit normally, for example when killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A collected child is no longer ours to wait for.
bool IsReaped(int pid) {
    // Polls up to 500 times at 10 ms, about 5 s; ECHILD from waitpid means the child was already
    // collected elsewhere.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(RunHelper, PipesBothWaysAndEndOfInputReachesTheChild) {
    shell_t shell("while read line; do echo \"got:$line\"; done; echo end");
    helper_params_t params = Start(shell, kHelperReadOutput | kHelperWriteInput);
    ASSERT_GT(params.pid, 0);
    ASSERT_GE(params.from_child, 0);
    ASSERT_GE(params.to_child, 0);

    ASSERT_TRUE(WriteAll(params.to_child, "one\ntwo\n"));
    close(params.to_child);  // the child sees end of input only if no one else holds the pipe
    // "end" prints only after the read loop stops, proving end of input arrived.
    EXPECT_EQ(ReadAll(params.from_child), "got:one\ngot:two\nend\n");
    close(params.from_child);
    EXPECT_EQ(ExitCode(params.pid), 0);
}

TEST(RunHelper, OutputOnlyLeavesStandardInputAlone) {
    // The child's fd 0 target is compared with the test's own, showing standard input is inherited
    // unchanged.
    shell_t shell("readlink /proc/self/fd/0");
    helper_params_t params = Start(shell, kHelperReadOutput);
    EXPECT_EQ(params.to_child, -1);
    char own[256] = {};
    ASSERT_GT(readlink("/proc/self/fd/0", own, sizeof(own) - 1), 0);
    EXPECT_EQ(ReadAll(params.from_child), std::string(own) + "\n");
    close(params.from_child);
    EXPECT_EQ(ExitCode(params.pid), 0);
}

TEST(RunHelper, ChildInheritsNoOtherDescriptor) {
    shell_t idle("cat >/dev/null");
    // This helper's open pipe ends would show up in the next child if runhelper let them leak.
    helper_params_t other = Start(idle, kHelperReadOutput | kHelperWriteInput);
    int leaky = open("/dev/null", O_RDONLY);  // not close-on-exec on purpose
    ASSERT_GE(leaky, 0);

    shell_t lister("cd /proc/self/fd && echo *");
    helper_params_t params = Start(lister, kHelperReadOutput);
    std::string listed = ReadAll(params.from_child);
    close(params.from_child);
    EXPECT_EQ(ExitCode(params.pid), 0);
    // The shell's own directory handle may show up as one more number.
    EXPECT_TRUE(listed.starts_with("0 1 2")) << listed;
    // Spaces on both sides keep the number from matching part of a longer one.
    EXPECT_EQ(listed.find(" " + std::to_string(leaky) + " "), std::string::npos) << listed;
    EXPECT_EQ(listed.find(" " + std::to_string(other.to_child)), std::string::npos) << listed;

    close(leaky);
    int pid = other.pid;
    close_helper(&other);
    // close_helper resets pid and to_child to -1.
    EXPECT_EQ(other.pid, -1);
    EXPECT_EQ(other.to_child, -1);
    EXPECT_TRUE(IsReaped(pid));
}

TEST(RunHelper, MissingProgramEndsWith127AndEndOfOutput) {
    char path[] = "/nonexistent/zorvi-helper";
    char* argv[] = {path, nullptr};
    helper_params_t params;
    params.flags = kHelperReadOutput | kHelperWriteInput;
    params.path = path;
    params.argv = argv;
    ASSERT_EQ(runhelper(&params), 0);
    // A failed exec gives no output and exit status 127.
    EXPECT_EQ(ReadAll(params.from_child), "");
    close(params.from_child);
    close(params.to_child);
    EXPECT_EQ(ExitCode(params.pid), 127);
}

TEST(RunHelper, WritingToAGoneChildFailsInsteadOfEndingUs) {
    shell_t shell("exit 3");
    helper_params_t params = Start(shell, kHelperWriteInput);
    // The child has already exited, so writing must fail with EPIPE rather than ending the test
    // process.
    EXPECT_EQ(ExitCode(params.pid), 3);
    errno = 0;
    EXPECT_EQ(write(params.to_child, "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(params.to_child);
}

TEST(RunHelper, ChildrenEndingLaterAreStillCollected) {
    shell_t shell("read line; exit 0");
    helper_params_t params = Start(shell, kHelperWriteInput);
    int pid = params.pid;
    reap_helper(pid);  // still running: collected in the background once it ends
    close(params.to_child);
    EXPECT_TRUE(IsReaped(pid));
}

TEST(RunHelper, RefusesMissingArguments) {
    EXPECT_NE(runhelper(nullptr), 0);
    helper_params_t params;
    params.path = "/bin/true";
    // A path with no argv is refused and pid stays -1.
    EXPECT_NE(runhelper(&params), 0);
    EXPECT_EQ(params.pid, -1);
}

}  // namespace
