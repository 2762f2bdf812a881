/*
 * Converts between Mac Roman and ISO 8859-1 one byte at a time, each direction through a 256-entry
 * table built on first use from the MacRoman helpers. The output always has the input's length.
 */
#include "chat/translate/CTranslate.h"

#include <array>
#include <cstdint>

#include "foundation/MacRoman.h"

namespace {

using Table = std::array<char, 256>;

Table MacToIsoTable() {
    Table table{};
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t code = MacRomanToUnicode(uint8_t(byte));
        // ISO 8859-1 is exactly U+0000 to U+00FF, so a code point below 256 is its own Latin-1
        // byte, and anything above becomes '?'.
        table[size_t(byte)] = code < 256 ? char(code) : '?';
    }
    return table;
}

Table IsoToMacTable() {
    Table table{};
    for (int byte = 0; byte < 256; ++byte) {
        uint8_t mac = '?';
        table[size_t(byte)] = UnicodeToMacRoman(char32_t(byte), mac) ? char(mac) : '?';
    }
    return table;
}

std::string Convert(std::string_view text, const Table& table) {
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = table[uint8_t(text[i])];
    return out;
}

}  // namespace

namespace CTranslate {

std::string Mac2ISO_8859(std::string_view macRoman) {
    // A function-local static is initialised once, even when several worker threads call this at
    // the same time.
    static const Table table = MacToIsoTable();
    return Convert(macRoman, table);
}

std::string IS0_88592Mac(std::string_view latin1) {
    static const Table table = IsoToMacTable();
    return Convert(latin1, table);
}

}  // namespace CTranslate
