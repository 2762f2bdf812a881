#pragma once

#include <cstdint>

#include "video/BigEndian.h"

// Wire codes of the video codecs (four-character codes, big-endian).
namespace codec {
inline constexpr uint32_t kMJPG = FourCC("MJPG");
inline constexpr uint32_t kMjpgLower = FourCC("mjpg");
inline constexpr uint32_t kVX1K = FourCC("VX1K");
inline constexpr uint32_t kVx1kLower = FourCC("vx1k");
inline constexpr uint32_t kAVC1 = FourCC("AVC1");
inline constexpr uint32_t kAvc1 = FourCC("avc1");
inline constexpr uint32_t kH263 = FourCC("h263");
inline constexpr uint32_t kH264 = FourCC("H264");
inline constexpr uint32_t kMjpa = FourCC("mjpa");
inline constexpr uint32_t kAvcC = FourCC("avcC");
}  // namespace codec

// Wire code → the four characters shown in the participant's codec column.
uint32_t fourcc2codec(uint32_t code);
// Internal codec type of a local compressor → its wire code.
uint32_t codec2fourcc(uint32_t type);
