#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "video/CGWorld.h"
#include "video/CImageFile.h"

// The stored forms of the still-picture choice and of the colour behind still pictures, as
// the settings keep them. The choice is a 160-byte block (big-endian numbers):
//   0 reserved (4) · 4 selector 'DFLT'/'FNAM'/'DNAM' · 8 file chosen (1) · 9 pad ·
//   10 file (70) · 80 folder chosen (1) · 81 pad · 82 folder (70) · 152 folder id (4) ·
//   156 slide seconds (4)
// The file and folder fields hold a path's first 69 bytes, NUL-ended; whoever stores the block
// keeps longer paths whole beside it (ResolveStoredPath). The colour is three 16-bit parts.
namespace image_options_block {

constexpr size_t kSize = 160;
constexpr size_t kPathField = 70;
constexpr size_t kColourSize = 6;
// Slides change at most once a second and at least once a day.
constexpr int32_t kFewestSeconds = 1;
constexpr int32_t kMostSeconds = 24 * 60 * 60;

std::vector<uint8_t> Encode(const image_options_t& options);
// The choice a stored block holds; none when it is not such a block (its size, its selector).
std::optional<image_options_t> Decode(const uint8_t* data, size_t size);

std::vector<uint8_t> EncodeColour(RGBColor colour);
std::optional<RGBColor> DecodeColour(const uint8_t* data, size_t size);

// The path to use for a block's field: `whole` (kept beside the block) when the field is its
// beginning, so a block written by an older program without it still counts; else the field.
std::string ResolveStoredPath(const std::string& field, const std::string& whole);

}  // namespace image_options_block
