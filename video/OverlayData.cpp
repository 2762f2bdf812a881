/*
 * Parses and writes the fixed-size overlay record: a NUL-ended absolute file path, followed by
 * weight, enabled, position and size bytes. It also works out how large an overlay is drawn and
 * where it sits in the picture.
 */
#include "video/OverlayData.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kWeightAt = 70, kEnabledAt = 71, kPositionAt = 72, kSizeAt = 73;
// Halving a 16-bit side more often than this leaves nothing.
constexpr int kMostShift = 15;

}  // namespace

std::optional<OverlayData_t> ParseOverlayData(const uint8_t* bytes, size_t size) {
    if (!bytes || size != OverlayData_t::kRecordSize)
        return std::nullopt;
    const auto* file = reinterpret_cast<const char*>(bytes);
    // strnlen stops at the end of the field, so a field with no NUL is rejected instead of being
    // read past.
    const size_t length = strnlen(file, OverlayData_t::kFileBytes);
    if (length == OverlayData_t::kFileBytes)
        return std::nullopt;
    // A relative path would depend on where the program was started.
    if (length > 0 && file[0] != '/')
        return std::nullopt;
    const uint8_t enabled = bytes[kEnabledAt];
    const uint8_t position = bytes[kPositionAt];
    const uint8_t sizeStep = bytes[kSizeAt];
    // Weight may be any byte. Enabled must be 0 or 1, and position and size step must lie within
    // their named ranges.
    if (enabled > 1 || position < OverlayData_t::kTopLeft || position > OverlayData_t::kCentred ||
        sizeStep < OverlayData_t::kWholePicture || sizeStep > OverlayData_t::kSmallestSize)
        return std::nullopt;
    OverlayData_t data;
    data.overlay_file.assign(file, length);
    data.overlay_weight = bytes[kWeightAt];
    data.overlay_enabled = enabled == 1;
    data.overlay_position = position;
    data.overlay_size = sizeStep;
    return data;
}

bool OverlayFileFits(const std::string& path) {
    // A path fits when it leaves room for the ending NUL and has no NUL inside it that would cut
    // it short on reading.
    return path.size() < OverlayData_t::kFileBytes && path.find('\0') == std::string::npos;
}

std::vector<uint8_t> OverlayDataBytes(const OverlayData_t& data) {
    std::vector<uint8_t> bytes(OverlayData_t::kRecordSize, 0);
    // A path that does not fit leaves the field all zero, which reads back as no file.
    if (OverlayFileFits(data.overlay_file))
        std::copy(data.overlay_file.begin(), data.overlay_file.end(), bytes.begin());
    bytes[kWeightAt] = data.overlay_weight;
    bytes[kEnabledAt] = data.overlay_enabled ? 1 : 0;
    bytes[kPositionAt] = data.overlay_position;
    bytes[kSizeAt] = data.overlay_size;
    return bytes;
}

Rect SetOverlayRect(int step, Rect rect) {
    // Each step past 1 halves both sides, measured from the top-left corner, so step 3 turns a
    // 640×480 rect into 160×120. Steps of 1 or less keep the whole rect.
    const int shift = std::clamp(step - 1, 0, kMostShift);
    rect.right = int16_t(rect.left + (rect.Width() >> shift));
    rect.bottom = int16_t(rect.top + (rect.Height() >> shift));
    return rect;
}

Point GetOverlayPosition(int position, const Rect& overlay, const Rect& picture) {
    // Results are offsets from the picture's top-left corner, vertical first. For a 160×120
    // overlay on a 640×480 picture, centred gives (180, 240). An overlay larger than the picture
    // gives negative offsets, and top-left or an unknown position gives (0, 0).
    const int across = picture.Width() - overlay.Width();
    const int down = picture.Height() - overlay.Height();
    switch (position) {
        case OverlayData_t::kTopRight:
            return Point{0, int16_t(across)};
        case OverlayData_t::kBottomLeft:
            return Point{int16_t(down), 0};
        case OverlayData_t::kBottomRight:
            return Point{int16_t(down), int16_t(across)};
        case OverlayData_t::kCentred:
            return Point{int16_t(down / 2), int16_t(across / 2)};
        default:
            return Point{0, 0};
    }
}
