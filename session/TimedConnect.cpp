/*
 * Connects a TCP socket within a time limit without blocking the caller. The socket is made
 * nonblocking and the connect is started. poll then checks it every 10 ms, with a call to idle
 * before each check. On success the socket is made blocking again.
 */
#include "session/TimedConnect.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace {

constexpr int kStepMs = 10;

int SetBlocking(int socket, bool blocking) {
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0)
        return -1;
    return fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// The connect's outcome once the socket reports it: 0 connected, -1 with errno set.
int ConnectResult(int socket) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return -1;
    if (error != 0) {
        errno = error;
        return -1;
    }
    return SetBlocking(socket, true);
}

}  // namespace

int timed_connect(int socket, const sockaddr_in& address, double seconds, idle_func_t idle,
                  void* argument) {
    if (SetBlocking(socket, false) != 0)
        return -1;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return SetBlocking(socket, true);
    // EINPROGRESS is the normal answer of a nonblocking connect; any other error means the connect
    // failed at once.
    if (errno != EINPROGRESS)
        return -1;

    const uint32_t start = uptime();
    // For example, 5 s becomes 5000 ms, about 500 steps. A limit of 0 or less times out after the
    // first step.
    const uint32_t limitMs = seconds > 0 ? uint32_t(seconds * 1000) : 0;
    for (;;) {
        if (idle) {
            if (const int result = idle(argument); result != 0)
                return result;
        }
        pollfd entry{socket, POLLOUT, 0};
        const int ready = poll(&entry, 1, kStepMs);
        // A signal interrupting poll is not a failure, so the loop simply takes another step.
        if (ready < 0 && errno != EINTR)
            return -1;
        // Writability means the connect finished, either way, and ConnectResult reads SO_ERROR to
        // tell success from failure.
        if (ready > 0)
            return ConnectResult(socket);
        // Unsigned subtraction keeps the elapsed time right if uptime wraps.
        if (uptime() - start >= limitMs) {
            errno = ETIMEDOUT;
            return -1;
        }
    }
}
