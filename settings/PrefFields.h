#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/CPrefBlock.h"

// How each field of the preference block is stored: its property-list key, its legacy
// record (class and item), its kind and its default.
// kPath is a text kept as raw bytes in the property list (a file reference).
enum class pref_kind_t { kInt, kBool, kText, kPath };

struct pref_field_t {
    const char* key;       // property-list key
    uint32_t legacyClass;  // PREF, or STRG for the texts
    uint32_t legacyItem;
    pref_kind_t kind;
    std::size_t offset;  // in preferences_t
    std::size_t size;    // bytes of the field
    int32_t defaultNumber;
    const char* defaultText;
    int32_t minimum;  // a range when minimum < maximum
    int32_t maximum;
};

const pref_field_t* PrefFields(std::size_t* count);

// The property-list key that tells the block has been written to the property list.
constexpr const char* kUsePlistKey = "kUsePlist";
