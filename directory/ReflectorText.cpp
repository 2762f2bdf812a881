#include "directory/ReflectorText.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kFieldCount = 9;

bool IsSeparator(char c) {
    return c == ',' || c == '\r' || c == '\n';
}

using Fields = std::array<std::string_view, kFieldCount>;

// Up to kFieldCount fields, into a fixed array: a web list calls this once per line, so no
// allocation. Separators at the start, at the end and in runs make no empty field. Returns how
// many fields were found.
size_t SplitFields(std::string_view line, Fields* fields) {
    const char* at = line.data();
    const char* const end = at + line.size();
    size_t count = 0;
    while (count < fields->size()) {
        while (at != end && IsSeparator(*at))
            ++at;
        if (at == end)
            break;
        const char* const start = at;
        while (at != end && !IsSeparator(*at))
            ++at;
        (*fields)[count++] = std::string_view(start, static_cast<size_t>(at - start));
    }
    return count;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// atoi's reading (white space, a sign, digits up to the first other byte; no number is 0),
// with the value taken modulo 2^32 so that no input overflows.
int32_t ReadNumber(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    uint32_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = value * 10u + static_cast<uint32_t>(text[at] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

bool IsPrinting(uint8_t c) {
    return c >= 0x20 && c != 0x7F;
}

}  // namespace

bool ParseReflectorLine(std::string_view line, reflector_t* record) {
    Fields fields;
    if (SplitFields(line, &fields) < kFieldCount)
        return false;
    std::memset(record, 0, sizeof(*record));
    SetReflectorText(record->name, fields[0]);
    SetReflectorText(record->address, fields[1]);
    record->conf_id = static_cast<uint16_t>(ReadNumber(fields[2]));
    record->reserved1 = ReadNumber(fields[3]);
    record->reserved2 = ReadNumber(fields[4]);
    record->reserved4 = ReadNumber(fields[5]);
    record->max_recv = ReadNumber(fields[6]);
    record->reserved3 = ReadNumber(fields[7]);
    record->max_send = ReadNumber(fields[8]);
    return true;
}

std::string FormatReflectorLine(const reflector_t& record) {
    std::string line(ReflectorName(record));
    line += ',';
    line.append(record.address, strnlen(record.address, kReflectorTextMax));
    char numbers[160];
    std::snprintf(numbers, sizeof(numbers), ",%d,%d,%d,%d,%d,%d,%d\n",
                  static_cast<int>(record.conf_id), record.reserved1, record.reserved2,
                  record.reserved4, record.max_recv, record.reserved3, record.max_send);
    line += numbers;
    return line;
}

void ForEachWebListLine(const uint8_t* bytes, size_t length,
                        const std::function<void(std::string_view)>& line) {
    if (!bytes)
        return;
    size_t at = 0;
    while (at < length) {
        if (!IsPrinting(bytes[at])) {
            ++at;
            continue;
        }
        const size_t start = at;
        while (at < length && IsPrinting(bytes[at]) && at - start < kReflectorLineMax)
            ++at;
        line(std::string_view(reinterpret_cast<const char*>(bytes) + start, at - start));
    }
}
