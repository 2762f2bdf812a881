// The two companion programs run as child processes over pipes, as the client runs them.
#include <gtest/gtest.h>

#include <cstring>

#include "companions/CVoxDecoder.h"
#include "companions/CVoxEncoder.h"
#include "companions/SerialFrame.h"
#include "tests/companions/CFilterProcess.h"
#include "tests/companions/TestSignal.h"

namespace {

// The paths of the built programs come from preprocessor definitions.
const std::string kVoxpack = VOXPACK_PATH;
const std::string kVoxunpack = VOXUNPACK_PATH;

std::vector<uint8_t> speech_bytes(size_t samples) {
    return as_bytes(make_voiced_signal(samples));
}

// The helper uses EXPECT rather than ASSERT so it can return a value. A bad exit is still
// recorded, and whatever output arrived is returned.
std::vector<SerialFrame> encode(const std::vector<uint8_t>& pcm) {
    ProgramResult r = run_filter(kVoxpack, pcm);
    EXPECT_TRUE(r.ExitedWith(0));
    return as_frames(r.out);
}

std::vector<int16_t> decode(const std::vector<SerialFrame>& frames) {
    ProgramResult r = run_filter(kVoxunpack, frames_as_bytes(frames));
    EXPECT_TRUE(r.ExitedWith(0));
    return as_samples(r.out);
}

// This needs at least kBlockSamples samples.
std::vector<int16_t> last_block(const std::vector<int16_t>& samples) {
    return {samples.end() - kBlockSamples, samples.end()};
}

}  // namespace

TEST(VoxPrograms, OneOutputBlockPerWholeInputBlock) {
    struct Case {
        const std::string* program;
        size_t inputBytes;
        size_t outputBytes;
    };
    // Only whole blocks are answered: 160 PCM bytes (80 samples) become one 164-byte frame, and
    // 164 frame bytes become 160 PCM bytes. For example, 592 bytes to voxunpack are three frames
    // plus 100 leftover bytes, giving 480 bytes.
    const Case cases[] = {
        {&kVoxpack, 0, 0},
        {&kVoxpack, 1, 0},
        {&kVoxpack, 159, 0},
        {&kVoxpack, 160, 164},
        {&kVoxpack, 250 * 2, 3 * 164},  // 250 samples: the last 10 are dropped
        {&kVoxpack, 8000 * 2, 100 * 164},
        {&kVoxunpack, 0, 0},
        {&kVoxunpack, 163, 0},
        {&kVoxunpack, 164, 160},
        {&kVoxunpack, 3 * 164 + 100, 3 * 160},
    };
    for (const Case& c : cases) {
        // One extra sample means the resize only ever shrinks the input. For inputBytes 1, it
        // makes two bytes and cuts them to one.
        std::vector<uint8_t> input = speech_bytes(c.inputBytes / 2 + 1);
        input.resize(c.inputBytes);
        // Speech bytes are not valid frames, so voxunpack gets frames with all-zero bits instead,
        // cut to the same length.
        if (c.program == &kVoxunpack) {
            // Valid frames: the bytes of well-formed serial frames, cut to length.
            input = frames_as_bytes(
                std::vector<SerialFrame>(c.inputBytes / kSerialBytes + 1, serial_from_packed({})));
            input.resize(c.inputBytes);
        }
        ProgramResult r = run_filter(*c.program, input);
        EXPECT_TRUE(r.ExitedWith(0)) << *c.program << " " << c.inputBytes << ": " << r.status;
        EXPECT_EQ(r.out.size(), c.outputBytes) << *c.program << " " << c.inputBytes;
        // Dropping a partial block must not produce any message on standard error.
        EXPECT_EQ(r.err, "");
    }
}

TEST(VoxPrograms, FramesAreWellFormedAndMatchTheCoderInProcess) {
    std::vector<int16_t> pcm = make_voiced_signal(8000);
    std::vector<SerialFrame> frames = encode(as_bytes(pcm));
    // 8000 samples make exactly 100 blocks of 80.
    ASSERT_EQ(frames.size(), 100u);
    // The in-process coders start fresh and see the blocks in the same order. Frame f can
    // therefore match only if the program carries its state across blocks the same way.
    CVoxEncoder encoder;
    CVoxDecoder decoder;
    std::vector<int16_t> expectedPcm;
    for (size_t f = 0; f < frames.size(); ++f) {
        EXPECT_EQ(frames[f], encoder.EncodeBlock(&pcm[f * kBlockSamples])) << "frame " << f;
        EXPECT_EQ(frames[f][0], kFrameSync);
        EXPECT_EQ(frames[f][1], 80);
        // Every bit word must be exactly one of the two bit words. ASSERT stops at the first one
        // that is not.
        for (size_t w = 2; w < kSerialWords; ++w)
            ASSERT_TRUE(frames[f][w] == kBitOne || frames[f][w] == kBitZero);
        // The encoder's parity bit agrees with the standard's check, which also shows that the
        // bits are in the standard order.
        FrameParameters p = split_parameters(packed_from_serial(frames[f]));
        EXPECT_EQ(check_pitch_parity(p[kPitchDelay1], p[kPitchParity]), 0) << "frame " << f;
        int16_t block[kBlockSamples];
        decoder.DecodeBlock(frames[f], block);
        expectedPcm.insert(expectedPcm.end(), block, block + kBlockSamples);
    }
    // The program's whole output must equal the same frames decoded one by one by a single decoder
    // that keeps its state.
    EXPECT_EQ(decode(frames), expectedPcm);
}

TEST(VoxPrograms, ShortReadsNeverMisalignTheStream) {
    std::vector<uint8_t> pcm = speech_bytes(2400);
    ProgramResult whole = run_filter(kVoxpack, pcm);
    // 1, 7 and 13 do not divide 160, and 161 is one block plus a byte. Blocks therefore straddle
    // reads, and the result must still match the unsplit run.
    for (size_t chunk : {1u, 7u, 13u, 161u}) {
        ProgramResult pieces = run_filter(kVoxpack, pcm, chunk);
        EXPECT_TRUE(pieces.ExitedWith(0));
        EXPECT_EQ(pieces.out, whole.out) << "voxpack fed " << chunk << " bytes at a time";
    }
    ProgramResult decoded = run_filter(kVoxunpack, whole.out);
    // 3 and 11 do not divide 164, and 165 is one frame plus a byte.
    for (size_t chunk : {3u, 11u, 165u}) {
        ProgramResult pieces = run_filter(kVoxunpack, whole.out, chunk);
        EXPECT_TRUE(pieces.ExitedWith(0));
        EXPECT_EQ(pieces.out, decoded.out) << "voxunpack fed " << chunk << " bytes at a time";
    }
}

TEST(VoxPrograms, EachBlockIsAnsweredBeforeTheNextIsSent) {
    // The client alternates strictly: one block written, one block read, input left open.
    std::vector<int16_t> pcm = make_voiced_signal(20 * kBlockSamples);
    // Both children keep their input open until the loop ends. Each answer must therefore come as
    // soon as a whole block has arrived, not from a flush at end of input.
    CFilterProcess pack, unpack;
    ASSERT_TRUE(pack.Start(kVoxpack));
    ASSERT_TRUE(unpack.Start(kVoxunpack));
    for (size_t f = 0; f < 20; ++f) {
        SerialFrame serial;
        int16_t samples[kBlockSamples];
        ASSERT_TRUE(pack.WriteAll(&pcm[f * kBlockSamples], kBlockBytes));
        // ReadExact's time-out turns a program that holds back its answer into a test failure
        // rather than a hang.
        ASSERT_TRUE(pack.ReadExact(serial.data(), kSerialBytes)) << "frame " << f;
        ASSERT_TRUE(unpack.WriteAll(serial.data(), kSerialBytes));
        ASSERT_TRUE(unpack.ReadExact(samples, kBlockBytes)) << "frame " << f;
    }
    // Closing input is what ends the programs. Without it, Finish would wait out its time-out,
    // kill them, and the exit checks would fail.
    pack.CloseInput();
    unpack.CloseInput();
    EXPECT_TRUE(pack.Finish().ExitedWith(0));
    EXPECT_TRUE(unpack.Finish().ExitedWith(0));
}

TEST(VoxPrograms, AnErasedFrameIsConcealedFromHistory) {
    std::vector<SerialFrame> frames = encode(speech_bytes(30 * kBlockSamples));
    ASSERT_EQ(frames.size(), 30u);
    std::vector<int16_t> intact = decode(frames);

    // Word 0 cleared: the frame still yields 80 samples, decoded without its own bits.
    std::vector<SerialFrame> erased = frames;
    // Clearing the sync word marks the last frame bad, as the SerialFrame tests show, while
    // leaving its bit words as they were.
    erased.back()[0] = 0;
    std::vector<int16_t> concealed = decode(erased);
    ASSERT_EQ(concealed.size(), intact.size());
    EXPECT_NE(last_block(concealed), last_block(intact));

    std::vector<SerialFrame> otherBits = erased;
    // The bad frame's bits are swapped for another frame's. The output must not change, which
    // shows those bits are ignored.
    otherBits.back() = frames[3];
    otherBits.back()[0] = 0;
    EXPECT_EQ(last_block(decode(otherBits)), last_block(concealed));

    // An erased frame as the very first frame is concealed from the initial state.
    std::vector<int16_t> first = decode({erased.back()});
    EXPECT_EQ(first.size(), kBlockSamples);
}

TEST(VoxPrograms, AFailedPitchParityChangesTheDecoding) {
    std::vector<SerialFrame> frames = encode(speech_bytes(30 * kBlockSamples));
    ASSERT_EQ(frames.size(), 30u);
    std::vector<int16_t> intact = decode(frames);
    // Parity bit is frame bit 26 (after 8 + 10 + 8 bits). From frame 10 on it is wrong, so the
    // decoder must replace those frames' first pitch delays with the one it had before.
    std::vector<SerialFrame> flipped = frames;
    for (size_t f = 10; f < flipped.size(); ++f) {
        // Word 2 + 26 carries packed bit 26, and it is switched between the two bit words.
        uint16_t& word = flipped[f][2 + 26];
        word = word == kBitOne ? kBitZero : kBitOne;
    }
    std::vector<int16_t> checked = decode(flipped);
    ASSERT_EQ(checked.size(), intact.size());
    const auto split = checked.begin() + 10 * kBlockSamples;
    // The first 10 frames are untouched and must decode identically. From frame 10 on, the output
    // must differ somewhere.
    EXPECT_TRUE(std::equal(checked.begin(), split, intact.begin()));
    EXPECT_FALSE(std::equal(split, checked.end(), intact.begin() + 10 * kBlockSamples));
}

TEST(VoxPrograms, MalformedFramesAreDecodedNotRejected) {
    // Each case replaces the fifth of ten good frames; the program must answer every frame,
    // and whatever it makes of the odd one it must not lose step with the ones after it.
    std::vector<SerialFrame> frames = encode(speech_bytes(10 * kBlockSamples));
    ASSERT_EQ(frames.size(), 10u);
    // The lambda applies a change to a copy of frame 4 and leaves frames itself as it was.
    auto with = [&](auto change) {
        SerialFrame f = frames[4];
        change(f);
        return f;
    };
    struct Case {
        const char* name;
        SerialFrame frame;
    };
    const Case cases[] = {
        {"all words zero", SerialFrame{}},
        {"all words 0xFFFF", with([](SerialFrame& f) { f.fill(0xFFFF); })},
        {"bit count 0", with([](SerialFrame& f) { f[1] = 0; })},
        {"bit count 16", with([](SerialFrame& f) { f[1] = 16; })},
        {"bit count 0xFFFF", with([](SerialFrame& f) { f[1] = 0xFFFF; })},
        {"byte-swapped sync", with([](SerialFrame& f) { f[0] = 0x216B; })},
        {"bit words 0x8100", with([](SerialFrame& f) {
             for (size_t i = 2; i < kSerialWords; ++i)
                 f[i] = 0x8100;
         })},
        {"all ones", with([](SerialFrame& f) {
             for (size_t i = 2; i < kSerialWords; ++i)
                 f[i] = kBitOne;
         })},
        {"all zero bits", with([](SerialFrame& f) {
             for (size_t i = 2; i < kSerialWords; ++i)
                 f[i] = kBitZero;
         })},
    };
    for (const Case& c : cases) {
        std::vector<SerialFrame> input = frames;
        input[4] = c.frame;
        ProgramResult r = run_filter(kVoxunpack, frames_as_bytes(input));
        EXPECT_TRUE(r.ExitedWith(0)) << c.name;
        // Ten frames in must give ten blocks out, whatever frame 4 holds, and the program must
        // exit normally.
        EXPECT_EQ(r.out.size(), 10 * kBlockBytes) << c.name;
    }
    // Bit words other than the one word read as zero bits.
    std::vector<SerialFrame> garbled = frames, zeroed = frames;
    for (size_t i = 2; i < kSerialWords; ++i) {
        // One-bit words are kept, and every other word becomes 0x1234 + i. That value is at least
        // 0x1236, so it can never equal the one-bit word 0x0081.
        garbled[4][i] = frames[4][i] == kBitOne ? kBitOne : static_cast<uint16_t>(0x1234 + i);
        zeroed[4][i] = frames[4][i] == kBitOne ? kBitOne : kBitZero;
    }
    // Both variants must decode alike, so the program too reads every word other than the one-bit
    // word as a zero bit.
    EXPECT_EQ(decode(garbled), decode(zeroed));
}

TEST(VoxPrograms, AClientThatGoesAwayEndsTheProgramQuietly) {
    for (const std::string* program : {&kVoxpack, &kVoxunpack}) {
        CFilterProcess child;
        ASSERT_TRUE(child.Start(*program));
        // The test's end of the output pipe is closed first, so the program's first write finds no
        // reader.
        child.CloseOutput();
        std::vector<uint8_t> input(50 * kSerialBytes, 0);
        // Start ignores SIGPIPE, so if the program ends early this write fails instead of killing
        // the test.
        child.WriteAll(input.data(), input.size());  // may fail once the program has ended
        child.CloseInput();
        ProgramResult r = child.Finish();
        // The program must neither die of SIGPIPE nor report an error: it exits with 0 and writes
        // nothing to standard error.
        EXPECT_FALSE(WIFSIGNALED(r.status)) << *program;
        EXPECT_TRUE(r.ExitedWith(0)) << *program;
        EXPECT_EQ(r.err, "") << *program;
    }
}
