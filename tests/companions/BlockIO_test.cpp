/*
 * Tests read_block and write_block on pipes. The checks cover several cases: reads gather short
 * pieces into whole blocks, a read returns a short count only at end of input, both calls return
 * -1 on a bad descriptor, blocked calls carry on after a signal interrupts them, and a write with
 * no reader fails with EPIPE. A writer thread together with wait_drained makes each piece arrive
 * in a read call of its own. A SIGUSR1 handler installed without SA_RESTART makes the
 * interruptions happen.
 */
#include "companions/BlockIO.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Owns both ends of a pipe. An end is -1 if pipe2 failed or after it is closed, and closing the
// write end gives the reader end of input.
struct Pipe {
    int r = -1, w = -1;
    Pipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            r = fds[0];
            w = fds[1];
        }
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (r >= 0)
            close(r);
        r = -1;
    }
    void CloseWrite() {
        if (w >= 0)
            close(w);
        w = -1;
    }
};

// Values run 1, 2, ..., 255, 0, 1, ... because uint8_t wraps, so bytes in the wrong order show up
// in the comparison.
std::vector<uint8_t> counting_bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
}

// Waits until the reader has taken everything out of the pipe, so the next piece arrives in a
// read call of its own.
void wait_drained(int fd) {
    // Starting at 1 makes the loop end as soon as ioctl fails or reports no unread bytes.
    int pending = 1;
    while (ioctl(fd, FIONREAD, &pending) == 0 && pending > 0)
        std::this_thread::yield();
}

// The handler only counts, so the test can wait until each signal has actually been handled.
std::atomic<int> gSignals{0};
void count_signal(int) {
    ++gSignals;
}

}  // namespace

TEST(BlockIO, ReadGathersShortPiecesIntoWholeBlocks) {
    // Pieces of odd sizes, each read on its own, still fill blocks in order.
    Pipe pipe;
    const std::vector<uint8_t> sent = counting_bytes(3 * 164);
    std::thread writer([&] {
        // The eight sizes add up to 492, three 164-byte blocks. After 1 and 7 bytes, the 163-byte
        // piece straddles the first block boundary.
        const size_t pieces[] = {1, 7, 163, 2, 81, 13, 97, 128};
        size_t at = 0;
        for (size_t i = 0; at < sent.size(); i = (i + 1) % std::size(pieces)) {
            size_t n = std::min(pieces[i], sent.size() - at);
            ASSERT_EQ(write(pipe.w, sent.data() + at, n), static_cast<ssize_t>(n));
            at += n;
            wait_drained(pipe.w);
        }
        pipe.CloseWrite();
    });
    std::vector<uint8_t> got(sent.size());
    for (size_t block = 0; block < 3; ++block)
        EXPECT_EQ(read_block(pipe.r, got.data() + block * 164, 164), 164);
    uint8_t extra;
    // The writer closes its end after the last piece, so one more read returns 0.
    EXPECT_EQ(read_block(pipe.r, &extra, 1), 0);
    writer.join();
    EXPECT_EQ(got, sent);
}

TEST(BlockIO, ReadReportsAPartialBlockAtEndOfInput) {
    struct Case {
        size_t available;
        ssize_t expected;
    };
    // With 200 bytes available, one 160-byte block is read and the rest stays in the pipe.
    const Case cases[] = {{0, 0}, {1, 1}, {159, 159}, {160, 160}, {200, 160}};
    for (const Case& c : cases) {
        Pipe pipe;
        std::vector<uint8_t> bytes = counting_bytes(c.available);
        ASSERT_EQ(write(pipe.w, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        pipe.CloseWrite();
        std::vector<uint8_t> block(160);
        EXPECT_EQ(read_block(pipe.r, block.data(), block.size()), c.expected) << c.available;
    }
}

TEST(BlockIO, ReadFailsOnABadDescriptor) {
    uint8_t block[4];
    EXPECT_EQ(read_block(-1, block, sizeof block), -1);
    EXPECT_EQ(write_block(-1, block, sizeof block), -1);
}

TEST(BlockIO, InterruptedCallsAreRetried) {
    // A handler without SA_RESTART makes a blocked read or write return EINTR.
    struct sigaction action {};
    action.sa_handler = count_signal;
    sigemptyset(&action.sa_mask);
    struct sigaction old {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);

    Pipe in;
    std::vector<uint8_t> got(160);
    std::atomic<ssize_t> result{-2};
    std::thread reader([&] { result = read_block(in.r, got.data(), got.size()); });
    const std::vector<uint8_t> sent = counting_bytes(160);
    ASSERT_EQ(write(in.w, sent.data(), 10), 10);
    wait_drained(in.w);
    // The reader is blocked after 10 of its 160 bytes. Up to 20 signals are sent while result
    // still holds -2, each one waited on until handled.
    for (int i = 0; i < 20 && result == -2; ++i) {
        int before = gSignals;
        pthread_kill(reader.native_handle(), SIGUSR1);
        while (gSignals == before)
            std::this_thread::yield();
    }
    ASSERT_EQ(write(in.w, sent.data() + 10, 150), 150);
    reader.join();
    EXPECT_EQ(result, 160);
    EXPECT_EQ(got, sent);

    // A writer blocked on a full pipe keeps going after the signal.
    Pipe out;
    // 256 KiB is larger than a pipe's default capacity on Linux, so the writer blocks until the
    // loop below drains the pipe.
    const std::vector<uint8_t> big = counting_bytes(256 * 1024);
    std::atomic<int> writeResult{-2};
    std::thread writer([&] { writeResult = write_block(out.w, big.data(), big.size()); });
    std::vector<uint8_t> drained(big.size());
    size_t at = 0;
    bool signalled = false;
    while (at < drained.size()) {
        // Signals once, after the first read, while the writer is still pushing. write_block is
        // expected to return 0 on success.
        if (!signalled && at > 0) {
            pthread_kill(writer.native_handle(), SIGUSR1);
            signalled = true;
        }
        ssize_t n = read(out.r, drained.data() + at, std::min<size_t>(4096, drained.size() - at));
        ASSERT_GT(n, 0);
        at += static_cast<size_t>(n);
    }
    writer.join();
    EXPECT_EQ(writeResult, 0);
    EXPECT_EQ(drained, big);
    sigaction(SIGUSR1, &old, nullptr);
}

TEST(BlockIO, WriteToAVanishedReaderFailsWithBrokenPipe) {
    // With SIGPIPE ignored, the write returns EPIPE instead of ending the test process.
    signal(SIGPIPE, SIG_IGN);
    Pipe pipe;
    pipe.CloseRead();
    uint8_t block[160] = {};
    errno = 0;
    EXPECT_EQ(write_block(pipe.w, block, sizeof block), -1);
    EXPECT_EQ(errno, EPIPE);
}
