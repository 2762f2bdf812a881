#pragma once

#include <cstdint>

// The request and result of runhelper.
struct helper_params_t {
    int pid = -1;                 // out: the child's process id, -1 until one was started
    int from_child = -1;          // out: read end of the pipe on the child's standard output, or -1
    int to_child = -1;            // out: write end of the pipe on the child's standard input, or -1
    uint8_t flags = 0;            // in: kHelperReadOutput and/or kHelperWriteInput
    const char* path = nullptr;   // in: file to execute
    char* const* argv = nullptr;  // in: argument vector, ending with a null entry
};

constexpr uint8_t kHelperReadOutput = 1;  // connect the child's standard output
constexpr uint8_t kHelperWriteInput = 2;  // connect the child's standard input

// Starts `path` with `argv` as a child process, with pipes as asked for by `flags`.
// Returns 0 when the child was started, non-zero otherwise. A program that cannot be
// executed ends the child at once with exit status 127.
//
// The pipes are close-on-exec, so no other child inherits them: closing both ends of a child
// brings it end of input. The child gets no other descriptor above standard error. SIGPIPE is
// ignored in this program from the first call on, so a write to a child that has gone fails
// with EPIPE instead of ending the client; the child itself starts with default signals.
//
// Every child must be collected: with wait_helper, or with reap_helper / close_helper, which
// never leave a zombie behind.
int runhelper(helper_params_t* params);

// Waits for the child to end. 0 with its wait status in *status (if given), -1 on error.
int wait_helper(int pid, int* status);

// Collects the child now if it has ended, otherwise as soon as it ends, without blocking.
void reap_helper(int pid);

// Closes both pipe ends, hands the child to reap_helper and resets the record.
void close_helper(helper_params_t* params);

// Makes a write to a closed pipe or socket fail with EPIPE instead of ending the program.
void ignore_sigpipe();
