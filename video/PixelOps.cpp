/*
 * Adjusts and combines CGWorld pictures of 0xAARRGGBB words in place. Every pixel write goes
 * through pixel::WithRGB, so each pixel keeps its alpha byte. brighten is the shared scaling rule:
 * it is applied to 8-bit channels through a table, and to the 16-bit HSL components that RGB2HSL
 * yields before HSL2RGB converts them back. DrawTransparent clips and blends one picture onto
 * another. The Adjust functions fit one rectangle to the other's aspect ratio.
 */
#include "video/PixelOps.h"

#include <algorithm>
#include <cmath>

uint32_t brighten(uint32_t value, int percent, uint32_t maximum) {
    // The 64-bit product cannot overflow, and int64_t keeps 100 − percent from overflowing for the
    // most negative int. For value 200, +50 gives 300, which is limited to 255; −50 gives 200 ×
    // 100 ÷ 150 = 133.
    uint64_t result;
    if (percent >= 0)
        result = uint64_t(value) * uint64_t(percent + 100) / 100;
    else
        result = uint64_t(value) * 100 / uint64_t(100 - int64_t(percent));
    return uint32_t(std::min<uint64_t>(result, maximum));
}

void SetGWorldBrightness(CGWorld& image, int percent) {
    if (percent == 0 || !image.Initialised())
        return;
    // One table per call: every byte value maps the same way.
    uint8_t table[256];
    for (uint32_t v = 0; v < 256; ++v)
        table[v] = uint8_t(brighten(v, percent, 255));
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.Row(y);
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t p = row[x];
            row[x] = pixel::WithRGB(p, table[pixel::Red(p)], table[pixel::Green(p)],
                                    table[pixel::Blue(p)]);
        }
    }
}

HSLColor RGB2HSL(RGBColor rgb) {
    const double r = rgb.red / 65535.0;
    const double g = rgb.green / 65535.0;
    const double b = rgb.blue / 65535.0;
    const double maxC = std::max({r, g, b});
    const double minC = std::min({r, g, b});
    const double l = (maxC + minC) / 2;
    HSLColor hsl;
    // Lightness is set first because a grey pixel (d = 0) returns with hue and saturation 0. Pure
    // red (65535, 0, 0) gives l = 0.5, s = 1 and h = 0, so lightness is 32768, saturation 65535
    // and hue 0.
    hsl.lightness = uint16_t(std::lround(l * 65535));
    const double d = maxC - minC;
    if (d <= 0)
        return hsl;
    const double s = l < 0.5 ? d / (maxC + minC) : d / (2 - maxC - minC);
    double h;
    if (maxC == r)
        h = (g - b) / d;
    else if (maxC == g)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    h /= 6;
    // The red sector's hue is negative when blue exceeds green; adding one full turn brings it
    // into 0..1.
    if (h < 0)
        h += 1;
    hsl.hue = uint16_t(std::lround(h * 65535));
    hsl.saturation = uint16_t(std::lround(s * 65535));
    return hsl;
}

namespace {

double HueToChannel(double p, double q, double t) {
    // Callers pass h ± 1/3 with h in 0..1, so a single wrap brings t back into 0..1.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

uint16_t ToComponent(double v) {
    // Clamping stops a rounding error just outside 0..1 from wrapping around in the uint16_t.
    return uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

}  // namespace

RGBColor HSL2RGB(HSLColor hsl) {
    const double h = hsl.hue / 65535.0;
    const double s = hsl.saturation / 65535.0;
    const double l = hsl.lightness / 65535.0;
    if (hsl.saturation == 0) {
        const uint16_t v = ToComponent(l);
        return RGBColor{v, v, v};
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return RGBColor{ToComponent(HueToChannel(p, q, h + 1.0 / 3)),
                    ToComponent(HueToChannel(p, q, h)),
                    ToComponent(HueToChannel(p, q, h - 1.0 / 3))};
}

void ChangeGWorldColors(CGWorld& image, int hue, int saturation, int lightness) {
    if ((hue == 0 && saturation == 0 && lightness == 0) || !image.Initialised())
        return;
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.Row(y);
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t p = row[x];
            HSLColor hsl =
                RGB2HSL(RGBColor{uint16_t(pixel::Red(p) * 256), uint16_t(pixel::Green(p) * 256),
                                 uint16_t(pixel::Blue(p) * 256)});
            // Hue is scaled like the other components rather than rotated: +50 moves a hue of 0.5
            // turn to 0.75. Every result is capped at 0xFFFF.
            hsl.hue = uint16_t(brighten(hsl.hue, hue, 0xFFFF));
            hsl.saturation = uint16_t(brighten(hsl.saturation, saturation, 0xFFFF));
            hsl.lightness = uint16_t(brighten(hsl.lightness, lightness, 0xFFFF));
            const RGBColor rgb = HSL2RGB(hsl);
            row[x] = pixel::WithRGB(p, rgb.red >> 8, rgb.green >> 8, rgb.blue >> 8);
        }
    }
}

void DrawTransparent(const CGWorld& source, CGWorld& destination, Point point, uint32_t weight) {
    if (!source.Initialised() || !destination.Initialised())
        return;
    const uint32_t w = weight & 0xFF;
    const uint32_t share = 255 - w;
    const int destWidth = destination.Width();
    const int destHeight = destination.Height();
    // Only the part of the source that lands inside the destination is visited.
    const int yFrom = std::max(0, -int(point.v));
    const int yTo = std::min(source.Height(), destHeight - point.v);
    const int xFrom = std::max(0, -int(point.h));
    const int xTo = std::min(source.Width(), destWidth - point.h);
    for (int y = yFrom; y < yTo; ++y) {
        const uint32_t* sourceRow = source.Row(y);
        uint32_t* destRow = destination.Row(y + point.v);
        for (int x = xFrom; x < xTo; ++x) {
            const uint32_t s = sourceRow[x];
            if (pixel::IsKeyColour(s))
                continue;
            uint32_t& d = destRow[x + point.h];
            const auto mix = [&](uint8_t dc, uint8_t sc) {
                // w = 255 keeps the destination and w = 0 copies the source. With w = 128,
                // destination 200 and source 0, the result is 25600 ÷ 255 = 100. The sum is at
                // most 255 × 255, so the quotient fits a byte.
                return uint8_t((dc * w + sc * share) / 255);
            };
            d = pixel::WithRGB(d, mix(pixel::Red(d), pixel::Red(s)),
                               mix(pixel::Green(d), pixel::Green(s)),
                               mix(pixel::Blue(d), pixel::Blue(s)));
        }
    }
}

void AdjustDstRect(const Rect& source, Rect& destination) {
    const int sw = source.Width();
    const int sh = source.Height();
    const int dw = destination.Width();
    const int dh = destination.Height();
    if (sw <= 0 || sh <= 0)
        return;
    int excessWidth = 0;
    int excessHeight = 0;
    // A 320×240 source into a 400×400 destination: 400 < 533, so excessHeight = 400 − 300 = 100,
    // and 50 comes off the top and off the bottom, leaving 400×300. With an odd excess, the extra
    // pixel stays in.
    if (dw < sw * dh / sh)
        excessHeight = dh - sh * dw / sw;
    else
        excessWidth = dw - sw * dh / sh;
    destination.top += excessHeight / 2;
    destination.bottom -= excessHeight / 2;
    destination.left += excessWidth / 2;
    destination.right -= excessWidth / 2;
}

void AdjustSrcRect(Rect& source, const Rect& destination) {
    const int sh = source.Height();
    const int sw = source.Width();
    const int dh = destination.Height();
    const int dw = destination.Width();
    if (dw <= 0 || dh <= 0)
        return;
    int excessWidth = 0;
    int excessHeight = 0;
    // A 320×240 source for a 100×100 destination: t = 320 and 240 < 320, so excessWidth = 80, and
    // 40 comes off each side, leaving 240×240.
    const int t = sw * dh / dw;
    if (sh < t)
        excessWidth = sw - sh * dw / dh;
    else
        excessHeight = sh - t;
    source.top += excessHeight / 2;
    source.bottom -= excessHeight / 2;
    source.left += excessWidth / 2;
    source.right -= excessWidth / 2;
}
