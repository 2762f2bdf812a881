// The stored still-picture choice and background colour: what is written reads back, and a
// block that is not one is refused rather than half read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "video/BigEndian.h"
#include "video/ImageOptionsBlock.h"

namespace iob = image_options_block;

TEST(ImageOptionsBlock, WhatIsWrittenReadsBack) {
    // The path is 14 + 80 + 4 = 98 bytes, so only its first 69 bytes come back from the block.
    const std::string longPath = "/home/someone/" + std::string(80, 'p') + ".png";
    const struct {
        uint32_t selector;
        std::string file, folder;
        int32_t seconds;
        std::string fileBack;  // the block keeps a path's first 69 bytes
    } cases[] = {
        {image_options_t::kDefault, "", "", 30, ""},
        {image_options_t::kFile, "/tmp/a.png", "", 5, "/tmp/a.png"},
        {image_options_t::kFolder, "", "/tmp/slides", 120, ""},
        {image_options_t::kFile, longPath, "/x", 1, longPath.substr(0, 69)},
    };
    for (const auto& c : cases) {
        image_options_t options;
        options.selector = c.selector;
        options.file = c.file;
        options.folder = c.folder;
        options.slideSeconds = c.seconds;
        const std::vector<uint8_t> block = iob::Encode(options);
        ASSERT_EQ(block.size(), iob::kSize);
        // The selector is stored big-endian at byte 4, and byte 8 flags whether a file path is
        // stored.
        EXPECT_EQ(be::Get32(&block[4]), c.selector);
        EXPECT_EQ(block[8], c.file.empty() ? 0 : 1);
        const auto back = iob::Decode(block.data(), block.size());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->selector, c.selector);
        EXPECT_EQ(back->file, c.fileBack);
        EXPECT_EQ(back->folder, c.folder);
        EXPECT_EQ(back->slideSeconds, c.seconds);
        // The whole path kept beside the block wins only where the field begins it.
        EXPECT_EQ(iob::ResolveStoredPath(back->file, c.file), c.file);
    }
    EXPECT_EQ(iob::ResolveStoredPath("/tmp/a.png", "/elsewhere/b.png"), "/tmp/a.png");
    EXPECT_EQ(iob::ResolveStoredPath("", "/left/over.png"), "");
}

TEST(ImageOptionsBlock, MalformedBlocksAreRefused) {
    image_options_t options;
    options.selector = image_options_t::kFolder;
    options.folder = "/tmp/slides";
    const std::vector<uint8_t> good = iob::Encode(options);
    const struct {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"empty", {}},
        {"one short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"one long",
         [&] {
             auto b = good;
             b.push_back(0);
             return b;
         }()},
        {"unknown selector",
         [&] {
             auto b = good;
             // Four letters no selector uses; an unknown selector refuses the whole block.
             be::Put32(&b[4], 0x41424344);
             return b;
         }()},
        {"all zero", std::vector<uint8_t>(iob::kSize, 0)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(iob::Decode(c.block.data(), c.block.size())) << c.what;
    EXPECT_FALSE(iob::Decode(nullptr, iob::kSize));
}

TEST(ImageOptionsBlock, OddFieldsAreReadSafely) {
    // The layout is: file flag at 8, file field from 10, folder flag at 80, folder field from 82,
    // slide seconds at 156.
    std::vector<uint8_t> block = iob::Encode(image_options_t{});
    // A path field with no NUL in it is read up to its last byte, never beyond.
    block[8] = 1;
    // With no NUL anywhere in the field, the path read is kPathField − 1 bytes, so the read stops
    // inside the field.
    std::memset(&block[10], 'a', iob::kPathField);
    block[80] = 0;  // not chosen: whatever the field holds is ignored
    std::memset(&block[82], 'b', iob::kPathField);
    const struct {
        int32_t stored, read;
    } seconds[] = {{0, 1}, {-5, 1}, {1, 1}, {86400, 86400}, {0x7FFFFFFF, 86400}};
    for (const auto& s : seconds) {
        be::Put32(&block[156], uint32_t(s.stored));
        const auto options = iob::Decode(block.data(), block.size());
        ASSERT_TRUE(options);
        EXPECT_EQ(options->file, std::string(iob::kPathField - 1, 'a'));
        EXPECT_EQ(options->folder, "");
        EXPECT_EQ(options->slideSeconds, s.read) << s.stored;
    }
}

TEST(ImageOptionsBlock, ColourIsThreeSixteenBitParts) {
    const RGBColor colour{0x1234, 0xABCD, 0xFFFF};
    const std::vector<uint8_t> bytes = iob::EncodeColour(colour);
    // Each part is written as 16 bits big-endian, red first.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF}));
    const auto back = iob::DecodeColour(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->red, colour.red);
    EXPECT_EQ(back->green, colour.green);
    EXPECT_EQ(back->blue, colour.blue);
    // Only exactly six bytes are read as a colour.
    for (size_t size : {size_t(0), size_t(5), size_t(7)})
        EXPECT_FALSE(iob::DecodeColour(std::vector<uint8_t>(size).data(), size)) << size;
}
