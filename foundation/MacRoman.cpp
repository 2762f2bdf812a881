#include "foundation/MacRoman.h"

#include <array>

namespace {

// The upper half of Mac Roman (the lower half is ASCII). 0xDB is the euro sign and 0xF0 the
// maker's logo in the private use area, as in current system tables.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 0x80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 0x88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 0x90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 0x98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // 0xA0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // 0xA8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // 0xB0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // 0xB8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // 0xC0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // 0xC8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // 0xD0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // 0xD8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // 0xE0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // 0xE8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // 0xF0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // 0xF8
};

// The byte for each code point of the Basic Multilingual Plane, 0 where Mac Roman has none (no
// upper-half byte is 0): one look-up per character instead of a search.
const std::array<uint8_t, 0x10000>& ReverseTable() {
    static std::array<uint8_t, 0x10000> table{};
    static const bool filled = [] {
        for (size_t index = 0; index < kHighHalf.size(); ++index)
            table[kHighHalf[index]] = uint8_t(0x80 + index);
        return true;
    }();
    (void)filled;
    return table;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        // Every Mac Roman character lies in the Basic Multilingual Plane.
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `pos`, advancing past it. Malformed input (a stray
// continuation byte, a truncated or overlong sequence, a surrogate, a value above U+10FFFF)
// yields U+FFFD and advances by one byte.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
    constexpr char32_t kInvalid = 0xFFFD;
    const uint8_t lead = uint8_t(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int length;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kInvalid;
    }
    if (pos + length > text.size()) {
        ++pos;
        return kInvalid;
    }
    for (int index = 1; index < length; ++index) {
        const uint8_t next = uint8_t(text[pos + index]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kInvalid;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return kInvalid;
    }
    pos += length;
    return value;
}

}  // namespace

char32_t MacRomanToUnicode(uint8_t byte) {
    if (byte < 0x80)
        return byte;
    return kHighHalf[byte - 0x80];
}

bool UnicodeToMacRoman(char32_t codePoint, uint8_t& byte) {
    if (codePoint < 0x80) {
        byte = uint8_t(codePoint);
        return true;
    }
    const uint8_t found = codePoint <= 0xFFFF ? ReverseTable()[codePoint] : 0;
    if (found == 0) {
        byte = '?';
        return false;
    }
    byte = found;
    return true;
}

std::string MacRomanToUtf8(std::string_view macRoman) {
    std::string out;
    out.reserve(macRoman.size() + macRoman.size() / 2);
    for (char c : macRoman)
        AppendUtf8(out, MacRomanToUnicode(uint8_t(c)));
    return out;
}

std::string Utf8ToMacRoman(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        uint8_t byte;
        UnicodeToMacRoman(DecodeUtf8(utf8, pos), byte);
        out += char(byte);
    }
    return out;
}
