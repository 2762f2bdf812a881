// The programs' main loops in-process, for the endings a pipe cannot easily stage.
#include "companions/VoxFilters.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "companions/BlockIO.h"
#include "companions/SerialFrame.h"

namespace {

int memory_file(const std::vector<uint8_t>& bytes) {
    int fd = memfd_create("vox-test", MFD_CLOEXEC);
    if (!bytes.empty())
        write_block(fd, bytes.data(), bytes.size());
    lseek(fd, 0, SEEK_SET);
    return fd;
}

off_t size_of(int fd) {
    struct stat info {};
    fstat(fd, &info);
    return info.st_size;
}

}  // namespace

TEST(VoxFilters, ExitStatusTellsEndOfInputFromFailure) {
    signal(SIGPIPE, SIG_IGN);
    const std::vector<uint8_t> twoBlocks(2 * kSerialBytes, 0);
    using Runner = int (*)(int, int);
    for (Runner run : {Runner(run_voxpack), Runner(run_voxunpack)}) {
        // Normal end of input, with a partial block dropped.
        int in = memory_file(twoBlocks);
        int out = memory_file({});
        EXPECT_EQ(run(in, out), 0);
        EXPECT_GT(size_of(out), 0);
        close(in);
        close(out);

        // The reader went away: a normal ending, quietly.
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        close(fds[0]);
        in = memory_file(twoBlocks);
        EXPECT_EQ(run(in, fds[1]), 0);
        close(in);
        close(fds[1]);

        // Output that cannot be written, or input that cannot be read, is a failure.
        in = memory_file(twoBlocks);
        int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        EXPECT_EQ(run(in, full), 1);
        close(in);
        close(full);
        out = memory_file({});
        EXPECT_EQ(run(-1, out), 1);
        close(out);
    }
}
