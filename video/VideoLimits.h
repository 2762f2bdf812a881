#pragma once

#include <cstddef>

#include "foundation/AvAllocator.h"

// The video library's memory cap: no single block it allocates for a participant's video may
// exceed 640 × 480 × 4 bytes. A compressed frame can never be larger than that either.
inline constexpr size_t kVideoMemoryCap = kAvAllocationLimit;

// The largest picture a participant may announce.
inline constexpr int kMaxDescribedWidth = 640;
inline constexpr int kMaxDescribedHeight = 480;
