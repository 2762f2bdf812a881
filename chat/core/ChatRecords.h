#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chat/core/TextStyle.h"

// A participant name as the chat filter and the deny list store it: a length byte, at most
// 31 bytes of Mac Roman text, zero padding to 32 bytes.
struct user_name_t {
    uint8_t bytes[32] = {};
};
static_assert(sizeof(user_name_t) == 32);

constexpr std::size_t kUserNameMaxLength = 31;

// The name cut to 31 bytes, zero padded.
user_name_t MakeUserName(std::string_view name);
// The name's text; a length byte above 31 (a damaged record) counts as 31.
std::string_view UserNameText(const user_name_t& name);

// The names of a stored block, records back to back. Whatever a damaged block holds, every
// name comes out at most 31 bytes long and zero padded; a partial record at the end is left
// out.
std::vector<user_name_t> ParseUserNames(const std::vector<uint8_t>& block);
std::vector<uint8_t> SerialiseUserNames(const std::vector<user_name_t>& names);

// One keyword and its style, 268 bytes when stored: keyword (256, C string), font family
// number (2), face bits (1), filler (1), size (2), red, green, blue (2 each). Numbers are in
// the machine's byte order, like the other records of our settings.
struct keyword_style_t {
    char keyword[256] = {};
    int16_t font = 0;
    uint8_t face = kFacePlain;
    uint8_t filler = 0;
    int16_t size = 12;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};

constexpr std::size_t kKeywordStyleSize = 268;
constexpr std::size_t kKeywordMaxLength = 255;

// A record for `keyword` (cut to 255 bytes) with `style`.
keyword_style_t MakeKeywordStyle(std::string_view keyword, const TextStyle& style);
TextStyle StyleOf(const keyword_style_t& record);
void SetStyle(keyword_style_t* record, const TextStyle& style);
// The keyword's text, up to its terminator (at most 255 bytes).
std::string_view KeywordText(const keyword_style_t& record);

// The records of a stored block; every keyword comes out terminated within its 256 bytes,
// the filler zero, and a partial record at the end is left out.
std::vector<keyword_style_t> ParseKeywordStyles(const std::vector<uint8_t>& block);
std::vector<uint8_t> SerialiseKeywordStyles(const std::vector<keyword_style_t>& records);
