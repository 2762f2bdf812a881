/*
 * Converts name records and keyword style records between their fixed stored layouts and the
 * in-memory structs. Names and keywords are cut to their limits on the way in. Parsing rebuilds
 * each record from its text, so stray bytes in a damaged block are not kept. Serialising writes
 * the exact stored layout, with numbers passed through Put and Get as raw bytes in the machine's
 * order.
 */
#include "chat/core/ChatRecords.h"

#include <algorithm>
#include <cstring>

namespace {

// Appends the value's bytes as they lie in memory, so numbers keep the machine's byte order.
template <typename T>
void Put(std::vector<uint8_t>& block, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    block.insert(block.end(), bytes, bytes + sizeof(T));
}

// Reads through memcpy, so `at` need not be aligned for T.
template <typename T>
T Get(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

}  // namespace

user_name_t MakeUserName(std::string_view name) {
    user_name_t record;
    // A 40-byte name gives a length byte of 31 and keeps only its first 31 bytes; the bytes after
    // the name stay zero from the record's initialiser.
    const std::size_t length = std::min(name.size(), kUserNameMaxLength);
    record.bytes[0] = uint8_t(length);
    std::memcpy(record.bytes + 1, name.data(), length);
    return record;
}

std::string_view UserNameText(const user_name_t& name) {
    const std::size_t length = std::min<std::size_t>(name.bytes[0], kUserNameMaxLength);
    return {reinterpret_cast<const char*>(name.bytes + 1), length};
}

std::vector<user_name_t> ParseUserNames(const std::vector<uint8_t>& block) {
    std::vector<user_name_t> names;
    // A trailing partial record is dropped: a 70-byte block gives 2 names and ignores the last 6
    // bytes.
    const std::size_t count = block.size() / sizeof(user_name_t);
    names.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        user_name_t raw;
        std::memcpy(raw.bytes, block.data() + index * sizeof(user_name_t), sizeof(raw.bytes));
        // Going through the text clamps the length byte and zeroes whatever followed the name in a
        // damaged record.
        names.push_back(MakeUserName(UserNameText(raw)));
    }
    return names;
}

std::vector<uint8_t> SerialiseUserNames(const std::vector<user_name_t>& names) {
    std::vector<uint8_t> block;
    block.reserve(names.size() * sizeof(user_name_t));
    for (const user_name_t& name : names)
        block.insert(block.end(), name.bytes, name.bytes + sizeof(name.bytes));
    return block;
}

keyword_style_t MakeKeywordStyle(std::string_view keyword, const TextStyle& style) {
    keyword_style_t record;
    // keyword[255] is never written here, so the keyword always stays terminated.
    const std::size_t length = std::min(keyword.size(), kKeywordMaxLength);
    std::memcpy(record.keyword, keyword.data(), length);
    SetStyle(&record, style);
    return record;
}

TextStyle StyleOf(const keyword_style_t& record) {
    TextStyle style;
    style.font = record.font;
    style.face = record.face;
    style.size = record.size;
    style.red = record.red;
    style.green = record.green;
    style.blue = record.blue;
    return style;
}

void SetStyle(keyword_style_t* record, const TextStyle& style) {
    record->font = style.font;
    record->face = style.face;
    // The filler is forced to zero, so two records with the same fields are the same byte for
    // byte.
    record->filler = 0;
    record->size = style.size;
    record->red = style.red;
    record->green = style.green;
    record->blue = style.blue;
}

std::string_view KeywordText(const keyword_style_t& record) {
    // strnlen stops the scan at 255 bytes even when a record has no terminator.
    return {record.keyword, strnlen(record.keyword, kKeywordMaxLength)};
}

std::vector<keyword_style_t> ParseKeywordStyles(const std::vector<uint8_t>& block) {
    std::vector<keyword_style_t> records;
    const std::size_t count = block.size() / kKeywordStyleSize;
    records.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        const uint8_t* at = block.data() + index * kKeywordStyleSize;
        keyword_style_t record;
        std::memcpy(record.keyword, at, kKeywordMaxLength);  // the last byte stays 0
        // Offsets follow the stored layout: font at 256, face at 258, size at 260, then red, green
        // and blue. The filler at 259 is never read, so it stays zero.
        record.font = Get<int16_t>(at + 256);
        record.face = at[258];
        record.size = Get<int16_t>(at + 260);
        record.red = Get<uint16_t>(at + 262);
        record.green = Get<uint16_t>(at + 264);
        record.blue = Get<uint16_t>(at + 266);
        // Bytes after the terminator are not part of the keyword: keep them zero, so a
        // record saved again is the same as a fresh one.
        const std::size_t length = strnlen(record.keyword, kKeywordMaxLength);
        // For example, a keyword "cat" followed by stray bytes keeps its 3 bytes, and the other
        // 253 are zeroed.
        std::memset(record.keyword + length, 0, sizeof(record.keyword) - length);
        records.push_back(record);
    }
    return records;
}

std::vector<uint8_t> SerialiseKeywordStyles(const std::vector<keyword_style_t>& records) {
    std::vector<uint8_t> block;
    block.reserve(records.size() * kKeywordStyleSize);
    for (const keyword_style_t& record : records) {
        const uint8_t* keyword = reinterpret_cast<const uint8_t*>(record.keyword);
        const std::size_t length = strnlen(record.keyword, kKeywordMaxLength);
        // Only the bytes up to the terminator are copied and then padded with zeros to 256, so
        // stray bytes after the terminator never reach the block.
        block.insert(block.end(), keyword, keyword + length);
        block.insert(block.end(), 256 - length, 0);
        Put<int16_t>(block, record.font);
        block.push_back(record.face);
        // The filler at 259 is always written as zero, which makes each record 256 + 2 + 1 + 1 + 2
        // + 6 = 268 bytes.
        block.push_back(0);
        Put<int16_t>(block, record.size);
        Put<uint16_t>(block, record.red);
        Put<uint16_t>(block, record.green);
        Put<uint16_t>(block, record.blue);
    }
    return block;
}
