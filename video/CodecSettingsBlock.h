#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "video/CodecSettings.h"

// The stored form of a compressor's settings, a 26-byte block (big-endian numbers):
//   0 codec type (4) · 4 depth (2) · 6 spatial quality (4) · 10 temporal quality (4) ·
//   14 frames per second (4) · 18 key-frame interval (4) · 22 data-rate limit, bytes/s (4)
namespace codec_settings_block {

constexpr size_t kSize = 26;
// The most a stored block may ask for; beyond these it was not written by us.
constexpr uint32_t kMostQuality = 1024;
constexpr int16_t kMostDepth = 32;
constexpr uint32_t kMostFrameRate = 60;
constexpr uint32_t kMostKeyFrameInterval = 600;
constexpr uint32_t kMostDataRate = 100'000 * 1024;

std::vector<uint8_t> Encode(const CodecSettings& settings);
// The settings a stored block holds; none when it is not such a block (its size, a codec we
// have no encoder for, a value out of range).
std::optional<CodecSettings> Decode(const uint8_t* data, size_t size);

}  // namespace codec_settings_block
