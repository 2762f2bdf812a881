#pragma once

#include <cstdint>

// A planar YUV picture: luma in plane 0, Cb in plane 1, Cr in plane 2.
struct YuvPlanes {
    const uint8_t* data[3] = {nullptr, nullptr, nullptr};
    int stride[3] = {0, 0, 0};
};

// Converts planar 4:2:2 (BT.601 studio range, 16.16 fixed point through precomputed tables)
// into `height` rows of `width` pixels with alpha 0; row r starts at destination + r × rowBytes.
// An odd width converts its last pixel alone, never writing past the row.
void yuv422toargb(const YuvPlanes& picture, uint32_t* destination, int rowBytes, int width,
                  int height);
