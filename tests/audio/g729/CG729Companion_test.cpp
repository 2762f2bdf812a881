#include "audio/g729/CG729Companion.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/audio/g729/G729TestBundle.h"
#include "tests/companions/CFilterProcess.h"
#include "tests/companions/TestSignal.h"

namespace {

using Clock = std::chrono::steady_clock;
using Frame = std::array<uint8_t, CG729Bits::kPackedBytes>;
constexpr int kSamples = CG729Companion::kFrameSamples;

class G729Companion : public ::testing::Test {
protected:
    void SetUp() override {
        if (!CG729TestBundle::HasPrograms())
            GTEST_SKIP() << "the companion programs are not part of this build";
    }
    CG729TestBundle fBundle;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

TEST_F(G729Companion, SpeechRoundTripsThroughBothPrograms) {
    const std::vector<int16_t> speech = make_voiced_signal(50 * kSamples);
    CG729Companion encoder, decoder;
    ASSERT_EQ(encoder.StartHelper("Contents:Helpers:voxpack"), 0);
    ASSERT_EQ(decoder.StartHelper("Contents:Helpers:voxunpack"), 0);
    EXPECT_GT(encoder.GetPid(), 0);
    std::vector<int16_t> decoded;
    std::vector<SerialFrame> serial;
    for (size_t f = 0; f < 50; ++f) {
        Frame frame{};
        ASSERT_EQ(encoder.Encode(&speech[f * kSamples], frame.data()), 0) << f;
        SerialFrame words;
        CG729Bits::MakeSerialFrame(frame.data(), words.data());
        serial.push_back(words);
        int16_t block[kSamples];
        ASSERT_EQ(decoder.Decode(frame.data(), block), 0) << f;
        decoded.insert(decoded.end(), block, block + kSamples);
    }
    // The same as the programs make of the whole stream in one go: nothing slipped or was lost.
    ProgramResult packed = run_filter(VOXPACK_PATH, as_bytes(speech));
    EXPECT_EQ(frames_as_bytes(serial), packed.out);
    ProgramResult unpacked = run_filter(VOXUNPACK_PATH, packed.out);
    EXPECT_EQ(as_bytes(decoded), unpacked.out);

    pid_t pids[] = {encoder.GetPid(), decoder.GetPid()};
    encoder.Close();
    decoder.Close();
    EXPECT_FALSE(encoder.IsStarted());
    for (pid_t pid : pids)
        EXPECT_TRUE(CG729TestBundle::IsCollected(pid));
}

TEST_F(G729Companion, MissingOrBrokenCompanionsCostFramesOnly) {
    struct Case {
        const char* path;
        int startResult;
    };
    const Case cases[] = {
        {"Contents:Helpers:absent", -1},     // no such file
        {"Contents:Helpers:", -1},           // the folder itself
        {"Contents:Helpers:..:escape", -1},  // leaves the bundle
        {"Contents:Helpers:noexec", 0},      // starts, then ends at once with 127
        {"Contents:Helpers:echo", 0},        // answers 160 bytes where 164 are due
    };
    for (const Case& c : cases) {
        CG729Companion companion(/*timeoutMs=*/300, /*exitGraceMs=*/100);
        EXPECT_EQ(companion.StartHelper(c.path), c.startResult) << c.path;
        pid_t pid = companion.GetPid();
        int16_t samples[kSamples] = {};
        Frame frame{};
        EXPECT_EQ(companion.Encode(samples, frame.data()), -1) << c.path;
        EXPECT_FALSE(companion.IsStarted()) << c.path;
        // Given up: later frames fail at once instead of reading a stream out of step.
        EXPECT_EQ(companion.Encode(samples, frame.data()), -1) << c.path;
        if (pid > 0) {
            EXPECT_TRUE(CG729TestBundle::IsCollected(pid)) << c.path;
        }
    }
}

TEST_F(G729Companion, ACompanionKilledMidStreamIsGivenUpAndCollected) {
    const std::vector<int16_t> speech = make_voiced_signal(10 * kSamples);
    for (const char* program : {"Contents:Helpers:voxpack", "Contents:Helpers:voxunpack"}) {
        CG729Companion companion;
        ASSERT_EQ(companion.StartHelper(program), 0);
        const bool encoding = std::strstr(program, "voxpack") != nullptr;
        Frame frame{};
        int16_t block[kSamples];
        auto step = [&](size_t f) {
            return encoding ? companion.Encode(&speech[f * kSamples], frame.data())
                            : companion.Decode(frame.data(), block);
        };
        for (size_t f = 0; f < 5; ++f)
            ASSERT_EQ(step(f), 0) << program;
        pid_t pid = companion.GetPid();
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        // Writing into the dead pipe must fail, not raise SIGPIPE and end this program.
        EXPECT_EQ(step(5), -1) << program;
        EXPECT_EQ(step(6), -1) << program;
        EXPECT_TRUE(CG729TestBundle::IsCollected(pid)) << program;
        // A new start brings the coding back.
        ASSERT_EQ(companion.StartHelper(program), 0);
        EXPECT_EQ(step(7), 0) << program;
    }
}

TEST_F(G729Companion, AHungCompanionTimesOutAndIsKilled) {
    CG729Companion companion(/*timeoutMs=*/200, /*exitGraceMs=*/100);
    ASSERT_EQ(companion.StartHelper("Contents:Helpers:hang"), 0);
    pid_t pid = companion.GetPid();
    int16_t samples[kSamples] = {};
    Frame frame{};
    Clock::time_point start = Clock::now();
    EXPECT_EQ(companion.Encode(samples, frame.data()), -1);
    EXPECT_GE(seconds_since(start), 0.19);  // it did wait for an answer
    EXPECT_LT(seconds_since(start), 10.0);  // and gave up
    // Given up, it still ignores end of input, so it is killed once the grace period is over.
    EXPECT_TRUE(CG729TestBundle::IsCollected(pid));
}

TEST_F(G729Companion, ClosingNeverWaitsForTheCompanion) {
    // A grace period far longer than the test may take: Close must not sit it out.
    CG729Companion companion(CG729Companion::kDefaultTimeoutMs, /*exitGraceMs=*/600'000);
    ASSERT_EQ(companion.StartHelper("Contents:Helpers:hang"), 0);
    pid_t pid = companion.GetPid();
    Clock::time_point start = Clock::now();
    companion.Close();
    EXPECT_LT(seconds_since(start), 10.0);
    EXPECT_FALSE(companion.IsStarted());
    kill(pid, SIGKILL);  // ours; the background collector then reaps it
    EXPECT_TRUE(CG729TestBundle::IsCollected(pid));
}

TEST_F(G729Companion, InterruptCutsAWaitingTransferShort) {
    CG729Companion companion(/*timeoutMs=*/600'000, /*exitGraceMs=*/100);
    ASSERT_EQ(companion.StartHelper("Contents:Helpers:hang"), 0);
    pid_t pid = companion.GetPid();
    std::atomic<int> result{1};
    std::thread worker([&] {
        int16_t samples[kSamples] = {};
        Frame frame{};
        result = companion.Encode(samples, frame.data());
    });
    EXPECT_TRUE(CG729TestBundle::IsHanging(pid));  // the block went out; the answer is awaited
    companion.Interrupt();
    worker.join();  // would take ten minutes without the interruption
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(CG729TestBundle::IsCollected(pid));

    // A fresh start clears the interruption.
    ASSERT_EQ(companion.StartHelper("Contents:Helpers:voxpack"), 0);
    int16_t samples[kSamples] = {};
    Frame frame{};
    EXPECT_EQ(companion.Encode(samples, frame.data()), 0);
}
