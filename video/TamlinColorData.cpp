/*
 * Builds, writes and reads the 24-byte video description, each field at a fixed big-endian offset.
 * The tag is at 0, the generation at 2, four raw bytes at 4, the height at 8, the width at 10, the
 * codec at 12, the two constants at 16 and 18, and the codec again at 20.
 */
#include "video/TamlinColorData.h"

#include <cstring>

#include "video/BigEndian.h"

tamlincolordata_t MakeColorData(uint32_t codecGeneration, uint16_t height, uint16_t width,
                                uint32_t codec) {
    tamlincolordata_t data;
    // Only the low 16 bits of the generation are kept: 0x10005 is stored as 5.
    data.codec_generation = uint16_t(codecGeneration);
    data.height = height;
    data.width = width;
    data.codec = codec;
    data.codec_copy = codec;
    return data;
}

std::array<uint8_t, tamlincolordata_t::kSize> EncodeColorData(const tamlincolordata_t& d) {
    std::array<uint8_t, tamlincolordata_t::kSize> out{};
    be::Put16(&out[0], d.record_tag);
    be::Put16(&out[2], d.codec_generation);
    std::memcpy(&out[4], d.constant_bytes.data(), 4);
    be::Put16(&out[8], d.height);
    be::Put16(&out[10], d.width);
    be::Put32(&out[12], d.codec);
    be::Put16(&out[16], d.constant_a);
    be::Put16(&out[18], d.constant_b);
    be::Put32(&out[20], d.codec_copy);
    return out;
}

bool ParseColorData(const uint8_t* block, size_t length, tamlincolordata_t& d) {
    if (!block || length != tamlincolordata_t::kSize)
        return false;
    // Every field, constants included, is read as it stands without checking its value. A block
    // with other constants therefore parses, but compares unequal to what MakeColorData builds.
    d.record_tag = be::Get16(block + 0);
    d.codec_generation = be::Get16(block + 2);
    std::memcpy(d.constant_bytes.data(), block + 4, 4);
    d.height = be::Get16(block + 8);
    d.width = be::Get16(block + 10);
    d.codec = be::Get32(block + 12);
    d.constant_a = be::Get16(block + 16);
    d.constant_b = be::Get16(block + 18);
    d.codec_copy = be::Get32(block + 20);
    return true;
}
