#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A direct call: a fresh open/continue record (message 1, no participant entries) that a
// client sends to our port as if we were its reflector.
struct incoming_call_t {
    uint32_t address = 0;  // where it came from, network order
    uint16_t port = 0;     // its source port, host order
    std::string name;      // the caller's name as the record gives it (Mac Roman)
};

// The caller's name when `datagram` is a call, else nothing. Nothing is read from a datagram
// shorter than the record's fixed part, nor past the record's own length.
std::optional<std::string> ParseIncomingCall(std::span<const uint8_t> datagram);

// Who may not call us. Asked from the listener's thread as well as the main thread:
// implementations take their own lock.
class ICallerDenyList {
public:
    virtual ~ICallerDenyList() = default;
    virtual bool Denied(uint32_t networkAddress) = 0;
    virtual bool Denied(std::string_view name) = 0;
    virtual void Deny(std::string_view name) = 0;
};
