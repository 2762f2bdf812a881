#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The calls the camera code makes on a video device, one for one, so tests can put a fake
// device behind them: open, the ioctls, mmap or read, poll. The real ones go through libv4l2,
// which converts the formats a camera has into ones we read. Main thread only.
class IV4l2Calls {
public:
    virtual ~IV4l2Calls() = default;

    // The device files to try, in order ("/dev/video0", ...).
    virtual std::vector<std::string> ListDevices() = 0;
    virtual int Open(const std::string& path, int flags) = 0;
    virtual int Close(int fd) = 0;
    // As ioctl(2): -1 with errno set on failure.
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual void* Mmap(size_t length, int fd, int64_t offset) = 0;  // MAP_FAILED on failure
    virtual int Munmap(void* address, size_t length) = 0;
    virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
    // Waits at most `timeoutMs` for a frame: 1 ready, 0 not yet, -1 the device failed.
    virtual int Poll(int fd, int timeoutMs) = 0;
};

// The real device calls through libv4l2.
IV4l2Calls& SystemV4l2Calls();
