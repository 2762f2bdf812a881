/*
 * Moves whole blocks over descriptors by looping read or write until every byte has gone, and
 * retries calls that a signal interrupted.
 */
#include "companions/BlockIO.h"

#include <unistd.h>
#include <cerrno>

ssize_t read_block(int fd, void* buffer, size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        // On an error, the count of bytes already read is lost, and the result is just -1.
        if (got < 0)
            return -1;
        // Zero means end of input, so the short count is returned and the caller can tell a
        // partial final block from a full one.
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

int write_block(int fd, const void* buffer, size_t size) {
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t put = write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return -1;
        done += static_cast<size_t>(put);
    }
    return 0;
}
