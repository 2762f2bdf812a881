// The stored compressor settings: what is written reads back, and a block that is not one
// (or asks for what no compressor of ours can do) is refused, so the defaults apply instead.
#include <gtest/gtest.h>

#include <vector>

#include "video/BigEndian.h"
#include "video/CodecCodes.h"
#include "video/CodecSettingsBlock.h"

namespace csb = codec_settings_block;

namespace {

// Each field differs from its neighbours, so a block that swapped or dropped a field would not
// read back equal.
CodecSettings Sample() {
    CodecSettings settings;
    settings.codecType = codec::kAvc1;
    settings.depth = 16;
    settings.spatialQuality = 768;
    settings.temporalQuality = 512;
    settings.frameRate = 15;
    settings.keyFrameRate = 30;
    settings.dataRate = 64 * 1024;
    return settings;
}

}  // namespace

// The three samples cover hand-set values, a compressor's defaults and a preset for a given data
// rate. For each one the block has a fixed size and starts with the codec code, big-endian.
TEST(CodecSettingsBlock, WhatIsWrittenReadsBack) {
    for (const CodecSettings& settings : {Sample(), *GetCodecDefaultSettings(codec::kMjpa),
                                          PresetCodecSettings(codec::kH263, 1024)}) {
        const std::vector<uint8_t> block = csb::Encode(settings);
        ASSERT_EQ(block.size(), csb::kSize);
        EXPECT_EQ(be::Get32(&block[0]), settings.codecType);
        // Decode yields an optional that compares equal to the settings it came from only when
        // every field survived the round trip.
        EXPECT_EQ(csb::Decode(block.data(), block.size()), settings);
    }
}

// Each case starts from a good block and spoils one thing at a time, so a refusal can only come
// from that change.
TEST(CodecSettingsBlock, MalformedBlocksAreRefused) {
    const std::vector<uint8_t> good = csb::Encode(Sample());
    // Writes a 32-bit or, when `wide` is false, a 16-bit big-endian value at byte `at` of a copy
    // of the good block. Depth is the one 16-bit field: offsets 4 (depth), 6, 10, 14, 18 and 22
    // follow from that.
    const auto with = [&](size_t at, uint32_t value, bool wide = true) {
        std::vector<uint8_t> block = good;
        if (wide)
            be::Put32(&block[at], value);
        else
            be::Put16(&block[at], uint16_t(value));
        return block;
    };
    // The block's length must be exactly kSize: one byte short and one byte over are both refused.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    const struct {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"empty", {}},
        {"one short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"one long", longer},
        {"no codec", with(0, 0)},
        {"codec without an encoder", with(0, FourCC("cvid"))},
        {"negative depth", with(4, 0xFFFF, false)},
        {"depth too deep", with(4, 33, false)},
        {"spatial quality too high", with(6, 1025)},
        {"temporal quality too high", with(10, 0xFFFFFFFF)},
        {"frame rate too high", with(14, 61)},
        {"key frames too far apart", with(18, 601)},
        {"data rate too high", with(22, csb::kMostDataRate + 1)},
    };
    // Depth is refused at 0xFFFF, read as a negative 16-bit number, and at 33. The other limits
    // sit just past the largest accepted value: 1024 spatial quality, 60 frames, 600 frames
    // between key frames and kMostDataRate.
    for (const auto& c : cases)
        EXPECT_FALSE(csb::Decode(c.block.data(), c.block.size())) << c.what;
    // A null pointer is refused even when the stated length is right.
    EXPECT_FALSE(csb::Decode(nullptr, csb::kSize));
}
