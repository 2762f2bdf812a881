// Speech through the test reflector: one zorvi-cli talks from a wave file, another records
// what it hears, and the recording is compared with what was said.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/CWaveFile.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/SpeechCompare.h"

namespace {

// kJoinMs is the limit for connecting and for the speech to finish; kEventMs is the limit for
// single replies and exits.
constexpr int kJoinMs = 15'000;
constexpr int kEventMs = 10'000;
constexpr int kRate = 8000;
// The alignment searches 2000 samples either way, which is 250 ms at 8 kHz.
constexpr int kMaxLagSamples = kRate / 4;

bool HaveTool(const char* path) {
    return access(path, X_OK) == 0;
}

// One codec under test and the limits its recording must meet.
struct codec_case_t {
    const char* codec;
    const char* announced;  // as the recorder reports it
    double minSegmentalSnr;
    double minDelayMs;  // the codec's own delay, found by the alignment
    double maxDelayMs;
    double minCorrelation;
    // When set, the case is skipped unless voxpack is built.
    bool companions = false;  // runs voxpack and voxunpack
};

class AudioEndToEnd : public ::testing::TestWithParam<codec_case_t> {
protected:
    void SetUp() override {
        if (!HaveTool("/usr/bin/espeak-ng") || !HaveTool("/usr/bin/sox"))
            GTEST_SKIP() << "espeak-ng and sox make the speech; one of them is missing";
        if (GetParam().companions && !HaveTool(BuildPath("companions/voxpack").c_str()))
            GTEST_SKIP() << "the companion programs are not built";
        // mkdtemp replaces the XXXXXX in place, so folder then holds the real path.
        char folder[] = "/tmp/zorvi-audio-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
        // HOME and every XDG folder point into the temporary folder, so the clients' files land
        // there and TearDown removes them.
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        // The clients find the companion programs in the bundle's helper folder.
        std::filesystem::create_directories(dir + "/bundle/Helpers");
        for (const char* helper : {"voxpack", "voxunpack"})
            std::filesystem::create_symlink(BuildPath(std::string("companions/") + helper),
                                            dir + "/bundle/Helpers/" + helper);
        setenv("ZORVI_BUNDLE_DIR", (dir + "/bundle").c_str(), 1);

        // Speech at 8 kHz, without dither so that every run compares the same samples.
        ASSERT_TRUE(RunToEnd({"/usr/bin/espeak-ng", "-w", dir + "/speech22.wav",
                              "Audio travels through the reflector. One, two, three, four."}));
        ASSERT_TRUE(RunToEnd({"/usr/bin/sox", "-D", dir + "/speech22.wav", "-r", "8000", "-b", "16",
                              "-c", "1", dir + "/speech.wav"}));

        // The reflector lives in the fixture, so it runs for the whole test.
        port = StartTestReflector(reflector, kEventMs);
        ASSERT_GT(port, 0);
    }

    void TearDown() override {
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    std::unique_ptr<CPeerProcess> Client(const std::string& name, int host,
                                         std::vector<std::string> extra) {
        return StartCliClient(port, name, host, extra);
    }

    std::string dir;
    CPeerProcess reflector;
    int port = 0;
};

TEST_P(AudioEndToEnd, TheRecordingIsTheSpeechSent) {
    const codec_case_t& c = GetParam();
    // Bob is started first and must be connected before alice starts, so none of her speech goes
    // out before he can hear it.
    auto bob = Client("bob", 3, {"--record-audio", dir + "/heard"});
    ASSERT_FALSE(bob->WaitFor({"\"connected\""}, kJoinMs).empty());
    auto alice = Client("alice", 2, {"--send-audio", dir + "/speech.wav", "--codec", c.codec});

    // Alice talks once bob listens: all of it, in real time, then bob hears a pause.
    ASSERT_FALSE(alice->WaitFor({"\"audio-send\"", "\"started\""}, kJoinMs).empty());
    const std::string sent = alice->WaitFor({"\"audio-send\"", "\"finished\""}, kJoinMs);
    ASSERT_FALSE(sent.empty());
    // 12 is the length of "datagrams": including its quotes and colon; stoi then reads the digits
    // that follow and stops at the comma.
    const int datagrams = std::stoi(sent.substr(sent.find("\"datagrams\":") + 12));
    EXPECT_GT(datagrams, 0);
    // A loaded machine may pause the audio on the way; the pause that counts follows all of it.
    const std::string heard = bob->WaitFor({"\"audio\"", "\"alice\"", "\"stopped\"",
                                            "\"datagrams\":" + std::to_string(datagrams) + ","},
                                           kJoinMs);
    // The trailing comma after the count makes an exact match, so 12 cannot match a report of 120.
    ASSERT_FALSE(heard.empty());
    EXPECT_NE(heard.find(std::string("\"codec\":\"") + c.announced + "\""), std::string::npos)
        << heard;
    EXPECT_NE(heard.find("\"losses\":0"), std::string::npos) << heard;

    alice->WriteLine("quit");
    bob->WriteLine("quit");
    EXPECT_EQ(alice->WaitForExit(kEventMs), 0);
    EXPECT_EQ(bob->WaitForExit(kEventMs), 0);

    wave_t speech, recording;
    ASSERT_EQ(ReadWaveFile(dir + "/speech.wav", &speech), 0);
    ASSERT_EQ(ReadWaveFile(dir + "/heard/alice.wav", &recording), 0);
    EXPECT_EQ(recording.sampleRate, kRate);
    EXPECT_EQ(recording.channels, 1);
    // The recording may be up to 240 samples short, which is 30 ms at 8 kHz.
    EXPECT_GE(recording.Frames(), speech.Frames() - 240);

    const alignment_t alignment =
        AlignWithin(speech.samples, recording.samples, -kMaxLagSamples, kMaxLagSamples);
    const double snr = SegmentalSnr(speech.samples, recording.samples, alignment.lag);
    // Lag in samples to milliseconds: a lag of 80 samples is 80 * 1000 / 8000 = 10 ms.
    const double delayMs = alignment.lag * 1000.0 / kRate;
    std::printf("%s: segmental SNR %.1f dB, delay %.1f ms (%d samples), correlation %.3f\n",
                c.codec, snr, delayMs, alignment.lag, alignment.correlation);
    // The measurements go into the test report as well as to standard output.
    RecordProperty("segmental_snr_db", std::to_string(snr));
    RecordProperty("delay_ms", std::to_string(delayMs));
    EXPECT_GE(snr, c.minSegmentalSnr);
    EXPECT_GE(delayMs, c.minDelayMs);
    EXPECT_LE(delayMs, c.maxDelayMs);
    EXPECT_GE(alignment.correlation, c.minCorrelation);
}

// G.711 µ-law must align with no delay at all, while the other two codecs may lag by up to 15 ms
// with lower SNR and correlation.
INSTANTIATE_TEST_SUITE_P(Codecs, AudioEndToEnd,
                         ::testing::Values(codec_case_t{"g711u", "g711u", 30.0, 0, 0, 0.99},
                                           codec_case_t{"g723-6.3", "g723", 6.0, 0, 15, 0.85},
                                           codec_case_t{"g729", "g729", 1.5, 0, 15, 0.7, true}),
                         [](const auto& info) {
                             // Characters other than letters and digits become underscores, so
                             // "g723-6.3" yields the test name "g723_6_3".
                             std::string name = info.param.codec;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !isalnum(c); }, '_');
                             return name;
                         });

// Values the client cannot use are refused before it joins anything.
TEST(ZorviCliAudio, BadAudioValuesExitWithStatusTwo) {
    char folder[] = "/tmp/zorvi-audio-bad-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    // 800 samples of a constant 1000 written at 22050 Hz, a rate the client refuses to send.
    const std::vector<int16_t> tone(800, 1000);
    const std::vector<uint8_t> wave22 = BuildWave(tone.data(), tone.size(), 1, 22050);
    FILE* file = std::fopen((dir + "/wrong-rate.wav").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(wave22.data(), 1, wave22.size(), file);
    std::fclose(file);
    file = std::fopen((dir + "/not-a-wave.wav").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("RIFF but not really", file);
    std::fclose(file);

    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--send-audio", dir + "/missing.wav", "--codec", "g711u"}, "wave file"},
        {{"--send-audio", dir + "/not-a-wave.wav", "--codec", "g711u"}, "wave file"},
        {{"--send-audio", dir + "/wrong-rate.wav", "--codec", "g711a"}, "8000 Hz"},
        {{"--send-audio", dir + "/wrong-rate.wav", "--codec", "opus"}, "--codec wants"},
        {{"--send-audio", dir + "/wrong-rate.wav"}, "needs --codec"},
        {{"--record-audio", dir + "/not-a-wave.wav"}, "--record-audio"},
    };
    for (const auto& c : cases) {
        // The message goes to standard error: the shell puts it where the test reads.
        std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" 2>&1",
                                              BuildPath("cli/zorvi-cli"), "--connect",
                                              "127.0.0.1:9"};
        // The shell runs its script with the client path as $0 and these arguments as $@, and exec
        // puts the client in the shell's place so its exit status is the one read.
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CPeerProcess cli;
        ASSERT_TRUE(cli.Start("/bin/sh", arguments));
        EXPECT_FALSE(cli.WaitFor({c.message}, kEventMs).empty()) << c.arguments[1];
        // Every refused value ends the client with status 2.
        EXPECT_EQ(cli.WaitForExit(kEventMs), 2) << c.arguments[1];
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
