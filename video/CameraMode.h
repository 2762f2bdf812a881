#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "video/CGWorld.h"

// What a camera offers: per pixel format, its frame sizes and, per size, its frame rates.
struct offered_size_t {
    int width = 0;
    int height = 0;
    std::vector<double> rates;  // frames per second; empty when the device does not say
};
struct offered_format_t {
    uint32_t pixelFormat = 0;  // V4L2_PIX_FMT_*
    std::vector<offered_size_t> sizes;
};

// The mode the camera is asked for.
struct camera_mode_t {
    uint32_t pixelFormat = 0;  // what the device delivers
    int width = 0;
    int height = 0;
    double rate = 0;  // 0: the device's own
    bool operator==(const camera_mode_t&) const = default;
};

// Whether frames of `pixelFormat` are converted here (the others are asked of libv4l2 as
// planar YUV 4:2:0).
bool IsConvertedFormat(uint32_t pixelFormat);

// The mode nearest the wish: among the formats converted here, the smallest size that covers
// `width` × `height` (else the largest), the format higher in our order on a tie; at that
// size the slowest rate not below `rate` (else the fastest). None when nothing is offered.
std::optional<camera_mode_t> ChooseCameraMode(const std::vector<offered_format_t>& offered,
                                              int width, int height, double rate);

// The part of an `a` × `b` camera frame copied into a `pictureWidth` × `pictureHeight`
// picture: the largest rectangle of the picture's shape, made smaller by `zoom` (above 1) and
// moved by `pan` (−100 left edge .. 100 right edge) and `tilt` (100 top .. −100 bottom);
// centred without zoom.
Rect CameraSourceRect(int a, int b, int pictureWidth, int pictureHeight, double zoom, int pan,
                      int tilt);
