/*
 * Address conversions, a process-relative millisecond clock, a sleep that survives signals, and
 * two polled socket readers. Addresses pass through unchanged except in comparison, where ntohl
 * puts them in numeric order.
 */
#include "session/NetUtils.h"

#include <arpa/inet.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/CClock.h"

int compareaddresses(uint32_t a, uint32_t b) {
    const uint32_t hostA = ntohl(a);
    const uint32_t hostB = ntohl(b);
    if (hostA == hostB)
        return 0;
    return hostA < hostB ? -1 : 1;
}

bool LoopBackAddress(uint32_t address) {
    return (ntohl(address) >> 24) == 127;
}

void setsockaddr(sockaddr_in* address, uint32_t ip, uint16_t port) {
    std::memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_port = htons(port);
    address->sin_addr.s_addr = ip;
}

std::string AddressToDotted(uint32_t ip) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = ip;
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

void make_addr_str(uint8_t* out, uint32_t ip) {
    const std::string dotted = AddressToDotted(ip);
    const size_t length = dotted.size() < 15 ? dotted.size() : 15;
    out[0] = uint8_t(length);
    std::memcpy(out + 1, dotted.data(), length);
}

uint32_t DottedToAddress(const char* text) {
    in_addr address{};
    if (!text || inet_pton(AF_INET, text, &address) != 1)
        return 0;
    return address.s_addr;
}

uint32_t uptime() {
    // The first call fixes the origin; a function-local static is initialised once, even across
    // threads. The difference wraps modulo 2^32 after about 49.7 days.
    static const int64_t first = NowMillis();
    return uint32_t(NowMillis() - first);
}

void msleep(double ms) {
    if (!(ms > 0))
        return;
    // Whole microseconds split into seconds and nanoseconds. For example, 2.5 ms gives 2500 µs, so
    // tv_sec is 0 and tv_nsec is 2,500,000. NaN, zero and negative inputs already returned above.
    const double micros = std::floor(ms * 1000.0);
    timespec delay{};
    delay.tv_sec = time_t(micros / 1'000'000);
    delay.tv_nsec = long(std::fmod(micros, 1'000'000.0) * 1000);
    // nanosleep writes the remaining time back into `delay`, so a retry after a signal sleeps only
    // what is left.
    while (nanosleep(&delay, &delay) == -1 && errno == EINTR) {
    }
}

int timed_read(int socket, void* buffer, int size, double seconds) {
    pollfd entry{socket, POLLIN, 0};
    const int ready = poll(&entry, 1, int(seconds * 1000));
    if (ready < 0)
        return -1;
    if (ready == 0)
        return 0;
    return int(read(socket, buffer, size_t(size)));
}

char* read_response(int socket, idle_func_t idle, void* argument) {
    size_t used = 0;
    size_t capacity = 1025;
    char* text = static_cast<char*>(std::malloc(capacity));
    if (!text)
        return nullptr;
    while (!idle || idle(argument) == 0) {
        pollfd entry{socket, POLLIN, 0};
        const int ready = poll(&entry, 1, 10);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0)
            continue;
        // At least 1025 free bytes are kept before each 1024-byte read, so the terminator written
        // at end of data always fits. After 1024 bytes land in the first 1025-byte buffer, it
        // doubles to 2050.
        if (capacity - used < 1025) {
            char* grown = static_cast<char*>(std::realloc(text, capacity * 2));
            if (!grown)
                break;
            text = grown;
            capacity *= 2;
        }
        const ssize_t n = read(socket, text + used, 1024);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        // End of data returns the text. A read error, a failed growth or a nonzero idle result
        // frees the buffer and returns null instead.
        if (n == 0) {
            text[used] = 0;
            return text;
        }
        used += size_t(n);
    }
    std::free(text);
    return nullptr;
}
