#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// One directory entry, exactly as it is stored as the value of a `reflectors.db` record.
// In memory every number is in host order; on disk `conf_id` and the eight 32-bit fields are
// big-endian and the texts and the padding are kept as they are.
struct reflector_t {
    char name[256];     // NUL-terminated, at most 255 bytes; also the record's key
    char address[256];  // host name or dotted quad, NUL-terminated
    uint16_t conf_id;
    uint8_t padding[2];
    int32_t reserved1;
    int32_t reserved2;
    int32_t reserved3;
    int32_t max_send;  // kbit/s
    int32_t reserved4;
    int32_t max_recv;      // kbit/s
    int32_t last_access;   // seconds since 1970, 0 = never
    int32_t access_count;  // successful connections
};

static_assert(sizeof(reflector_t) == 548, "reflectors.db stores 548-byte records");
static_assert(offsetof(reflector_t, conf_id) == 512);
static_assert(offsetof(reflector_t, reserved1) == 516);
static_assert(offsetof(reflector_t, max_send) == 528);
static_assert(offsetof(reflector_t, max_recv) == 536);
static_assert(offsetof(reflector_t, access_count) == 544);

constexpr size_t kReflectorTextMax = 255;  // bytes of text in `name` and `address`

// The same swap in both directions: before writing a copy, after reading one.
void reflector_hton(reflector_t* record);
void reflector_ntoh(reflector_t* record);

// A stored value (network order) turned into a host-order record: at most 548 bytes are
// taken, a shorter value leaves the rest zero (older entries lack the access fields), and
// both texts end with a NUL whatever the bytes said.
void ReadStoredReflector(const void* bytes, size_t length, reflector_t* record);

// Puts both texts' terminators back in place (the last byte of each field).
void TerminateReflectorTexts(reflector_t* record);

// Copies text into a 256-byte field, cut to 255 bytes, zero-filling the rest.
void SetReflectorText(char (&field)[256], std::string_view text);

// The bytes of a name up to its NUL (at most 255): the record's database key.
std::string_view ReflectorName(const reflector_t& record);

// Removes trailing white space from `name` in place.
void TrimReflectorName(reflector_t* record);

// Names compare as the user reads them: byte order with ASCII letter case ignored, at most
// 255 bytes each. This decides equality in memory and the by-name order; the database key is
// the exact bytes.
int CompareReflectorNames(std::string_view a, std::string_view b);
