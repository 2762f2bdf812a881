#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "audio/g729/CG729Bits.h"

// The client's side of one G.729A companion program (voxpack or voxunpack): starts it as a
// child with pipes on its standard input and output, and exchanges one block each way per
// 10 ms frame in strict alternation.
//
// Nothing the companion does can stop the client: every transfer waits at most the time-out
// and can be cut short from another thread with Interrupt(); a companion that fails a
// transfer (ended, hung, answered in part) is given up, since the stream would no longer be in
// step, and every later exchange fails at once. Closing never waits: the pipes are closed, so
// the companion sees end of input, and it is collected in the background, killed if it has not
// ended within the grace period.
class CG729Companion {
public:
    static constexpr int kFrameSamples = 80;
    static constexpr int kBlockBytes = kFrameSamples * 2;
    static constexpr int kDefaultTimeoutMs = 1000;
    static constexpr int kDefaultExitGraceMs = 2000;

    explicit CG729Companion(int timeoutMs = kDefaultTimeoutMs,
                            int exitGraceMs = kDefaultExitGraceMs);
    ~CG729Companion();
    CG729Companion(const CG729Companion&) = delete;
    CG729Companion& operator=(const CG729Companion&) = delete;

    // Starts the program at a bundle path such as "Contents:Helpers:voxpack" (closing any
    // companion started before): 0, or -1 when the file is missing or cannot be started.
    int StartHelper(const char* pathInBundle);

    // voxpack: 80 samples in, one packed 10-byte frame out. 0, or -1 when the frame is lost.
    int Encode(const int16_t samples[kFrameSamples], uint8_t frame[CG729Bits::kPackedBytes]);
    // voxunpack: one packed frame in, 80 samples out. 0, or -1 when the frame is lost.
    int Decode(const uint8_t frame[CG729Bits::kPackedBytes], int16_t samples[kFrameSamples]);

    // From any thread: a transfer in progress, or the next one, fails at once. Cleared by
    // StartHelper and Close.
    void Interrupt();
    // Closes the pipes and leaves the companion to be collected; never blocks.
    void Close();

    bool IsStarted() const { return fPid > 0; }
    pid_t GetPid() const { return fPid; }

private:
    int StartProgram(const std::string& path);
    int Exchange(const void* out, size_t outBytes, void* in, size_t inBytes);
    bool WriteAll(const void* data, size_t bytes, int64_t deadlineMs);
    bool ReadAll(void* data, size_t bytes, int64_t deadlineMs);
    // Waits until `fd` is ready for `events`: false on time-out, interruption or error.
    bool WaitReady(int fd, short events, int64_t deadlineMs);
    void ClearInterrupt();

    const int fTimeoutMs;
    const int fExitGraceMs;
    int fWake = -1;  // eventfd, readable while interrupted
    pid_t fPid = -1;
    int fFromChild = -1;
    int fToChild = -1;
};
