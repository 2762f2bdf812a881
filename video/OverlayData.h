#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "video/CGWorld.h"

// The overlay laid over our own camera picture, as the user set it in the overlay dialog and
// as it is stored: 74 bytes, the picture file's path in the first 70 (UTF-8, ended by a zero
// byte), then the weight, the enabled flag, the position code and the size step.
struct OverlayData_t {
    static constexpr size_t kRecordSize = 74;
    static constexpr size_t kFileBytes = 70;
    // Position codes.
    static constexpr int kTopLeft = 1, kTopRight = 2, kBottomLeft = 3, kBottomRight = 4,
                         kCentred = 5;
    // Size steps: 1 the whole picture, each step after it half as wide and high.
    static constexpr int kWholePicture = 1, kSmallestSize = 4;

    std::string overlay_file;    // an absolute path; empty: no picture
    uint8_t overlay_weight = 0;  // the camera picture's share out of 255 under the overlay
    bool overlay_enabled = false;
    uint8_t overlay_position = kTopLeft;
    uint8_t overlay_size = 2;

    bool operator==(const OverlayData_t&) const = default;
};

// The record in `bytes`, or none when it is not one we wrote: a size other than 74 bytes, a
// path without its end or not absolute, or a flag, position or size step out of range.
std::optional<OverlayData_t> ParseOverlayData(const uint8_t* bytes, size_t size);
// The 74 bytes of `data`. A path longer than the record holds is left out (the caller keeps
// it elsewhere; OverlayFileFits tells).
std::vector<uint8_t> OverlayDataBytes(const OverlayData_t& data);
bool OverlayFileFits(const std::string& path);

// `rect` reduced for size step `step`: its width and height halved step − 1 times, its
// top-left corner kept. Steps below 1 leave it whole.
Rect SetOverlayRect(int step, Rect rect);
// Where an overlay of `overlay`'s size goes in `picture` for a position code (2 top right,
// 3 bottom left, 4 bottom right, 5 centred, any other top left), relative to the picture.
Point GetOverlayPosition(int position, const Rect& overlay, const Rect& picture);
