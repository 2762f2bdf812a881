#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 24-byte video description a sender puts into its open/continue records (block type 200)
// while it sends video. Receivers keep all 24 bytes and read only the generation, the size
// and the codec.
struct tamlincolordata_t {
    static constexpr size_t kSize = 24;
    static constexpr uint16_t kBlockType = 200;

    uint16_t record_tag = 64;
    uint16_t codec_generation = 0;
    std::array<uint8_t, 4> constant_bytes{0x14, 0x00, 0x98, 0x00};
    uint16_t height = 0;
    uint16_t width = 0;
    uint32_t codec = 0;
    uint16_t constant_a = 2;
    uint16_t constant_b = 1;
    uint32_t codec_copy = 0;

    bool operator==(const tamlincolordata_t&) const = default;
};

// The block a sender writes: codec 0 and size 0 when it has no source.
tamlincolordata_t MakeColorData(uint32_t codecGeneration, uint16_t height, uint16_t width,
                                uint32_t codec);
std::array<uint8_t, tamlincolordata_t::kSize> EncodeColorData(const tamlincolordata_t& data);
// False (nothing read) unless `length` is exactly 24.
bool ParseColorData(const uint8_t* block, size_t length, tamlincolordata_t& data);
