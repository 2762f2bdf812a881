#pragma once

// Pictures and figures the video end-to-end tests share: a camera-like scene, its PSNR
// against what a receiver decoded, and numbers read from zorvi-cli's JSON lines.
#include <cmath>
#include <cstdint>
#include <string>

#include "video/CGWorld.h"

// A picture with smooth gradients and a few hard edges, as a camera might see.
inline void DrawScene(CGWorld& image) {
    for (int y = 0; y < image.Height(); ++y) {
        uint32_t* row = image.Row(y);
        for (int x = 0; x < image.Width(); ++x) {
            uint32_t red = uint32_t(x * 255 / image.Width());
            uint32_t green = uint32_t(y * 255 / image.Height());
            uint32_t blue = 96;
            if (x > 100 && x < 200 && y > 60 && y < 160)
                red = green = blue = 230;
            row[x] = 0xFF000000u | red << 16 | green << 8 | blue;
        }
    }
}

// Peak signal-to-noise ratio of `b` against `a` over the three colour channels, in dB.
inline double Psnr(const CGWorld& a, const CGWorld& b) {
    double squares = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            const uint32_t p = a.Row(y)[x];
            const uint32_t q = b.Row(y)[x];
            for (int shift = 0; shift <= 16; shift += 8) {
                const double d = double((p >> shift) & 0xFF) - double((q >> shift) & 0xFF);
                squares += d * d;
            }
        }
    }
    const double mean = squares / (3.0 * a.Width() * a.Height());
    return mean == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}
