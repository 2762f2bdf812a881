/*
 * Converts CodecSettings to and from its fixed 26-byte stored block. Encode writes whatever it is
 * given, while Decode accepts only a block whose codec type is known and whose other fields are
 * within the kMost limits.
 */
#include "video/CodecSettingsBlock.h"

#include "video/BigEndian.h"
#include "video/CodecCodes.h"

namespace codec_settings_block {

std::vector<uint8_t> Encode(const CodecSettings& settings) {
    std::vector<uint8_t> block(kSize);
    be::Put32(&block[0], settings.codecType);
    // Depth goes out as its 16-bit two's-complement bits. Decode casts them back, so a negative
    // depth survives the round trip in bits but is then rejected.
    be::Put16(&block[4], uint16_t(settings.depth));
    be::Put32(&block[6], settings.spatialQuality);
    be::Put32(&block[10], settings.temporalQuality);
    be::Put32(&block[14], settings.frameRate);
    be::Put32(&block[18], settings.keyFrameRate);
    be::Put32(&block[22], settings.dataRate);
    return block;
}

std::optional<CodecSettings> Decode(const uint8_t* data, size_t size) {
    if (!data || size != kSize)
        return std::nullopt;
    CodecSettings settings;
    settings.codecType = be::Get32(&data[0]);
    settings.depth = int16_t(be::Get16(&data[4]));
    settings.spatialQuality = be::Get32(&data[6]);
    settings.temporalQuality = be::Get32(&data[10]);
    settings.frameRate = be::Get32(&data[14]);
    settings.keyFrameRate = be::Get32(&data[18]);
    settings.dataRate = be::Get32(&data[22]);
    const uint32_t type = settings.codecType;
    // Only the three codec types that have built-in defaults pass; a block with a correct layout
    // that names any other type yields none.
    if (type != codec::kMjpa && type != codec::kH263 && type != codec::kAvc1)
        return std::nullopt;
    if (settings.depth < 0 || settings.depth > kMostDepth)
        return std::nullopt;
    if (settings.spatialQuality > kMostQuality || settings.temporalQuality > kMostQuality)
        return std::nullopt;
    if (settings.frameRate > kMostFrameRate || settings.keyFrameRate > kMostKeyFrameInterval ||
        settings.dataRate > kMostDataRate)
        return std::nullopt;
    return settings;
}

}  // namespace codec_settings_block
