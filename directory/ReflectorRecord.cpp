/*
 * Converts reflector_t records between stored network order and host order, and handles their
 * fixed 256-byte text fields: bounded copies, forced terminators, trimming and the case-folded
 * name comparison. ReadStoredReflector zeroes, copies, terminates and then swaps.
 */
#include "directory/ReflectorRecord.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace {

// Swaps all eight 32-bit fields with the given function; the texts and the padding are plain bytes
// and need no swap.
void SwapLongs(reflector_t* record, uint32_t (*swap)(uint32_t)) {
    int32_t* fields[] = {&record->reserved1,   &record->reserved2,   &record->reserved3,
                         &record->max_send,    &record->reserved4,   &record->max_recv,
                         &record->last_access, &record->access_count};
    for (int32_t* field : fields)
        *field = static_cast<int32_t>(swap(static_cast<uint32_t>(*field)));
}

unsigned char FoldCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Caps a view at 255 bytes, so two 300-byte names that differ only at byte 280 compare as 0.
std::string_view Bounded(std::string_view text) {
    return text.substr(0, std::min(text.size(), kReflectorTextMax));
}

bool IsTrailingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

void reflector_hton(reflector_t* record) {
    record->conf_id = htons(record->conf_id);
    SwapLongs(record, htonl);
}

void reflector_ntoh(reflector_t* record) {
    record->conf_id = ntohs(record->conf_id);
    SwapLongs(record, ntohl);
}

void ReadStoredReflector(const void* bytes, size_t length, reflector_t* record) {
    std::memset(record, 0, sizeof(*record));
    if (bytes)
        std::memcpy(record, bytes, std::min(length, sizeof(*record)));
    // The terminators are forced because stored bytes may lack a NUL; the swap after this touches
    // only the numbers.
    TerminateReflectorTexts(record);
    reflector_ntoh(record);
}

void TerminateReflectorTexts(reflector_t* record) {
    record->name[kReflectorTextMax] = '\0';
    record->address[kReflectorTextMax] = '\0';
}

void SetReflectorText(char (&field)[256], std::string_view text) {
    text = Bounded(text);
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, text.data(), text.size());
}

std::string_view ReflectorName(const reflector_t& record) {
    return std::string_view(record.name, strnlen(record.name, kReflectorTextMax));
}

void TrimReflectorName(reflector_t* record) {
    size_t length = ReflectorName(*record).size();
    // Stops on an empty name; each removed byte becomes NUL, so no trailing space stays in the
    // key.
    while (length > 0 && IsTrailingSpace(record->name[length - 1]))
        record->name[--length] = '\0';
}

int CompareReflectorNames(std::string_view a, std::string_view b) {
    a = Bounded(a);
    b = Bounded(b);
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char left = FoldCase(static_cast<unsigned char>(a[i]));
        const unsigned char right = FoldCase(static_cast<unsigned char>(b[i]));
        if (left != right)
            return left < right ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // A name that is a prefix of the other sorts first, so "abc" comes before "ABCD".
    return a.size() < b.size() ? -1 : 1;
}
