/*
 * Runs the conference-list exchange with a reflector over a TCP socket: getconferences connects
 * with a time limit, RequestConferenceList sends the request and reads framed messages through
 * ReadExactly, and setup_rtp_finish sends the end message. Every wait is cut into 10 ms reads,
 * with the caller's idle function asked between them; its nonzero result stops the exchange and is
 * returned unchanged. The socket belongs to getconferences, and a guard closes it on every return
 * path.
 */
#include "session/ConferenceList.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "session/TimedConnect.h"

namespace {

// Each stream read waits at most this long, so the idle function runs about every 10 ms.
constexpr int kStepMs = 10;
constexpr double kConnectSeconds = 10;
constexpr int kFinishMs = 2000;  // a reflector that does not answer our end is left at once

class CSocketStream : public IControlStream {
public:
    explicit CSocketStream(int socket) : fSocket(socket) {}

    int Read(uint8_t* buffer, size_t size, int waitMs) override {
        pollfd entry{fSocket, POLLIN, 0};
        const int ready = poll(&entry, 1, waitMs);
        // An interrupted poll counts as no data, so ReadExactly simply tries again.
        if (ready < 0)
            return errno == EINTR ? 0 : -1;
        if (ready == 0)
            return 0;
        const ssize_t n = recv(fSocket, buffer, size, 0);
        if (n < 0)
            return errno == EINTR || errno == EAGAIN ? 0 : -1;
        // A recv of 0 means the reflector closed its end, reported as -1 like an error.
        return n == 0 ? -1 : int(n);
    }

    bool Write(std::span<const uint8_t> bytes) override {
        size_t sent = 0;
        // send may take only part of the bytes; the loop goes on from where it stopped.
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL: a reflector that hung up must not end the program.
            const ssize_t n = send(fSocket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += size_t(n);
        }
        return true;
    }

private:
    int fSocket;
};

// Closes the connection on every return from getconferences, including the early failures.
struct socket_closer_t {
    int fd;
    ~socket_closer_t() {
        if (fd >= 0)
            close(fd);
    }
};

// Reads and drops `size` bytes of a message we do not use.
int Skip(IControlStream& stream, size_t size, const control_wait_t& wait) {
    uint8_t scrap[1024];
    while (size > 0) {
        // A 2500-byte body is read as 1024, 1024 and 452 bytes.
        const size_t part = std::min(size, sizeof scrap);
        if (const int result = ReadExactly(stream, scrap, part, wait); result != 0)
            return result;
        size -= part;
    }
    return 0;
}

}  // namespace

std::unique_ptr<IControlStream> MakeControlStream(int socket) {
    return std::make_unique<CSocketStream>(socket);
}

int ReadExactly(IControlStream& stream, uint8_t* buffer, size_t size, const control_wait_t& wait) {
    size_t done = 0;
    int quietMs = 0;
    while (done < size) {
        // Asked before every read, so giving up takes effect within one 10 ms step.
        if (wait.idle) {
            if (const int result = wait.idle(wait.argument); result != 0)
                return result;
        }
        const int n = stream.Read(buffer + done, size - done, kStepMs);
        if (n < 0)
            return -1;
        if (n == 0) {
            // Quiet time counts only empty reads and resets on any byte: with the default stall
            // limit of 10000 ms, 1000 empty reads in a row end the read with -1.
            quietMs += kStepMs;
            if (quietMs >= wait.stallMs)
                return -1;
            continue;
        }
        quietMs = 0;
        done += size_t(n);
    }
    return 0;
}

int RequestConferenceList(IControlStream& stream, std::vector<conference_t>* list, size_t capacity,
                          const control_wait_t& wait) {
    if (!stream.Write(EncodeControlMessage(kControlListRequest)))
        return -1;
    for (;;) {
        uint8_t head[kControlHeaderSize];
        if (const int result = ReadExactly(stream, head, sizeof head, wait); result != 0)
            return result;
        const std::optional<control_header_t> header = DecodeControlHeader(head);
        if (!header)
            return -1;  // the stream cannot be followed past a length it cannot hold
        // Any other message, including an echo of our own request, is read past by its length so
        // the next header lines up.
        if (header->type != kControlList) {
            if (const int result = Skip(stream, header->BodySize(), wait); result != 0)
                return result;
            continue;
        }
        // The header check caps the length, so this buffer is at most 256 KiB minus the 8-byte
        // header.
        std::vector<uint8_t> body(header->BodySize());
        if (const int result = ReadExactly(stream, body.data(), body.size(), wait); result != 0)
            return result;
        *list = ParseConferenceList(body, capacity);
        return 0;
    }
}

int setup_rtp_finish(IControlStream& stream, const control_wait_t& wait) {
    uint8_t scrap[1024];
    // What the reflector sent and we did not read would otherwise be taken for its reply.
    for (int n; (n = stream.Read(scrap, sizeof scrap, 0)) > 0;) {
    }
    if (!stream.Write(EncodeControlMessage(kControlEnd)))
        return -1;
    // At most 200 reads of 10 ms, about 2 s, before leaving without a reply.
    for (int waited = 0; waited < kFinishMs; waited += kStepMs) {
        // A nonzero idle result still counts as a finished end here and returns 0.
        if (wait.idle && wait.idle(wait.argument) != 0)
            return 0;
        const int n = stream.Read(scrap, sizeof scrap, kStepMs);
        if (n != 0)
            return 0;  // its reply, or its close: either way the exchange is over
    }
    return 0;
}

int getconferences(uint32_t address, uint16_t port, uint32_t bindAddress,
                   std::vector<conference_t>* list, idle_func_t idle, void* argument,
                   size_t capacity) {
    list->clear();
    const socket_closer_t socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0)
        return -1;
    // With 0 the system chooses the local address.
    if (bindAddress != 0) {
        sockaddr_in local{};
        setsockaddr(&local, bindAddress, 0);
        if (bind(socket.fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            return -1;
    }
    sockaddr_in target{};
    setsockaddr(&target, address, port);
    // The connect waits up to 10 s and also calls idle, whose nonzero result is returned
    // unchanged.
    if (const int result = timed_connect(socket.fd, target, kConnectSeconds, idle, argument);
        result != 0)
        return result;

    CSocketStream stream(socket.fd);
    // stallMs keeps its default of 10000 ms.
    const control_wait_t wait{idle, argument};
    const int result = RequestConferenceList(stream, list, capacity, wait);
    // The user gave up: leave at once, without the polite end.
    if (result == 0 || result == -1)
        setup_rtp_finish(stream, wait);
    // Emptied on any nonzero result, so a caller sees conferences only when 0 is returned.
    if (result != 0)
        list->clear();
    return result;
}
