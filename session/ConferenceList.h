#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "session/ControlMessage.h"
#include "session/NetUtils.h"

// Asking a reflector's control service (TCP, on the reflector's port) for its conferences.
// Runs on the caller's thread, which keeps calling its idle function between short waits, so
// a window stays alive and the user can give up.

// The stream the exchange reads and writes: the TCP socket, or bytes a test hands in pieces.
class IControlStream {
public:
    virtual ~IControlStream() = default;
    // Waits at most `waitMs` for bytes and reads at most `size`: the count, 0 when nothing
    // came in time, -1 on an error or at the end of the stream.
    virtual int Read(uint8_t* buffer, size_t size, int waitMs) = 0;
    // Sends all of `bytes`; false on failure.
    virtual bool Write(std::span<const uint8_t> bytes) = 0;
};

// The stream over a connected TCP socket, which stays the caller's to close.
std::unique_ptr<IControlStream> MakeControlStream(int socket);

struct control_wait_t {
    idle_func_t idle = nullptr;  // nonzero gives up
    void* argument = nullptr;
    int stallMs = 10000;  // longest time without a byte before giving up
};

// Reads exactly `size` bytes, however the stream splits them: 0, -1 (error, end of stream,
// or stalled), or the idle function's nonzero result.
int ReadExactly(IControlStream& stream, uint8_t* buffer, size_t size, const control_wait_t& wait);

// Sends the list request and reads messages until the list: a skipped request echo or any
// other type is read past; a length below 8 or above the cap ends the exchange. 0 with at most
// `capacity` conferences in `list`, -1, or the idle function's nonzero result.
int RequestConferenceList(IControlStream& stream, std::vector<conference_t>* list, size_t capacity,
                          const control_wait_t& wait);

// Ends an exchange: anything unread is read first, our end message goes out, and the
// reflector's reply (or its close) is awaited briefly. 0, or -1 when the stream failed.
int setup_rtp_finish(IControlStream& stream, const control_wait_t& wait);

// The whole exchange with the control service at `address`:`port` (network-order address,
// host-order port), from `bindAddress` (network order, 0 = any): 0 when a list came (possibly
// empty), -1 on failure (refused, unreachable, malformed), or `idle`'s nonzero result.
int getconferences(uint32_t address, uint16_t port, uint32_t bindAddress,
                   std::vector<conference_t>* list, idle_func_t idle, void* argument,
                   size_t capacity = kMaxConferences);
