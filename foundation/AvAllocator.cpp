#include "foundation/AvAllocator.h"

#include <cstdlib>

void* zorvi_av_malloc(size_t size) {
    if (size > kAvAllocationLimit)
        return nullptr;
    // A zero-byte request still yields a block, as the library expects.
    return std::malloc(size ? size : 1);
}

void* zorvi_av_realloc(void* block, size_t size) {
    if (size > kAvAllocationLimit)
        return nullptr;
    return std::realloc(block, size ? size : 1);
}

void zorvi_av_free(void* block) {
    std::free(block);
}
