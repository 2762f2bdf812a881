// The overlay's geometry (its size for each step, its place for each position code) and its
// stored 74-byte record, read back whole or refused when damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "video/OverlayData.h"

namespace {

// Step n halves each side n − 1 times. For example, step 3 on 320×240 gives 80×60, and step 4 on
// 176×144 gives 22×18. The top-left corner stays where it was.
TEST(OverlayGeometry, SizeStepsHalveTheRectangleFromItsCorner) {
    struct Case {
        int step;
        Rect rect;
        Rect expected;
    } cases[] = {
        {1, MakeRect(0, 0, 240, 320), MakeRect(0, 0, 240, 320)},  // the whole picture
        {2, MakeRect(0, 0, 240, 320), MakeRect(0, 0, 120, 160)},
        {3, MakeRect(0, 0, 240, 320), MakeRect(0, 0, 60, 80)},  // a quarter each way
        {4, MakeRect(0, 0, 144, 176), MakeRect(0, 0, 18, 22)},
        {2, MakeRect(10, 20, 131, 181), MakeRect(10, 20, 70, 100)},  // odd sides round down
        {0, MakeRect(0, 0, 120, 160), MakeRect(0, 0, 120, 160)},     // below 1: whole
        {-5, MakeRect(0, 0, 120, 160), MakeRect(0, 0, 120, 160)},
        {40, MakeRect(0, 0, 120, 160), MakeRect(0, 0, 0, 0)},  // too many halvings: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // MakeRect takes top, left, bottom, right. For the odd case, the sides 161 and 121 halve
        // to 80 and 60, giving right 100 and bottom 70.
        EXPECT_EQ(SetOverlayRect(c.step, c.rect), c.expected);
    }
}

// Code 1 is top left, 2 top right, 3 bottom left, 4 bottom right and 5 centred. On a 320×240
// picture with an 80×60 overlay, code 2 gives h = 320 − 80 = 240 and code 5 gives (120, 90).
TEST(OverlayGeometry, PositionCodesPlaceTheOverlayInThePicture) {
    const Rect picture = MakeRect(0, 0, 240, 320);
    const Rect odd = MakeRect(0, 0, 144, 176);
    struct Case {
        int code;
        Rect overlay;
        Rect picture;
        int h;
        int v;
    } cases[] = {
        {1, MakeRect(0, 0, 60, 80), picture, 0, 0},
        {2, MakeRect(0, 0, 60, 80), picture, 240, 0},
        {3, MakeRect(0, 0, 60, 80), picture, 0, 180},
        {4, MakeRect(0, 0, 60, 80), picture, 240, 180},
        {5, MakeRect(0, 0, 60, 80), picture, 120, 90},
        {5, MakeRect(0, 0, 37, 45), odd, 65, 53},    // centred rounds toward the corner
        {4, MakeRect(0, 0, 144, 176), odd, 0, 0},    // a whole-picture overlay sits at 0, 0
        {0, MakeRect(0, 0, 60, 80), picture, 0, 0},  // unknown codes: top left
        {9, MakeRect(0, 0, 60, 80), picture, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " in " << c.picture.Width());
        const Point at = GetOverlayPosition(c.code, c.overlay, c.picture);
        EXPECT_EQ(at.h, c.h);
        EXPECT_EQ(at.v, c.v);
    }
}

// Builds the 74-byte record: the path in bytes 0–69, zero-padded, then weight, enabled flag,
// position code and size step in bytes 70–73.
std::vector<uint8_t> Record(const std::string& file, uint8_t weight, uint8_t enabled,
                            uint8_t position, uint8_t size) {
    std::vector<uint8_t> bytes(OverlayData_t::kRecordSize, 0);
    std::memcpy(bytes.data(), file.data(), std::min(file.size(), bytes.size()));
    bytes[70] = weight;
    bytes[71] = enabled;
    bytes[72] = position;
    bytes[73] = size;
    return bytes;
}

TEST(OverlayRecord, WrittenRecordsReadBackAtTheirOffsets) {
    OverlayData_t data;
    data.overlay_file = "/home/ann/Pictures/logo.png";
    data.overlay_weight = 128;
    data.overlay_enabled = true;
    data.overlay_position = OverlayData_t::kBottomRight;
    data.overlay_size = 3;
    const std::vector<uint8_t> bytes = OverlayDataBytes(data);
    // kBottomRight is stored as 4 and enabled as 1, the same values the position and flag fields
    // are checked against when a record is read.
    ASSERT_EQ(bytes, Record(data.overlay_file, 128, 1, 4, 3));
    const std::optional<OverlayData_t> read = ParseOverlayData(bytes.data(), bytes.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, data);

    // The longest path the record holds, and one byte more, which it leaves out.
    data.overlay_file = "/" + std::string(68, 'a');
    EXPECT_TRUE(OverlayFileFits(data.overlay_file));
    EXPECT_EQ(ParseOverlayData(OverlayDataBytes(data).data(), 74)->overlay_file, data.overlay_file);
    data.overlay_file += "b";
    EXPECT_FALSE(OverlayFileFits(data.overlay_file));
    EXPECT_EQ(ParseOverlayData(OverlayDataBytes(data).data(), 74)->overlay_file, "");
}

TEST(OverlayRecord, DamagedRecordsAreRefused) {
    const std::vector<uint8_t> good = Record("/pictures/logo.png", 10, 1, 2, 2);
    std::vector<uint8_t> unterminated = good;
    // All 70 path bytes are non-zero, so the path has no end inside its field.
    std::fill(unterminated.begin(), unterminated.begin() + 70, 'x');
    unterminated[0] = '/';
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"one byte long",
         [&] {
             auto longer = good;
             longer.push_back(0);
             return longer;
         }()},
        {"path without its end", unterminated},
        {"relative path", Record("logo.png", 10, 1, 2, 2)},
        {"enabled neither 0 nor 1", Record("", 10, 2, 2, 2)},
        {"position 0", Record("", 10, 1, 0, 2)},
        {"position 6", Record("", 10, 1, 6, 2)},
        {"size step 0", Record("", 10, 1, 1, 0)},
        {"size step 5", Record("", 10, 1, 1, 5)},
        {"all ones", std::vector<uint8_t>(74, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseOverlayData(c.bytes.data(), c.bytes.size()));
    }
    EXPECT_FALSE(ParseOverlayData(nullptr, 74));
    // Bytes after the path's end are not part of it.
    std::vector<uint8_t> trailing = Record("/a.png", 0, 0, 1, 1);
    // Byte 40 lies after the NUL that ends "/a.png", so it is not read as part of the path.
    trailing[40] = 'z';
    EXPECT_EQ(ParseOverlayData(trailing.data(), trailing.size())->overlay_file, "/a.png");
    // No file at all is a good record.
    EXPECT_TRUE(ParseOverlayData(Record("", 0, 0, 1, 1).data(), 74));
}

}  // namespace
