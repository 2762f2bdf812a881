/*
 * Checks the G.711 mu-law and A-law conversions and the codec class built on them. Every 16-bit
 * input and every 8-bit code is compared with a table written by a separate implementation. A few
 * known values, the decode-then-encode round trip and the table search helper are pinned down at
 * their edges. The G711Codec fixture routes a codec's output through a reference-counted sink slot
 * into a collecting sink, so the encoder's frames and the decoder's stereo blocks can be compared
 * with the plain conversion functions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/CAudioCodecG711.h"
#include "audio/CAudioSinkSlot.h"
#include "audio/g711.h"
#include "tests/audio/audio_test_support.h"

namespace {

// The independent reference: tables written by Python 3.11's audioop module
// (tests/audio/data/make_g711_reference.py), which has its own G.711 implementation.
std::vector<uint8_t> LoadAudioopReference() {
    // ZORVI_SOURCE_DIR lets the test find the table from a build folder; without it the path is
    // relative to the working folder, and a missing file yields an empty vector that the size
    // check below reports.
    const char* source = std::getenv("ZORVI_SOURCE_DIR");
    const std::string path =
        std::string(source ? source : ".") + "/tests/audio/data/g711_audioop.bin";
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from parsing as a function
    // declaration.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

int16_t ReferenceSample(const std::vector<uint8_t>& table, size_t offset) {
    // Table entries are little-endian 16-bit values, so the bytes 0x00 then 0x80 give 0x8000,
    // which is -32768 after the cast.
    return int16_t(uint16_t(table[offset] | (table[offset + 1] << 8)));
}

TEST(G711, MatchesAudioopForEveryInputAndEveryCode) {
    const auto reference = LoadAudioopReference();
    // Layout: 65536 mu-law codes and then 65536 A-law codes, one byte each (131072 bytes),
    // followed by 256 mu-law and 256 A-law decodes at two bytes each, hence the offsets 131072 and
    // 131584 = 131072 + 512.
    ASSERT_EQ(reference.size(), 65536u * 2 + 512 * 2) << "reference table missing";
    int ulawEncodeMismatches = 0, alawEncodeMismatches = 0;
    for (int i = 0; i < 65536; ++i) {
        // Index i stands for sample i - 32768, so index 0 is -32768 and index 32768 is zero.
        const auto sample = int16_t(i - 32768);
        ulawEncodeMismatches += linear2ulaw(sample) != reference[size_t(i)];
        alawEncodeMismatches += linear2alaw(sample) != reference[65536 + size_t(i)];
    }
    int ulawDecodeMismatches = 0, alawDecodeMismatches = 0;
    for (int code = 0; code < 256; ++code) {
        ulawDecodeMismatches +=
            ulaw2linear(uint8_t(code)) != ReferenceSample(reference, 131072 + 2 * size_t(code));
        alawDecodeMismatches +=
            alaw2linear(uint8_t(code)) != ReferenceSample(reference, 131584 + 2 * size_t(code));
    }
    EXPECT_EQ(ulawEncodeMismatches, 0);
    EXPECT_EQ(alawEncodeMismatches, 0);
    EXPECT_EQ(ulawDecodeMismatches, 0);
    EXPECT_EQ(alawDecodeMismatches, 0);
}

TEST(G711, KnownValues) {
    EXPECT_EQ(linear2ulaw(0), 0xFF);
    EXPECT_EQ(linear2alaw(0), 0xD5);
    EXPECT_EQ(ulaw2linear(0xFF), 0);
    // A-law has no code for exact zero; its zero code decodes to the smallest positive step, 8.
    EXPECT_EQ(alaw2linear(0xD5), 8);
    EXPECT_EQ(linear2ulaw(32767), 0x80);
    EXPECT_EQ(linear2ulaw(-32768), 0x00);
    EXPECT_EQ(linear2alaw(32767), 0xAA);
    EXPECT_EQ(linear2alaw(-32768), 0x2A);
}

TEST(G711, DecodeThenEncodeIsIdentityOnCodes) {
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(linear2alaw(alaw2linear(uint8_t(code))), code);
        // mu-law has two codes for zero (0x7F and 0xFF); zero encodes as 0xFF.
        if (code != 0x7F) {
            EXPECT_EQ(linear2ulaw(ulaw2linear(uint8_t(code))), code);
        }
    }
}

TEST(G711, SearchFindsFirstEntryNotLess) {
    const int16_t table[4] = {1, 5, 5, 9};
    EXPECT_EQ(search(0, table, 4), 0);
    // With duplicates the first of them is returned: 5 finds index 1, not 2.
    EXPECT_EQ(search(5, table, 4), 1);
    EXPECT_EQ(search(6, table, 4), 3);
    // A value above every entry returns the table length.
    EXPECT_EQ(search(10, table, 4), 4);
}

class G711Codec : public ::testing::Test {
protected:
    void SetUp() override {
        fSlot = new CAudioSinkSlot;
        fSlot->Set(&fSink);
    }
    void TearDown() override {
        // Detaching the fixture's sink before RefDel keeps the slot from pointing at fSink once
        // the fixture is gone.
        fSlot->Set(nullptr);
        fSlot->RefDel();
    }
    CAudioCodecG711* Make(int mode, g711_t law) {
        auto* codec = new CAudioCodecG711(mode, law);
        codec->SetSink(fSlot);
        return codec;
    }

    CCollectingSink fSink;
    CAudioSinkSlot* fSlot = nullptr;
};

TEST_F(G711Codec, EncoderSendsOneFlushedFramePer240Samples) {
    struct law_case_t {
        g711_t law;
        uint8_t (*encode)(int16_t);
    };
    for (const auto& c : {law_case_t{kG711Ulaw, linear2ulaw}, law_case_t{kG711Alaw, linear2alaw}}) {
        SCOPED_TRACE(c.law);
        CCollectingSink sink;
        // Each law gets its own sink so the first pass's frames do not count in the second.
        fSlot->Set(&sink);
        auto* codec = Make(kAudioCodecEncode, c.law);
        ASSERT_EQ(codec->Open(), 0);
        std::vector<int16_t> samples(480);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(i * 97 - 20000);
        // Write takes a byte count: 480 samples times 2 bytes is 960, exactly two 240-sample
        // frames.
        ASSERT_EQ(codec->Write(samples.data(), 960), 0);
        ASSERT_TRUE(sink.WaitForFrames(2));
        EXPECT_EQ(codec->Close(), 0);
        codec->RefDel();
        const auto frames = sink.Frames();
        ASSERT_EQ(frames.size(), 2u);
        for (size_t f = 0; f < 2; ++f) {
            ASSERT_EQ(frames[f].bytes.size(), 240u);
            // The timestamp counts samples coded up to the end of each frame: 240 for the first,
            // 480 for the second.
            EXPECT_EQ(frames[f].timestamp, 240u * (f + 1));
            EXPECT_TRUE(frames[f].flush);
            for (size_t i = 0; i < 240; ++i)
                ASSERT_EQ(frames[f].bytes[i], c.encode(samples[f * 240 + i]));
        }
    }
}

TEST_F(G711Codec, DecoderWaitsForAWholeFrameAndPlaysItOnBothChannels) {
    auto* codec = Make(kAudioCodecDecode, kG711Alaw);
    ASSERT_EQ(codec->Open(), 0);
    std::vector<uint8_t> payload(240);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i);
    // The 240-byte frame arrives as 100 and then 140 bytes; only after the second write is a whole
    // frame present, so exactly one block is expected.
    ASSERT_EQ(codec->Write(payload.data(), 100), 0);
    ASSERT_EQ(codec->Write(payload.data() + 100, 140), 0);
    ASSERT_TRUE(fSink.WaitForBlocks(1));
    EXPECT_EQ(codec->Close(), 0);
    codec->RefDel();
    const auto blocks = fSink.Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    // 480 values are 240 left-right pairs, one per A-law byte.
    ASSERT_EQ(blocks[0].size(), 480u);  // 960 bytes
    for (size_t i = 0; i < 240; ++i) {
        ASSERT_EQ(blocks[0][2 * i], alaw2linear(payload[i]));
        ASSERT_EQ(blocks[0][2 * i + 1], alaw2linear(payload[i]));
    }
}

}  // namespace
