#pragma once

#include <cstdint>

// Four-character codes are 32-bit big-endian values: "LOCL" is 0x4C4F434C. They name panes,
// messages, settings items and codecs. Multi-character literals ('LOCL') are avoided because
// their value is implementation-defined and they warn.
constexpr uint32_t FourCC(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}
