#pragma once

#include <cstdint>

// Face bits of a text style.
enum : uint8_t {
    kFacePlain = 0,
    kFaceBold = 1,
    kFaceItalic = 2,
    kFaceUnderline = 4,
};

// A run's style: font family number (0 = the pane's font), face bits, size in points and a
// colour of 16 bits per channel.
struct TextStyle {
    int16_t font = 0;
    uint8_t face = kFacePlain;
    int16_t size = 12;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;

    bool operator==(const TextStyle&) const = default;
};
