/*
 * Pulls the text out of the reflector's refusal and message-of-the-day datagrams. Both first cut
 * the datagram to its header's length with OwnBytes, then clamp the stated text length to the
 * bytes that remain.
 */
#include "session/ReflectorNotice.h"

#include <algorithm>

#include "session/KorvanaHeader.h"
#include "session/WireBytes.h"

namespace {

// The datagram up to its own `length`, never past the received bytes.
std::optional<std::span<const uint8_t>> OwnBytes(std::span<const uint8_t> datagram) {
    auto header = DecodeHeader(datagram);
    if (!header)
        return std::nullopt;
    // A length larger than what arrived is cut down to the received size rather than refused.
    return datagram.first(std::min<size_t>(header->length, datagram.size()));
}

}  // namespace

std::optional<std::string> RefusalText(std::span<const uint8_t> datagram) {
    auto bytes = OwnBytes(datagram);
    if (!bytes)
        return std::nullopt;
    constexpr size_t kTextAt = 29;
    if (bytes->size() < kTextAt)
        return std::string();
    // For example, 40 own bytes with 20 at offset 28 give min(20, 40 - 29) = 11 bytes of text.
    const size_t length = std::min<size_t>((*bytes)[28], bytes->size() - kTextAt);
    return std::string(reinterpret_cast<const char*>(bytes->data() + kTextAt), length);
}

std::optional<std::string> MessageOfTheDayText(std::span<const uint8_t> datagram) {
    auto bytes = OwnBytes(datagram);
    constexpr size_t kTextAt = 30;
    // Unlike a refusal, a datagram too short for the length field gives nothing at all.
    if (!bytes || bytes->size() < kTextAt)
        return std::nullopt;
    const size_t length =
        std::min<size_t>(wire::GetU16(bytes->data() + 28), bytes->size() - kTextAt);
    return std::string(reinterpret_cast<const char*>(bytes->data() + kTextAt), length);
}
