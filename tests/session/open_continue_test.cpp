/*
 * Pins down the open-continue record: the exact bytes built for a known first record and for a
 * close record, a build-then-parse round trip, the checks applied to records from peers, the walk
 * over the block table that follows the entries, and which differences the change detector
 * reports. FirstRecord gives a fixed baseline that each test edits, Build turns it into trimmed
 * bytes, and Received hand-assembles peer records with chosen entry counts, lengths and block
 * bytes. A record is a 56-byte fixed part, then 12 bytes per entry, then blocks, each headed by a
 * two-byte type and a two-byte payload length.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/COCChangeDetector.h"
#include "session/OpenContinue.h"
#include "session/WireBytes.h"

namespace {

uint32_t Ip(const char* dotted) {
    return inet_addr(dotted);
}

oc_build_t FirstRecord() {
    // Baseline with no entries, audio or video; it builds to exactly 112 bytes, the size the
    // length tests subtract.
    oc_build_t build;
    build.source = {7649, Ip("192.168.1.20"), 1};
    build.conferenceId = 0;
    build.version = 1;
    build.nickname = "Ann";
    build.sendMode = 0;
    build.buildInfo = BuildInformation(false);
    build.versionText = "V";
    build.rateReport = {1, 300, 0, 1, 400, 0};
    return build;
}

std::vector<uint8_t> Build(const oc_build_t& build) {
    // The 0xEE fill means any byte inside the record that the builder leaves unwritten shows up in
    // byte comparisons; the buffer is then cut to the length BuildOpenContinue returns.
    std::vector<uint8_t> buffer(2048, 0xEE);
    buffer.resize(BuildOpenContinue(build, buffer));
    return buffer;
}

TEST(OpenContinue, FirstFullRecordBytes) {
    const std::vector<uint8_t> expected = {
        // header: to the reflector, conference 0, from 192.168.1.20:7649, sequence 1
        0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x1D, 0xE1, 0xC0, 0xA8, 0x01,
        0x14, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x65, 0x00, 0x70,
        // entry count 0, record version 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
        // name "Ann" in its 20-byte field
        0x03, 'A', 'n', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // send mode, reserved 1, capabilities (no audio, no RTP), protocol level
        0x00, 0x01, 0xA4, 0x28,
        // block 1: application identity
        0x00, 0x01, 0x00, 0x16, 0x00, 0x03, 0x00, 0x03, 0x00, 0x00, 'K', 'V', 't', 'k', 0x00, 0x01,
        'T', 'M', 'p', 'c', 0x00, 0x02, 'Z', 'o', 'r', 'v',
        // block 4: build information and version text
        0x00, 0x04, 0x00, 0x0A, 0x01, 0x00, 0x50, 0x7B, 0xD5, 0x03, 0x13, 0x00, 'V', 0x00,
        // block 3: rate report
        0x00, 0x03, 0x00, 0x0C, 0x00, 0x01, 0x01, 0x2C, 0x00, 0x00, 0x00, 0x01, 0x01, 0x90, 0x00,
        0x00};
    // 112 = 56 fixed + 26 identity block + 14 version block + 16 rate report, with no entries.
    ASSERT_EQ(expected.size(), 112u);
    EXPECT_EQ(Build(FirstRecord()), expected);
}

TEST(OpenContinue, CloseRecordIsTheFixedPartAlone) {
    oc_build_t build = FirstRecord();
    build.message = kMessageClose;
    const clientinfo_t entries[2] = {{Ip("10.1.1.1"), 7, 0, 1, 1, 0, 0},
                                     {Ip("10.1.1.2"), 7, 0, 1, 1, 0, 0}};
    build.entries = entries;
    // A close message keeps only the 56-byte fixed part: the two entries given are neither counted
    // nor written and no blocks follow, but the name and capabilities bytes are still filled in.
    const auto bytes = Build(build);
    ASSERT_EQ(bytes.size(), 56u);
    const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 32);
    const std::vector<uint8_t> expected = {0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0x00, 0x01, 0x1D, 0xE1, 0xC0, 0xA8, 0x01, 0x14,
                                           0x00, 0x00, 0x00, 0x01, 0x00, 0x06,  // message 6
                                           0x00, 0x65, 0x00, 0x38,              // length 56
                                           0x00, 0x00,                          // no entries
                                           0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(header, expected);
    EXPECT_EQ(bytes[kOCName], 3);
    EXPECT_EQ(bytes[kOCCapabilities], 0xA4);
}

TEST(OpenContinue, RoundTripWithEntryAudioVideoAndLongName) {
    oc_build_t build = FirstRecord();
    build.nickname = "A name longer than nineteen";
    build.sendMode = kSendModeVideo;
    build.hasAudio = true;
    build.rtpProtocol = true;
    build.videoDescription.emplace();
    build.videoDescription->fill(0x5A);
    build.audioDescription = std::array<uint8_t, 4>{4, 3, 2, 1};
    const clientinfo_t entry{Ip("10.1.1.1"), 0x0F, 7, 1, 1, 300, 299};
    build.entries = std::span(&entry, 1);
    build.versionText = "Zorvi 1.1a8 (en)\r\nsecond line";
    const auto bytes = Build(build);
    // 56 fixed, 12 for the one entry, 26 identity block, then the version block's 4-byte head, 8
    // build bytes, the 29-character text and its terminating zero, the 16-byte rate report, and
    // video and audio blocks of 28 and 8 bytes.
    ASSERT_EQ(bytes.size(), 56u + 12 + 26 + 4 + 8 + 29 + 1 + 16 + 28 + 8);

    auto record = ParseOpenContinue(bytes);
    ASSERT_TRUE(record);
    // The name field keeps 19 characters, so the 27-character nickname comes back cut.
    EXPECT_EQ(record->fixed.Name(), "A name longer than ");
    EXPECT_EQ(record->fixed.capabilities, 0xA7);
    EXPECT_EQ(record->fixed.protocol_level, 0x29);
    EXPECT_EQ(record->fixed.send_mode, 200);
    ASSERT_TRUE(record->entry);
    EXPECT_EQ(*record->entry, entry);
    ASSERT_TRUE(record->rateReport);
    EXPECT_EQ(record->rateReport->max_recv, 400);
    ASSERT_TRUE(record->versionData);
    // FirstLine stops at the \r\n, leaving out the second line.
    EXPECT_EQ(record->versionData->FirstLine(), "Zorvi 1.1a8 (en)");
    ASSERT_TRUE(record->videoDescription);
    EXPECT_EQ((*record->videoDescription)[23], 0x5A);
    ASSERT_TRUE(record->audioDescription);
    EXPECT_EQ((*record->audioDescription)[0], 4);
}

TEST(OpenContinue, CapabilitiesAndBuildInformation) {
    // In each pair the second argument clears 0x20 (0xA7 versus 0x87), and the first argument sets
    // the low two bits (0xA7 versus 0xA4).
    EXPECT_EQ(CapabilitiesFor(true, false), 0xA7);
    EXPECT_EQ(CapabilitiesFor(false, false), 0xA4);
    EXPECT_EQ(CapabilitiesFor(true, true), 0x87);
    EXPECT_EQ(CapabilitiesFor(false, true), 0x84);
    EXPECT_EQ(BuildInformation(true)[2], 0xC1);
}

TEST(OpenContinue, VersionTextIsCutTo79Characters) {
    // Four lines joined by \n: the version with the language tag, then the link, then two fixed
    // lines.
    EXPECT_EQ(MakeVersionText("(en)", "https://zorvi.example.org/"),
              "Zorvi 1.1a8 (en)\nhttps://zorvi.example.org/\nZorvi MacOS X (x86)\nDec 21 2006");
    EXPECT_EQ(MakeVersionText("(en)", std::string(200, 'x')).size(), 79u);
}

TEST(OpenContinue, OwnRecordNeverExceedsTheMaximumDatagramLength) {
    // 200 entries are more than either limit can hold, so the builder must drop some.
    std::vector<clientinfo_t> roster(200, clientinfo_t{Ip("10.9.9.9"), 7, 7, 1, 1, 0, 0});
    for (size_t maxLength : {400u, 1472u}) {
        oc_build_t build = FirstRecord();
        build.entries = roster;
        build.maxLength = maxLength;
        const auto bytes = Build(build);
        SCOPED_TRACE(maxLength);
        EXPECT_LE(bytes.size(), maxLength);
        EXPECT_GT(bytes.size() + 12, maxLength);  // as many entries as fit
        ASSERT_TRUE(CheckOpenContinue(bytes));
        const size_t count = wire::GetU16(bytes.data() + kOCEntryCount);
        // Entries fill the space left after the 112 bytes of fixed part and blocks: for 400, (400
        // − 112) / 12 = 24 entries and exactly 400 bytes; for 1472, 113 entries and 1468 bytes, 4
        // short of room for another.
        EXPECT_EQ(count, (maxLength - 112) / 12);
        // All three blocks still follow the shortened entry list, so entries are dropped, never
        // blocks.
        EXPECT_EQ(WalkOpenContinueBlocks(bytes, uint16_t(count)).size(), 3u);
    }
}

// A received record: fixed part, `entries` zero entries, then raw block bytes.
std::vector<uint8_t> Received(uint16_t entries, std::vector<uint8_t> blocks, int lengthDelta = 0,
                              uint8_t nameLength = 3) {
    // The fixed part and entries are zero-filled; lengthDelta makes the header length disagree
    // with the real size, and nameLength sets the name's length byte.
    std::vector<uint8_t> bytes(56 + 12 * entries, 0);
    bytes.insert(bytes.end(), blocks.begin(), blocks.end());
    korvana_hdr_t header;
    header.data_type = 101;
    header.message = 1;
    header.length = uint16_t(int(bytes.size()) + lengthDelta);
    EncodeHeader(header, bytes.data());
    wire::PutU16(bytes.data() + kOCEntryCount, entries);
    bytes[kOCName] = nameLength;
    return bytes;
}

TEST(OpenContinue, ReceivedRecordChecks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // One entry needs 68 bytes. This record has 67 and its header says 67, so the length matches
    // the size and only the entry count is wrong.
    auto truncated = Received(1, {});
    truncated.pop_back();
    wire::PutU16(truncated.data() + kHdrLength, 67);
    // Consistent with itself at 50 bytes, but shorter than the 56-byte fixed part.
    auto shortRecord = Received(0, {});
    shortRecord.resize(50);
    wire::PutU16(shortRecord.data() + kHdrLength, 50);
    const Case cases[] = {
        {"one entry, no blocks, 68 bytes", Received(1, {}), true},
        {"one entry claimed in 67 bytes", truncated, false},
        {"size differs from length", Received(0, {0, 0, 0, 0}, -4), false},
        {"shorter than the fixed part", shortRecord, false},
        {"close record", Received(0, {}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In every case the parser rejects exactly what the check rejects.
        EXPECT_EQ(CheckOpenContinue(c.bytes), c.accepted);
        EXPECT_EQ(ParseOpenContinue(c.bytes).has_value(), c.accepted);
    }
    auto huge = Received(0, {});
    // 0xFFFF entries would need 56 + 12 × 65535 bytes against the 56 present, so parsing fails.
    wire::PutU16(huge.data() + kOCEntryCount, 0xFFFF);
    EXPECT_FALSE(ParseOpenContinue(huge));
}

TEST(OpenContinue, MalformedBlocksTable) {
    struct Case {
        const char* name;
        std::vector<uint8_t> blocks;
        bool rateReport;
        bool version;
        size_t rtpSources;
        size_t walked;
    };
    // A type 3 block whose length of 12 counts only the payload after its 4-byte head.
    const std::vector<uint8_t> rate = {0, 3, 0, 12, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6};
    auto with = [&](std::vector<uint8_t> tail) {
        std::vector<uint8_t> all = rate;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // walked counts the blocks the walker visits. Trailing bytes too short for a head, or a block
    // longer than what remains, end the walk uncounted. A known type that is too short is visited
    // but not kept. An unknown type of length 0 is visited, and the walk moves on.
    const Case cases[] = {
        {"a rate report", rate, true, false, 0, 1},
        {"three stray bytes after it", with({0, 4, 0}), true, false, 0, 1},
        {"block claims more than remains", with({0, 4, 0, 20, 1, 2, 3}), true, false, 0, 1},
        {"short rate report is skipped", {0, 3, 0, 4, 1, 2, 3, 4}, false, false, 0, 1},
        {"version without build bytes is skipped", {0, 4, 0, 2, 'h', 'i'}, false, false, 0, 1},
        {"RTP source needs eight bytes", {0, 29, 0, 7, 1, 2, 3, 4, 5, 6, 7}, false, false, 0, 1},
        {"RTP source", {0, 29, 0, 8, 0, 0, 0, 9, 0, 0, 0, 34}, false, false, 1, 1},
        {"unknown then rate", with({0, 77, 0, 0}), true, false, 0, 2},
        {"empty block list", {}, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Received(0, c.blocks);
        auto record = ParseOpenContinue(bytes);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->rateReport.has_value(), c.rateReport);
        EXPECT_EQ(record->versionData.has_value(), c.version);
        EXPECT_EQ(record->rtpSources.size(), c.rtpSources);
        EXPECT_EQ(WalkOpenContinueBlocks(bytes, 0).size(), c.walked);
    }
}

TEST(OpenContinue, PeerTextsAreBoundedAndTerminated) {
    // A name length byte of 200 is clamped to the field.
    auto record = ParseOpenContinue(Received(0, {}, 0, 200));
    ASSERT_TRUE(record);
    // 19 is the most the name keeps, the same cut the builder applies.
    EXPECT_EQ(record->fixed.Name().size(), 19u);

    // A version text without a terminator, longer than what is kept.
    std::vector<uint8_t> version = {0, 4, 0, 108, 1, 2, 3, 4, 5, 6, 7, 8};
    version.insert(version.end(), 100, 'x');
    record = ParseOpenContinue(Received(0, version));
    ASSERT_TRUE(record && record->versionData);
    // Of the 100 unterminated text bytes, 80 are kept, and a terminator follows them so the text
    // reads as a C string.
    EXPECT_EQ(std::string(record->versionData->text), std::string(80, 'x'));

    // A text with an early zero stops there.
    std::vector<uint8_t> early = {0, 4, 0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 'a', '\n', 0, 'b', 'c'};
    record = ParseOpenContinue(Received(0, early));
    ASSERT_TRUE(record && record->versionData);
    // Length 13 covers 8 build bytes and 5 text bytes; the zero after "a\n" ends the text, so "bc"
    // is dropped.
    EXPECT_EQ(std::string(record->versionData->text), "a\n");
    EXPECT_EQ(record->versionData->FirstLine(), "a");
}

TEST(OCHasChanged, ComparesOnlyWhatMatters) {
    COCChangeDetector detector;
    clientinfo_t entry{Ip("10.1.1.1"), 0x0F, 7, 1, 1, 10, 10};
    oc_build_t build = FirstRecord();
    build.entries = std::span(&entry, 1);
    // A new detector has nothing stored, so the first record counts as a change; later calls
    // compare against the record seen last.
    EXPECT_TRUE(detector.OCHasChanged(Build(build)));  // the first record of a session
    EXPECT_FALSE(detector.OCHasChanged(Build(build)));

    // None of the edits down to the version count as changes: a name of the same length, the RTP
    // flag, the entry's video counts, the header sequence and the record version.
    build.nickname = "Bob";  // same length, new name
    EXPECT_FALSE(detector.OCHasChanged(Build(build)));
    build.rtpProtocol = true;
    EXPECT_FALSE(detector.OCHasChanged(Build(build)));
    entry.video_expected = 99;
    entry.video_received = 80;
    EXPECT_FALSE(detector.OCHasChanged(Build(build)));
    build.source.sequence = 50;
    build.version = 9;
    EXPECT_FALSE(detector.OCHasChanged(Build(build)));

    struct Change {
        const char* name;
        void (*apply)(oc_build_t&, clientinfo_t&);
    };
    const Change changes[] = {
        {"viewing", [](oc_build_t&, clientinfo_t& e) { e.viewing = 0; }},
        {"flags", [](oc_build_t&, clientinfo_t& e) { e.flags |= kInfoTyping; }},
        {"chat level", [](oc_build_t&, clientinfo_t& e) { e.chat_level = 0; }},
        {"address", [](oc_build_t&, clientinfo_t& e) { e.address = Ip("10.1.1.2"); }},
        {"send mode", [](oc_build_t& b, clientinfo_t&) { b.sendMode = 200; }},
        {"capabilities", [](oc_build_t& b, clientinfo_t&) { b.hasAudio = true; }},
        {"reserved byte", [](oc_build_t& b, clientinfo_t&) { b.reserved = 2; }},
        {"length", [](oc_build_t& b, clientinfo_t&) { b.versionText = "VV"; }},
        {"entry count", [](oc_build_t& b, clientinfo_t&) { b.entries = {}; }},
    };
    // Each edit is applied on top of the earlier ones and left in place. The first build after it
    // is reported as changed and the identical second one is not, which shows that every listed
    // field is compared and the detector keeps the latest record.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(build, entry);
        EXPECT_TRUE(detector.OCHasChanged(Build(build)));
        EXPECT_FALSE(detector.OCHasChanged(Build(build)));
    }
}

}  // namespace
