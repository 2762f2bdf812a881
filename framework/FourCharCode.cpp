/*
 * Packs up to four bytes, most significant first, into a 32-bit code and unpacks it again.
 */
#include "framework/FourCharCode.h"

uint32_t FourCharCodeFromText(std::string_view text) {
    uint32_t code = 0;
    for (size_t index = 0; index < 4; ++index) {
        // "ab" is read as 'a', 'b', ' ', ' ', which gives 0x61622020.
        const uint8_t byte = index < text.size() ? uint8_t(text[index]) : uint8_t(' ');
        code = (code << 8) | byte;
    }
    return code;
}

std::string FourCharCodeToText(uint32_t code) {
    std::string text(4, '\0');
    for (int index = 0; index < 4; ++index)
        text[index] = char(uint8_t(code >> (24 - 8 * index)));
    return text;
}
