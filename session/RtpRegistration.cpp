/*
 * Registers for RTP delivery over a TCP control connection. setup_rtp connects with timed_connect,
 * wraps the socket in an IControlStream and runs RegisterForRtp. RegisterForRtp writes requests
 * and reads whole messages with ReadMessage, and each read is bounded by the wait's idle function
 * and stall time. The socket stays open after acceptance, and setup_rtp_finish later ends the
 * exchange on it.
 */
#include "session/RtpRegistration.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "session/TimedConnect.h"
#include "session/WireBytes.h"

namespace {

constexpr double kConnectSeconds = 5;
constexpr int kReadStallMs = 5000;
// Bodies are read into a buffer of this size; longer ones are read past in pieces.
constexpr size_t kBodyBuffer = 1016;

// Only the header is kept. The body is read and discarded so that the next read starts at a
// message boundary.
int ReadMessage(IControlStream& stream, control_header_t* header, const control_wait_t& wait) {
    uint8_t head[kControlHeaderSize];
    if (const int result = ReadExactly(stream, head, sizeof head, wait); result != 0)
        return result;
    const std::optional<control_header_t> decoded = DecodeControlHeader(head);
    if (!decoded)
        return -1;
    *header = *decoded;
    uint8_t body[kBodyBuffer];
    // For example, a 2500-byte body is read in parts of 1016, 1016 and 468 bytes.
    for (size_t left = decoded->BodySize(); left > 0;) {
        const size_t part = std::min(left, sizeof body);
        if (const int result = ReadExactly(stream, body, part, wait); result != 0)
            return result;
        left -= part;
    }
    return 0;
}

}  // namespace

int RegisterForRtp(IControlStream& stream, uint16_t conferenceId, const control_wait_t& wait) {
    if (!stream.Write(EncodeControlMessage(kControlRtpOpen)))
        return -1;
    control_header_t header;
    // The answer to the opening is consumed whatever its type.
    if (const int result = ReadMessage(stream, &header, wait); result != 0)
        return result;
    std::array<uint8_t, 8> request = {0x00, 0x05, 0x00, 0x07, 0, 0, 0, 0};
    // The conference id goes at offset 4 of the request body, in the byte order wire::PutU16
    // writes.
    wire::PutU16(request.data() + 4, conferenceId);
    if (!stream.Write(EncodeControlMessage(kControlRtpRequest, request)))
        return -1;
    // Messages of other types are skipped. The loop ends only on acceptance, a failed read, or a
    // nonzero result from idle.
    for (;;) {
        if (const int result = ReadMessage(stream, &header, wait); result != 0)
            return result;
        if (header.type == kControlRtpAccepted)
            return 0;
    }
}

int setup_rtp(uint32_t address, uint16_t port, uint16_t conferenceId, uint32_t bindAddress,
              idle_func_t idle, void* argument) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A registration of the previous session may still hold the port in TIME_WAIT.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    // The local port is one above the target's, and a target port of 65535 wraps to 0.
    setsockaddr(&local, bindAddress, uint16_t(port + 1));
    sockaddr_in target{};
    setsockaddr(&target, address, port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        timed_connect(fd, target, kConnectSeconds, idle, argument) != 0) {
        close(fd);
        return -1;
    }
    const std::unique_ptr<IControlStream> stream = MakeControlStream(fd);
    const control_wait_t wait{idle, argument, kReadStallMs};
    const int registered = RegisterForRtp(*stream, conferenceId, wait);
    if (registered != 0) {
        // The end is said but its reply not awaited: a reflector that stopped answering would
        // hold back our first record for longer still.
        if (registered == -1)
            stream->Write(EncodeControlMessage(kControlEnd));
        close(fd);
        return -1;
    }
    return fd;
}

int setup_rtp_finish(int socket, idle_func_t idle, void* argument) {
    if (socket < 0)
        return -1;
    const std::unique_ptr<IControlStream> stream = MakeControlStream(socket);
    return setup_rtp_finish(*stream, control_wait_t{idle, argument, kReadStallMs});
}
