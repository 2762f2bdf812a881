#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Texts on the wire and in stored records are Mac Roman bytes; they become Unicode only where
// they are shown, and typed text goes back to Mac Roman before it is sent or stored.

// The Unicode code point of a Mac Roman byte (every byte has one).
char32_t MacRomanToUnicode(uint8_t byte);

// The Mac Roman byte of a code point; false (and '?') when Mac Roman has no such character.
bool UnicodeToMacRoman(char32_t codePoint, uint8_t& byte);

std::string MacRomanToUtf8(std::string_view macRoman);

// Characters Mac Roman cannot hold, and malformed UTF-8 sequences, become '?'.
std::string Utf8ToMacRoman(std::string_view utf8);
