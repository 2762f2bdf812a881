#pragma once

#include <cstdint>

// The directory's sort orders (the pop-up's item numbers).
enum refsortorder_t : int32_t {
    kSortByName = 1,
    kSortByAccessCount = 2,
    kSortByAccessDate = 3,
};

// Comparison functions on two reflector_t records, for CArray::Sort.
int sortbyname(const void* a, const void* b);
// Most connections first; equal counts by name.
int sortbyaccesscount(const void* a, const void* b);
// Latest connection first; equal times by name.
int sortbyaccessdate(const void* a, const void* b);
