/*
 * Builds and parses audio datagrams, and checks the transmit buffer that groups codec frames into
 * datagram payloads. The writer puts a 38-byte header in front of each payload, cuts data longer
 * than the datagram limit into pieces that share one audio counter and timestamp, and hands each
 * piece to a callback. The parser checks the declared lengths and returns the payload as a view
 * into the received bytes. Expected headers are written as spaced hex text and read by FromHex.
 * The transmit buffer collects frames until it is full or flushed, then passes each payload and
 * its timestamp to a callback.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/CAudioDatagram.h"
#include "audio/CAudioTxBuffer.h"

namespace {

// Spaces are skipped and each following two characters become one byte, so the grouping in the
// text does not matter.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

// As the session builds it for data type 3: dest_kind 2, reflector port 7648, source
// 192.168.1.20:7648, the open/continue sequence 5, length still 0.
const std::vector<uint8_t> kCommonHeader =
    FromHex("0002 1DE0 00000000 0001 1DE0 C0A80114 00000005 0000 0003 0000");

// One send: the codec selection, the payload size, the timestamp passed in, and the header the
// writer must produce.
struct datagram_case_t {
    int selection;
    size_t payloadBytes;
    uint32_t timestamp;
    const char* header;  // the 38 bytes expected
};

// One session sending with each codec in turn: the audio counter advances per send.
const datagram_case_t kHeaderCases[] = {
    {0, 240, 240,
     "0000 1DE0 00000000 0001 1DE0 C0A80114 00000000 0000 0003 0116 01 00 1234 000000F0 00000000"},
    {8, 240, 480,
     "0000 1DE0 00000000 0001 1DE0 C0A80114 00000001 0000 0003 0116 01 08 1234 000001E0 00000000"},
    {18, 80, 640,
     "0000 1DE0 00000000 0001 1DE0 C0A80114 00000002 0000 0003 0076 01 12 1234 00000280 00000000"},
    {21, 60, 1440,
     "0000 1DE0 00000000 0001 1DE0 C0A80114 00000003 0000 0003 0062 01 15 1234 000005A0 00000000"},
    {22, 72, 1440,
     "0000 1DE0 00000000 0001 1DE0 C0A80114 00000004 0000 0003 006E 01 16 1234 000005A0 00000000"},
    {0x35, 4, 0xFFFFFFF0u,
     "0000 1DE0 00000000 0001 1DE0 C0A80114 00000005 0000 0003 002A 01 15 1234 FFFFFFF0 00000000"},
};

TEST(AudioDatagram, HeaderBytesForEachCodec) {
    CAudioDatagramWriter writer;
    // One writer is reused, so its counter runs from 0 to 5 across the six cases; afterwards it
    // stands at 6, and Reset returns it to 0.
    for (const auto& c : kHeaderCases) {
        SCOPED_TRACE(c.selection);
        std::vector<uint8_t> payload(c.payloadBytes);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = uint8_t(i * 7);
        std::vector<std::vector<uint8_t>> sent;
        const int count =
            writer.Send(kCommonHeader, 1472, payload, c.selection, 0x1234, c.timestamp,
                        [&](const uint8_t* d, size_t n) { sent.emplace_back(d, d + n); });
        ASSERT_EQ(count, 1);
        ASSERT_EQ(sent[0].size(), 38 + c.payloadBytes);
        EXPECT_EQ(std::vector<uint8_t>(sent[0].begin(), sent[0].begin() + 38), FromHex(c.header));
        EXPECT_EQ(std::vector<uint8_t>(sent[0].begin() + 38, sent[0].end()), payload);

        audio_datagram_t parsed{};
        ASSERT_EQ(ParseAudioDatagram(sent[0].data(), sent[0].size(), &parsed), 0);
        // Only the low five bits of the selection survive: 0x35 & 0x1F is 0x15, which is 21, so
        // the last case parses as codec 21.
        EXPECT_EQ(parsed.codec, c.selection & 0x1F);
        // The last case's timestamp, just under the uint32 limit, must come back unchanged.
        EXPECT_EQ(parsed.timestamp, c.timestamp);
        EXPECT_EQ(parsed.confId, 0x1234);
        // The writer emits one extension word, which is why its header is 38 bytes: the parse
        // table puts the payload at 34 plus 4 bytes per word.
        EXPECT_EQ(parsed.extWords, 1);
        EXPECT_EQ(std::vector<uint8_t>(parsed.payload.begin(), parsed.payload.end()), payload);
    }
    EXPECT_EQ(writer.GetAudioSeq(), 6u);
    writer.Reset();
    EXPECT_EQ(writer.GetAudioSeq(), 0u);
}

TEST(AudioDatagram, LongDataIsCutSharingCounterAndTimestamp) {
    CAudioDatagramWriter writer;
    std::vector<uint8_t> data(150);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    std::vector<std::vector<uint8_t>> sent;
    // A 100-byte limit leaves 62 payload bytes after the 38-byte header, so 150 bytes go out as
    // 62, 62 and 26.
    ASSERT_EQ(writer.Send(kCommonHeader, 100, data, 0, 1, 99,
                          [&](const uint8_t* d, size_t n) { sent.emplace_back(d, d + n); }),
              3);
    const size_t pieces[] = {62, 62, 26};
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < 3; ++i) {
        audio_datagram_t parsed{};
        ASSERT_EQ(ParseAudioDatagram(sent[i].data(), sent[i].size(), &parsed), 0);
        EXPECT_EQ(parsed.payload.size(), pieces[i]);
        // Every piece of one send carries counter 0 and timestamp 99; the counter advances once
        // per send, not once per piece.
        EXPECT_EQ(parsed.seqNum, 0u);
        EXPECT_EQ(parsed.timestamp, 99u);
        joined.insert(joined.end(), parsed.payload.begin(), parsed.payload.end());
    }
    EXPECT_EQ(joined, data);
    EXPECT_EQ(writer.GetAudioSeq(), 1u);
    // Larger than a datagram may be: kept at 1472; too small for a header: refused.
    std::vector<uint8_t> big(3000);
    sent.clear();
    // The 9000-byte limit is cut to 1472, which leaves 1434 payload bytes per piece, so 3000 bytes
    // need three datagrams: 1434, 1434 and 132.
    EXPECT_EQ(writer.Send(kCommonHeader, 9000, big, 0, 1, 0,
                          [&](const uint8_t* d, size_t n) { sent.emplace_back(d, d + n); }),
              3);
    EXPECT_EQ(sent[0].size(), 1472u);
    // A 38-byte limit leaves no room for payload, and a 20-byte common header is shorter than the
    // 26 bytes the parser reads; both sends return -1.
    EXPECT_EQ(writer.Send(kCommonHeader, 38, big, 0, 1, 0, [](const uint8_t*, size_t) {}), -1);
    EXPECT_EQ(writer.Send(std::span<const uint8_t>(kCommonHeader.data(), 20), 1472, big, 0, 1, 0,
                          [](const uint8_t*, size_t) {}),
              -1);
}

struct parse_case_t {
    const char* name;
    size_t size;  // bytes received
    int length;   // the datagram's length field
    // Count of 4-byte extension words after the 34-byte fixed part.
    int extWords;
    int codecByte;
    int expect;  // 0 or -1
    // Expected payload start, 34 + 4 × extWords, and size, length minus that start; neither is
    // checked when expect is -1.
    size_t payloadOffset;
    size_t payloadBytes;
};

// Received datagrams, well-formed and not: the header length (38 bytes and the declared
// extension words) is checked before anything else is read.
const parse_case_t kParseCases[] = {
    {"ordinary G.711", 278, 278, 1, 0, 0, 38, 240},
    {"no extension words: payload at 34", 42, 42, 0, 8, 0, 34, 8},
    {"three extension words: payload at 46", 56, 56, 3, 8, 0, 46, 10},
    {"header only, empty payload", 38, 38, 1, 0, 0, 38, 0},
    {"extra bytes after length ignored", 100, 60, 1, 0, 0, 38, 22},
    {"upper codec bits ignored", 40, 40, 1, 0x35, 0, 38, 2},
    {"fewer than 38 bytes received", 37, 37, 1, 0, -1, 0, 0},
    {"only the common header", 26, 26, 0, 0, -1, 0, 0},
    {"length larger than received", 60, 61, 1, 0, -1, 0, 0},
    {"length below the audio header", 60, 37, 1, 0, -1, 0, 0},
    {"length of the common header only", 60, 26, 1, 0, -1, 0, 0},
    {"length zero", 60, 0, 1, 0, -1, 0, 0},
    {"extension words beyond length", 60, 40, 2, 0, -1, 0, 0},
    {"extension words exactly to length", 42, 42, 2, 0, 0, 42, 0},
    {"255 extension words", 1000, 1000, 255, 0, -1, 0, 0},
};

// Worked cases: "extension words beyond length" needs 34 + 8 = 42 bytes but declares 40; 255 words
// need 34 + 1020 = 1054 bytes, more than the 1000 received; "extra bytes after length" yields 60 −
// 38 = 22 payload bytes.
TEST(AudioDatagram, ParseTable) {
    for (const auto& c : kParseCases) {
        SCOPED_TRACE(c.name);
        // Unset bytes stay 0xEE; over them go the first 26 common-header bytes, then the length,
        // word count and codec byte, each only where the received size reaches.
        std::vector<uint8_t> datagram(c.size, 0xEE);
        for (size_t i = 0; i < std::min<size_t>(c.size, 26); ++i)
            datagram[i] = kCommonHeader[i];
        if (c.size >= 26) {
            // The length field is big-endian in bytes 24 and 25.
            datagram[24] = uint8_t(c.length >> 8);
            datagram[25] = uint8_t(c.length);
        }
        if (c.size >= 28) {
            datagram[26] = uint8_t(c.extWords);
            datagram[27] = uint8_t(c.codecByte);
        }
        audio_datagram_t parsed{};
        ASSERT_EQ(ParseAudioDatagram(datagram.data(), datagram.size(), &parsed), c.expect);
        if (c.expect != 0)
            continue;
        // Pointer equality shows that the payload is a view into the received buffer, not a copy.
        EXPECT_EQ(parsed.payload.data(), datagram.data() + c.payloadOffset);
        EXPECT_EQ(parsed.payload.size(), c.payloadBytes);
        EXPECT_EQ(parsed.codec, c.codecByte & 0x1F);
    }
    audio_datagram_t parsed{};
    // A null buffer is refused even with a nonzero size.
    EXPECT_EQ(ParseAudioDatagram(nullptr, 100, &parsed), -1);
}

struct packetising_case_t {
    const char* name;
    int bufferSize;
    std::vector<int> frameBytes;
    int flushEvery;  // frames
    uint32_t step;   // time stamp step per frame
    std::vector<size_t> sentBytes;
    std::vector<uint32_t> sentTimestamps;
    // Bytes still held in the buffer after the last frame; a flushEvery of 0 means no frame asks
    // for a flush.
    int fillAfter;
};

TEST(AudioTxBuffer, PacketisationOfEachCodec) {
    // G.729A case: sixteen 10-byte frames stamped 80 to 1280, flushed every eighth frame, send 80
    // bytes at 640 and 1280, the stamp of the last frame added. The seventh 24-byte G.723.1 frame
    // stays unsent, giving a fill of 24. A 100-byte frame fills one 60-byte payload, which goes
    // out full, and leaves 40.
    const packetising_case_t cases[] = {
        {"G.711: one 240-byte frame per datagram",
         1200,
         {240, 240, 240},
         1,
         240,
         {240, 240, 240},
         {240, 480, 720},
         0},
        {"G.729A: 8 frames of 10 bytes",
         80,
         std::vector<int>(16, 10),
         8,
         80,
         {80, 80},
         {640, 1280},
         0},
        {"G.723.1 5.3: 3 frames of 20 bytes",
         60,
         std::vector<int>(6, 20),
         3,
         480,
         {60, 60},
         {1440, 2880},
         0},
        {"G.723.1 6.3: 3 frames of 24 bytes",
         72,
         std::vector<int>(7, 24),
         3,
         480,
         {72, 72},
         {1440, 2880},
         24},
        {"G.723.1 with silence frames: flush sends what is there",
         72,
         {24, 4, 1},
         3,
         480,
         {29},
         {1440},
         0},
        {"frame larger than the buffer: full buffers go out", 60, {100}, 0, 240, {60}, {240}, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioTxBuffer buffer;
        // These buffer sizes match GetTransmitBufferSize for selections 0, 18, 21 and 22 in the
        // codec id checks.
        buffer.NewTxBuffer(c.bufferSize);
        std::vector<size_t> sent;
        std::vector<uint32_t> stamps;
        uint32_t timestamp = 0;
        for (size_t i = 0; i < c.frameBytes.size(); ++i) {
            std::vector<uint8_t> frame(size_t(c.frameBytes[i]), uint8_t(i));
            timestamp += c.step;
            // Uses i + 1, so the flush falls on the Nth, 2Nth and later frames rather than on the
            // first.
            const bool flush = c.flushEvery > 0 && (i + 1) % size_t(c.flushEvery) == 0;
            buffer.Add(frame.data(), int(frame.size()), timestamp, flush,
                       [&](const uint8_t*, int bytes, uint32_t ts) {
                           sent.push_back(size_t(bytes));
                           stamps.push_back(ts);
                       });
        }
        EXPECT_EQ(sent, c.sentBytes);
        EXPECT_EQ(stamps, c.sentTimestamps);
        EXPECT_EQ(buffer.GetFill(), c.fillAfter);
    }
}

TEST(AudioTxBuffer, WithoutABufferFramesAreDropped) {
    CAudioTxBuffer buffer;
    const uint8_t frame[10] = {};
    int sends = 0;
    auto count = [&](const uint8_t*, int, uint32_t) { ++sends; };
    // With no NewTxBuffer yet there is no buffer, so even a flushed frame is dropped rather than
    // sent.
    buffer.Add(frame, 10, 80, true, count);
    buffer.NewTxBuffer(80);
    buffer.Add(frame, 10, 80, false, count);
    EXPECT_EQ(buffer.GetFill(), 10);
    buffer.NewTxBuffer(0);  // a selection change loses a partly filled datagram
    EXPECT_FALSE(buffer.HasBuffer());
    // After NewTxBuffer(0) there is again no buffer, so this flushed frame produces no send
    // either, and sends stays 0 throughout.
    buffer.Add(frame, 10, 160, true, count);
    EXPECT_EQ(sends, 0);
}

}  // namespace
