/*
 * Checks the reflector text format: ParseReflectorLine reading comma-separated import lines into
 * reflector_t, FormatReflectorLine writing a record back, and ForEachWebListLine cutting a fetched
 * body into lines. The expected field order, name, address, conf id, then reserved1, reserved2,
 * reserved4, max_recv, reserved3 and max_send, differs from the struct order, so the cases list
 * numbers in line order. Parsing and formatting must agree: a formatted line parses back into the
 * same bytes once the two unwritten counters are zeroed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory/ReflectorText.h"
#include "tests/directory/DirectoryTestSupport.h"

namespace {

// One import line and what it must parse into; for a case that should fail, the other fields go
// unchecked.
struct LineCase {
    const char* what;
    std::string line;
    bool parses;
    std::string name;
    std::string address;
    uint16_t confId;
    int32_t numbers[6];  // reserved1, reserved2, reserved4, max_recv, reserved3, max_send
};

TEST(ReflectorText, ReadsImportLines) {
    const std::string longName(300, 'N');
    // Empty fields are skipped, so later fields move left: "Gap,host,,0,0,0,40,0,15,9" reads conf
    // id 0 and then 0, 0, 40, 0, 15, 9. Conf id 65541 keeps 5, 65536 + 5, and 4294967297 wraps to
    // 1.
    const LineCase cases[] = {
        {"LF",
         "One,one.example,7648,1,2,3,60,4,20\n",
         true,
         "One",
         "one.example",
         7648,
         {1, 2, 3, 60, 4, 20}},
        {"CR LF",
         "Two,10.0.0.2,1,0,0,0,40,0,15\r\n",
         true,
         "Two",
         "10.0.0.2",
         1,
         {0, 0, 0, 40, 0, 15}},
        {"no line end, extra fields",
         "X,y,2,0,0,0,5,0,6,extra,more",
         true,
         "X",
         "y",
         2,
         {0, 0, 0, 5, 0, 6}},
        {"too short", "Short,host,1,0,0,0,40,0\n", false, "", "", 0, {}},
        {"empty field makes it short", "Gap,host,,0,0,0,40,0,15\n", false, "", "", 0, {}},
        {"empty field but ten written",
         "Gap,host,,0,0,0,40,0,15,9\n",
         true,
         "Gap",
         "host",
         0,
         {0, 0, 40, 0, 15, 9}},
        {"blank line", "\r\n", false, "", "", 0, {}},
        {"conf id keeps low 16 bits", "C,h,65541,0,0,0,0,0,0", true, "C", "h", 5, {}},
        {"not a number reads 0, signs and spaces",
         "N,h,abc, -7,+8,12x,  40,0,0",
         true,
         "N",
         "h",
         0,
         {-7, 8, 12, 40, 0, 0}},
        {"huge numbers wrap",
         "W,h,1,99999999999999999999,0,0,0,0,4294967297",
         true,
         "W",
         "h",
         1,
         {1661992959 /* 20 nines modulo 2^32 */, 0, 0, 0, 0, 1}},
        {"long texts cut to 255",
         longName + "," + longName + ",0,0,0,0,0,0,0",
         true,
         longName.substr(0, 255),
         longName.substr(0, 255),
         0,
         {}},
        {"leading separators skipped", ",,\rLead,h,1,0,0,0,0,0,0", true, "Lead", "h", 1, {}},
        {"blank name parses (the store skips it)", "   ,h,1,0,0,0,0,0,0", true, "   ", "h", 1, {}},
        {"Mac Roman kept as bytes", "Caf\x8e,h\xa5,0,0,0,0,0,0,0", true, "Caf\x8e", "h\xa5", 0, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        reflector_t record;
        // A failed parse leaves no check on the record's contents.
        ASSERT_EQ(ParseReflectorLine(c.line, &record), c.parses);
        if (!c.parses)
            continue;
        EXPECT_EQ(std::string(ReflectorName(record)), c.name);
        EXPECT_EQ(std::string(record.address), c.address);
        EXPECT_EQ(record.conf_id, c.confId);
        const int32_t read[] = {record.reserved1, record.reserved2, record.reserved4,
                                record.max_recv,  record.reserved3, record.max_send};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(read[i], c.numbers[i]) << "number " << i;
        // Parsing must zero both counters and end both texts at byte 255, even when a 300-byte
        // field is cut.
        EXPECT_EQ(record.last_access, 0);
        EXPECT_EQ(record.access_count, 0);
        EXPECT_EQ(record.name[255], '\0');
        EXPECT_EQ(record.address[255], '\0');
    }
}

TEST(ReflectorText, WritesTheExportLineAndReadsItBack) {
    // The counters get values here only to show they are left out of the line.
    reflector_t record = MakeReflector("Home", "home.example", 7648, 15, 40);
    record.reserved1 = 1;
    record.reserved2 = 2;
    record.reserved3 = 3;
    record.reserved4 = -4;
    record.last_access = 99;
    record.access_count = 7;
    const std::string line = FormatReflectorLine(record);
    EXPECT_EQ(line, "Home,home.example,7648,1,2,-4,40,3,15\n");

    reflector_t back;
    ASSERT_TRUE(ParseReflectorLine(line, &back));
    record.last_access = 0;
    record.access_count = 0;
    // memcmp compares every byte, including those past each text's terminator, so this expects
    // MakeReflector and the parser to leave those bytes equal.
    EXPECT_EQ(std::memcmp(&back, &record, sizeof(record)), 0);
}

// Any byte below 0x20, and 0x7F, ends a line, and runs of them give no empty lines; bytes from
// 0x80 up stay as text. 2100 bytes with no break split into 1023, 1023 and 54.
TEST(ReflectorText, SplitsWebListsAtControlCharacters) {
    const std::string longRun(2100, 'r');
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"LF and CR LF", "a,b\nc,d\r\ne", {"a,b", "c,d", "e"}},
        {"tabs, NUL and DEL separate", std::string("x\ty\0z\x7Fw", 7), {"x", "y", "z", "w"}},
        {"high bytes are printing", "Caf\x8e\xff", {"Caf\x8e\xff"}},
        {"only control characters", "\r\n\r\n\t", {}},
        {"long runs go on as next lines",
         longRun,
         {longRun.substr(0, 1023), longRun.substr(1023, 1023), longRun.substr(2046)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        ForEachWebListLine(reinterpret_cast<const uint8_t*>(c.body.data()), c.body.size(),
                           [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
