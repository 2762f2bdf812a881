#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Texts the reflector sends: a refusal (data type 104) and the message of the day (105).
// Both are read only within the datagram's `length` (itself checked against the received
// size on acceptance). The texts are bytes as the protocol carries them.

// The refusal's length-prefixed text at offset 28, cut to what `length` holds; empty when
// the datagram has no room for it (a refusal still refuses). Nothing below a header.
std::optional<std::string> RefusalText(std::span<const uint8_t> datagram);

// The message of the day: u16 length at offset 28, text from 30, the smaller of the stated
// length and what `length` holds. Nothing when the datagram cannot hold the length field.
std::optional<std::string> MessageOfTheDayText(std::span<const uint8_t> datagram);
