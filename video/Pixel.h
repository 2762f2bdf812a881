#pragma once

#include <cstdint>

// Channel accessors for the native-order 0xAARRGGBB pixel word; pixel code never depends on
// the byte order in memory.
// For loops over every pixel: no coverage tracing in the fuzzing build, where a callback per
// comparison costs many times the loop and tells nothing about the input's structure.
#if defined(__clang__)
#define ZORVI_PIXEL_LOOP __attribute__((no_sanitize("coverage")))
#else
#define ZORVI_PIXEL_LOOP
#endif

namespace pixel {

constexpr uint8_t Alpha(uint32_t p) {
    return uint8_t(p >> 24);
}
constexpr uint8_t Red(uint32_t p) {
    return uint8_t(p >> 16);
}
constexpr uint8_t Green(uint32_t p) {
    return uint8_t(p >> 8);
}
constexpr uint8_t Blue(uint32_t p) {
    return uint8_t(p);
}
constexpr uint32_t Make(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}
constexpr uint32_t WithRGB(uint32_t p, uint8_t r, uint8_t g, uint8_t b) {
    return Make(Alpha(p), r, g, b);
}
// Red 0, green 0, blue 255 counts as transparent when one image is blended onto another.
constexpr bool IsKeyColour(uint32_t p) {
    return (p & 0x00FFFFFFu) == 0x000000FFu;
}

}  // namespace pixel
