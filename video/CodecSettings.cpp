/*
 * Builds compressor settings and converts the 0..1024 quality scale to and from menu items and
 * encoder parameters.
 */
#include "video/CodecSettings.h"

#include <algorithm>

#include "video/CodecCodes.h"

std::optional<CodecSettings> GetCodecDefaultSettings(uint32_t codecType) {
    CodecSettings settings;
    settings.codecType = codecType;
    // Motion JPEG has no temporal quality and no key-frame interval; depth stays 0, which means
    // the codec's default.
    if (codecType == codec::kMjpa) {
        settings.spatialQuality = 256;
        settings.temporalQuality = 0;
        settings.frameRate = 8;
        return settings;
    }
    if (codecType == codec::kH263 || codecType == codec::kAvc1) {
        settings.spatialQuality = 512;
        settings.temporalQuality = 512;
        settings.frameRate = 15;
        settings.keyFrameRate = 30;
        return settings;
    }
    return std::nullopt;
}

CodecSettings PresetCodecSettings(uint32_t codecType, int quality) {
    // Out-of-range qualities are clamped: 2000 becomes 1024 and -5 becomes 0.
    const uint32_t clamped = uint32_t(std::clamp(quality, 0, 1024));
    CodecSettings settings;
    settings.codecType = codecType;
    settings.depth = 16;
    settings.spatialQuality = clamped;
    settings.temporalQuality = clamped;
    settings.frameRate = 2;
    settings.keyFrameRate = 4;
    return settings;
}

int Menu2Quality(int item) {
    switch (item) {
        case 1:
            return 0;
        case 3:
            return 512;
        case 4:
            return 768;
        case 5:
            return 1024;
        default:
            return 256;
    }
}

int QualityToQscale(uint32_t quality) {
    const uint32_t q = std::min<uint32_t>(quality, 1024);
    // Capping at 1024 first keeps the product small, and adding 512 rounds to the nearest step:
    // 1024 gives 31-29=2, 512 gives 31-15=16 and 0 gives 31.
    return 31 - int((q * 29 + 512) / 1024);
}

int QualityToCrf(uint32_t quality) {
    const uint32_t q = std::min<uint32_t>(quality, 1024);
    // This one truncates instead of rounding: 512 gives 45-13=32.
    return 45 - int(q * 27 / 1024);
}
