#pragma once

#include <cstdint>

#include "video/CGWorld.h"

// The small pixel operations the video pictures rely on. All work in place on the bytes,
// with integer arithmetic, and allocate nothing.

// value × (percent + 100) ÷ 100 when percent ≥ 0, else value × 100 ÷ (100 − percent),
// limited to `maximum`: +100 doubles, −100 halves.
uint32_t brighten(uint32_t value, int percent, uint32_t maximum);

void SetGWorldBrightness(CGWorld& image, int percent);
void ChangeGWorldColors(CGWorld& image, int hue, int saturation, int lightness);

// Blends `source` onto `destination` with its top-left corner at `point`; key-coloured source
// pixels are skipped, and w = weight & 0xFF is the destination's share out of 255.
void DrawTransparent(const CGWorld& source, CGWorld& destination, Point point, uint32_t weight);

// Shrinks `destination` to the largest centred rectangle with the source's aspect ratio.
void AdjustDstRect(const Rect& source, Rect& destination);
// Shrinks `source` to the largest centred rectangle with the destination's aspect ratio.
void AdjustSrcRect(Rect& source, const Rect& destination);

// 16-bit RGB to hue/saturation/lightness and back (all components 0..0xFFFF; hue is the
// fraction of a full turn).
struct HSLColor {
    uint16_t hue = 0;
    uint16_t saturation = 0;
    uint16_t lightness = 0;
};
HSLColor RGB2HSL(RGBColor rgb);
RGBColor HSL2RGB(HSLColor hsl);
