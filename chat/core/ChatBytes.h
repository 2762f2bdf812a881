#pragma once

#include <cstdint>

// A printing character of chat text: any byte from the space up except DEL, so accented
// Mac Roman text survives whatever the locale says about bytes above 0x7F.
constexpr bool IsPrintingByte(uint8_t byte) {
    return byte >= 0x20 && byte != 0x7F;
}
