/*
 * Implements the device calls on libv4l2 and the system poll, served as one function-local
 * instance by SystemV4l2Calls. Most methods forward a single call. Ioctl retries when a signal
 * interrupts it, and Poll turns poll's results into the 1/0/-1 answer.
 */
#include "video/V4l2Calls.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

class CLibV4l2Calls : public IV4l2Calls {
public:
    std::vector<std::string> ListDevices() override {
        std::vector<std::string> devices;
        std::error_code error;
        // If "/dev" cannot be opened or read, the listing stops there with what it has found
        // instead of throwing.
        for (std::filesystem::directory_iterator it("/dev", error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.rfind("video", 0) == 0)
                devices.push_back(it->path().string());
        }
        // Sorting is lexicographic, so "/dev/video10" comes before "/dev/video2".
        std::sort(devices.begin(), devices.end());
        return devices;
    }
    int Open(const std::string& path, int flags) override {
        return v4l2_open(path.c_str(), flags | O_CLOEXEC);
    }
    int Close(int fd) override { return v4l2_close(fd); }
    int Ioctl(int fd, unsigned long request, void* argument) override {
        int result;
        // EINTR means a signal cut the call short, so the call is made again.
        do
            result = v4l2_ioctl(fd, request, argument);
        while (result < 0 && errno == EINTR);
        return result;
    }
    void* Mmap(size_t length, int fd, int64_t offset) override {
        return v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    }
    int Munmap(void* address, size_t length) override { return v4l2_munmap(address, length); }
    ssize_t Read(int fd, void* buffer, size_t size) override { return v4l2_read(fd, buffer, size); }
    int Poll(int fd, int timeoutMs) override {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0)
            return errno == EINTR ? 0 : -1;
        if (ready == 0)
            return 0;
        // An error, hang-up or invalid-descriptor bit reports a failed device even when POLLIN is
        // also set.
        return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) ? -1 : 1;
    }
};

}  // namespace

IV4l2Calls& SystemV4l2Calls() {
    static CLibV4l2Calls calls;
    return calls;
}
