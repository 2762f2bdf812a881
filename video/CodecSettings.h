#pragma once

#include <cstdint>
#include <optional>

// A compressor's settings: codec type and the qualities on the 0..1024 scale.
struct CodecSettings {
    uint32_t codecType = 0;
    int16_t depth = 0;  // 0: the codec's default depth
    uint32_t spatialQuality = 0;
    uint32_t temporalQuality = 0;
    uint32_t frameRate = 0;     // frames per second
    uint32_t keyFrameRate = 0;  // 0: no key-frame interval
    uint32_t dataRate = 0;      // 0: no data-rate limit

    bool operator==(const CodecSettings&) const = default;
};

// The built-in settings for 'h263', 'mjpa' and 'avc1'; none for other types.
std::optional<CodecSettings> GetCodecDefaultSettings(uint32_t codecType);

// What the settings dialog starts from when a compressor has no settings yet: the codec at
// 16 bits with both qualities `quality`, 2 frames per second and a key frame every 4 frames.
CodecSettings PresetCodecSettings(uint32_t codecType, int quality);

// The quality menu of the main window: item 1 → 0, 3 → 512, 4 → 768, 5 → 1024, anything
// else → 256.
int Menu2Quality(int item);

// A quality code as libavcodec's fixed quantiser: 1024 → 2 (best) ... 0 → 31.
int QualityToQscale(uint32_t quality);
// A quality code as libx264's constant rate factor: 1024 → 18 ... 0 → 45.
int QualityToCrf(uint32_t quality);
