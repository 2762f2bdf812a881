/*
 * Comparison callbacks that view each item as a reflector_t. The count order and the date order
 * put larger values first and fall back to the case-insensitive name order, so ties sort
 * alphabetically.
 */
#include "directory/ReflectorSort.h"

#include "directory/ReflectorRecord.h"

namespace {

const reflector_t& Record(const void* item) {
    return *static_cast<const reflector_t*>(item);
}

// Larger values first.
int Descending(int32_t a, int32_t b) {
    if (a == b)
        return 0;
    // Comparing instead of subtracting keeps extreme values such as INT32_MIN from overflowing.
    return a > b ? -1 : 1;
}

}  // namespace

int sortbyname(const void* a, const void* b) {
    return CompareReflectorNames(ReflectorName(Record(a)), ReflectorName(Record(b)));
}

int sortbyaccesscount(const void* a, const void* b) {
    const int byCount = Descending(Record(a).access_count, Record(b).access_count);
    return byCount != 0 ? byCount : sortbyname(a, b);
}

int sortbyaccessdate(const void* a, const void* b) {
    const int byDate = Descending(Record(a).last_access, Record(b).last_access);
    return byDate != 0 ? byDate : sortbyname(a, b);
}
