/*
 * Encodes and decodes the 160-byte still-picture choice block and the 6-byte colour, and picks
 * between a block's short path and a full path kept beside it. The reserved bytes and the folder
 * id are written as zero and ignored on reading.
 */
#include "video/ImageOptionsBlock.h"

#include <algorithm>
#include <cstring>

#include "video/BigEndian.h"

namespace image_options_block {

namespace {

constexpr size_t kSelector = 4;
constexpr size_t kFileChosen = 8;
constexpr size_t kFile = 10;
constexpr size_t kFolderChosen = 80;
constexpr size_t kFolder = 82;
constexpr size_t kSlideSeconds = 156;

// The block starts zero-filled, so a 100-byte path keeps its first 69 bytes and the field still
// ends in NUL.
void PutPath(uint8_t* field, const std::string& path) {
    // One byte is kept for the NUL that ends the field.
    std::memcpy(field, path.data(), std::min(path.size(), kPathField - 1));
}

// If no NUL appears in the first 69 bytes, all 69 are returned; an earlier NUL ends the path at
// that point.
std::string GetPath(const uint8_t* field) {
    // The last byte is the NUL a field always ends with, whatever a damaged block holds there.
    const auto* end = std::find(field, field + kPathField - 1, uint8_t(0));
    return std::string(reinterpret_cast<const char*>(field), size_t(end - field));
}

}  // namespace

std::vector<uint8_t> Encode(const image_options_t& options) {
    std::vector<uint8_t> block(kSize, 0);
    be::Put32(&block[kSelector], options.selector);
    // An empty path is flagged as unset. Decode leaves a path empty when its flag is 0, whatever
    // the field holds, and treats any nonzero flag as set.
    block[kFileChosen] = options.file.empty() ? 0 : 1;
    PutPath(&block[kFile], options.file);
    block[kFolderChosen] = options.folder.empty() ? 0 : 1;
    PutPath(&block[kFolder], options.folder);
    be::Put32(&block[kSlideSeconds], uint32_t(options.slideSeconds));
    return block;
}

std::optional<image_options_t> Decode(const uint8_t* data, size_t size) {
    if (!data || size != kSize)
        return std::nullopt;
    image_options_t options;
    options.selector = be::Get32(data + kSelector);
    if (options.selector != image_options_t::kDefault &&
        options.selector != image_options_t::kFile && options.selector != image_options_t::kFolder)
        return std::nullopt;
    if (data[kFileChosen])
        options.file = GetPath(data + kFile);
    if (data[kFolderChosen])
        options.folder = GetPath(data + kFolder);
    // The value is read as signed, so a huge stored value is negative and is clamped up: 0 or
    // 0xFFFFFFFF gives 1, and 100000 gives 86400.
    const auto seconds = int32_t(be::Get32(data + kSlideSeconds));
    options.slideSeconds = std::clamp(seconds, kFewestSeconds, kMostSeconds);
    return options;
}

std::vector<uint8_t> EncodeColour(RGBColor colour) {
    std::vector<uint8_t> bytes(kColourSize);
    be::Put16(&bytes[0], colour.red);
    be::Put16(&bytes[2], colour.green);
    be::Put16(&bytes[4], colour.blue);
    return bytes;
}

std::optional<RGBColor> DecodeColour(const uint8_t* data, size_t size) {
    if (!data || size != kColourSize)
        return std::nullopt;
    return RGBColor{be::Get16(data), be::Get16(data + 2), be::Get16(data + 4)};
}

std::string ResolveStoredPath(const std::string& field, const std::string& whole) {
    // A field "/pics/lon" with the whole "/pics/long name.png" yields the whole path. An empty
    // field, or a whole that does not begin with the field, yields the field.
    if (field.empty() || whole.size() < field.size() || whole.compare(0, field.size(), field) != 0)
        return field;
    return whole;
}

}  // namespace image_options_block
