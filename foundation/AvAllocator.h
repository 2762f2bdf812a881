#pragma once

#include <cstddef>

// Allocation hooks handed to the video library. They carry names of our own so they never
// clash with the library's exported av_malloc family. Requests above the limit are refused,
// which caps what a malformed stream can make a decoder allocate.
constexpr size_t kAvAllocationLimit = 1'228'800;

void* zorvi_av_malloc(size_t size);                // null above the limit
void* zorvi_av_realloc(void* block, size_t size);  // null above the limit (block untouched)
void zorvi_av_free(void* block);                   // null is allowed
