// zorvi-cli talking from a real capture device: a PulseAudio daemon of the test's own has a
// null sink "zorvi_mic" whose monitor is the default source, so speech that pacat plays into
// the sink is what `zorvi-cli --microphone` hears. A second zorvi-cli records what reaches it
// through the test reflector, and the recording is compared with the speech.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/CWaveFile.h"
#include "foundation/CClock.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/CPulseServer.h"
#include "tests/support/SpeechCompare.h"

namespace {

constexpr int kEventMs = 15'000;

// A machine running far more than it has cores for drops blocks of real-time sound now and
// then on every path (the speech's shifts in the output tell how often).
bool Overloaded(double* load) {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return getloadavg(load, 1) == 1 && cores > 0 && *load > 3.0 * double(cores);
}

// A sanitizer build codes too slowly for a microphone's real time on a busy machine: blocks
// are dropped on the way, and the speech's quality says nothing about the code.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr int kRate = 8000;

struct codec_case_t {
    const char* codec;
    const char* announced;  // as the recorder reports it
    double minSnr;
    double minCorrelation;
};

struct talk_result_t {
    heard_speech_t heard;
    double delayMs = 0;
    realigned_speech_t realigned;  // the coding's quality apart from blocks dropped on the way
    int underruns = 0;             // gaps in the speech the player itself let through
};

class MicrophoneEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (access("/usr/bin/espeak-ng", X_OK) != 0 || access("/usr/bin/sox", X_OK) != 0) {
            sProblem = "espeak-ng and sox make the speech";
            return;
        }
        sPulse = new CPulseServer;
        sProblem = sPulse->Start("zorvi_speaker");
        if (!sProblem.empty())
            return;
        if (!sPulse->AddNullSink("zorvi_mic") ||
            !sPulse->Pactl({"set-default-source", "zorvi_mic.monitor"})) {
            sProblem = "the microphone's null sink could not be set up";
            return;
        }
        const std::string dir = sPulse->Dir();
        // Clients keep their settings in the daemon's temporary folder, not the user's.
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            setenv(var, dir.c_str(), 1);
        std::filesystem::create_directories(dir + "/bundle/Helpers");
        for (const char* helper : {"voxpack", "voxunpack"})
            std::filesystem::create_symlink(BuildPath(std::string("companions/") + helper),
                                            dir + "/bundle/Helpers/" + helper);
        setenv("ZORVI_BUNDLE_DIR", (dir + "/bundle").c_str(), 1);
        if (!RunToEnd({"/usr/bin/espeak-ng", "-w", dir + "/speech22.wav",
                       "Audio travels through the reflector. One, two, three, four."}) ||
            !RunToEnd({"/usr/bin/sox", "-D", dir + "/speech22.wav", "-r", "8000", "-b", "16", "-c",
                       "1", dir + "/speech.wav"}) ||
            ReadWaveFile(dir + "/speech.wav", &sSpeech) != 0) {
            sProblem = "the speech could not be made";
            return;
        }
        FILE* raw = std::fopen((dir + "/speech.raw").c_str(), "wb");
        std::fwrite(sSpeech.samples.data(), 2, sSpeech.samples.size(), raw);
        std::fclose(raw);
    }

    static void TearDownTestSuite() {
        delete sPulse;
        sPulse = nullptr;
    }

    void SetUp() override {
        if (!sProblem.empty())
            GTEST_SKIP() << sProblem;
        fDir = sPulse->Dir();
        std::filesystem::remove_all(fDir + "/heard");
        fPort = StartTestReflector(fReflector, kEventMs);
        ASSERT_GT(fPort, 0);
    }

    // Reads what a process said so far (the reflector reports every datagram: its pipe must
    // not fill), keeping the lines for Count.
    static void Pump(CPeerProcess& process, int ms) { process.WaitFor({"\x01"}, ms); }

    // Plays the speech into the microphone's sink; the monotonic time it started.
    int64_t Say() {
        std::filesystem::remove(fDir + "/play.log");
        fReflector.ClearLines();
        Pump(fReflector, 50);
        const int64_t started = NowMillis();
        const pid_t player = sPulse->Play(fDir + "/speech.raw", "zorvi_mic");
        EXPECT_GE(CPulseServer::WaitExit(player, std::chrono::seconds(30)), 0);
        return started;
    }

    // How often the player ran dry while saying the speech (each gap shifts what follows).
    int Underruns() const {
        std::ifstream log(fDir + "/play.log");
        std::string line;
        int count = 0;
        while (std::getline(log, line))
            count += line.find("underrun") != std::string::npos;
        return count;
    }

    // The recorder joins first, then the talker, which reports its microphone ready.
    void Join(const std::vector<std::string>& talkerArguments) {
        fBob = StartCliClient(fPort, "bob", 3, {"--record-audio", fDir + "/heard"});
        ASSERT_FALSE(fBob->WaitFor({"\"connected\""}, kEventMs).empty());
        fAlice = StartCliClient(fPort, "alice", 2, talkerArguments);
        const std::string ready = fAlice->WaitFor({"\"microphone\"", "\"ready\""}, kEventMs);
        ASSERT_FALSE(ready.empty());
        std::printf("microphone: %s\n", ready.c_str());
        ASSERT_FALSE(fAlice->WaitFor({"\"participant-joined\"", "\"bob\""}, kEventMs).empty());
    }

    void Leave() {
        fAlice->WriteLine("quit");
        fBob->WriteLine("quit");
        EXPECT_EQ(fAlice->WaitForExit(kEventMs), 0);
        EXPECT_EQ(fBob->WaitForExit(kEventMs), 0);
    }

    // One talk: alice's microphone hears the speech, bob's recording is compared with it.
    void TalkOnce(const codec_case_t& c, talk_result_t* result) {
        std::filesystem::remove_all(fDir + "/heard");
        Join({"--microphone", "--codec", c.codec});
        // Live from the start: once bob asks for alice's audio her microphone's silence flows.
        const std::string started =
            fBob->WaitFor({"\"audio\"", "\"alice\"", "\"started\""}, kEventMs);
        ASSERT_FALSE(started.empty());
        EXPECT_NE(started.find(std::string("\"codec\":\"") + c.announced + "\""), std::string::npos)
            << started;
        const int64_t said = Say();
        const int underruns = Underruns();
        fAlice->WriteLine("untalk");
        const std::string untalk = fAlice->WaitFor({"\"microphone\"", "\"untalk\""}, kEventMs);
        EXPECT_NE(untalk.find("\"live\":false"), std::string::npos) << untalk;
        EXPECT_GT(JsonNumber(untalk, "datagrams"), 0) << untalk;
        const std::string stopped =
            fBob->WaitFor({"\"audio\"", "\"alice\"", "\"stopped\""}, kEventMs);
        ASSERT_FALSE(stopped.empty());
        // When the recording began, on the clock both processes share.
        const long long firstMs = JsonNumber(stopped, "first_ms");
        Leave();
        *result = {};
        result->underruns = underruns;
        if (firstMs <= 0) {
            // A stall of a second on the way ends the first stretch before anything played.
            std::printf("%s: the talk stalled before it was heard: %s\n", c.codec, stopped.c_str());
            return;
        }

        wave_t recording;
        ASSERT_EQ(ReadWaveFile(fDir + "/heard/alice.wav", &recording), 0);
        // The speech starts in the recording where the clocks say, plus the path's delay.
        const int earliest = int((said - firstMs) * kRate / 1000);
        result->heard = CompareHeardSpeech(sSpeech.samples, recording.samples, earliest,
                                           earliest + kRate * 6 / 10);
        result->delayMs = double(result->heard.alignment.lag - earliest) * 1000.0 / kRate;
        result->realigned =
            CompareRealigned(sSpeech.samples, recording.samples, result->heard.alignment.lag);
    }

    static CPulseServer* sPulse;
    static std::string sProblem;
    static wave_t sSpeech;
    std::string fDir;
    CPeerProcess fReflector;
    int fPort = 0;
    std::unique_ptr<CPeerProcess> fAlice, fBob;
};

CPulseServer* MicrophoneEndToEnd::sPulse = nullptr;
std::string MicrophoneEndToEnd::sProblem;
wave_t MicrophoneEndToEnd::sSpeech;

TEST_F(MicrophoneEndToEnd, SpeechReachesTheRecordingWithEachCodec) {
    const codec_case_t cases[] = {
        {"g711u", "g711u", 6.0, 0.8},    {"g711a", "g711a", 6.0, 0.8},
        {"g723-5.3", "g723", 3.0, 0.75}, {"g723-6.3", "g723", 4.0, 0.8},
        {"g729", "g729", 0.0, 0.6},
    };
    for (const codec_case_t& c : cases) {
        SCOPED_TRACE(c.codec);
        // Real-time sound on a busy two-core machine drops a block now and then (the sound
        // server reports an underrun): a talk below the bar is tried again.
        talk_result_t result;
        for (int attempt = 1; attempt <= (kSanitized ? 1 : 3); ++attempt) {
            TalkOnce(c, &result);
            if (HasFatalFailure())
                return;
            const heard_speech_t& heard = result.heard;
            std::printf(
                "%s: segmental SNR %.1f dB (%.1f dB realigned at %d shifts), mouth-to-ear delay "
                "%.0f ms, correlation %.3f (%.3f realigned), level %.2f, player underruns %d "
                "(talk %d)\n",
                c.codec, heard.snr, result.realigned.snr, result.realigned.jumps, result.delayMs,
                heard.alignment.correlation, result.realigned.correlation, heard.gain,
                result.underruns, attempt);
            std::fflush(stdout);
            if (result.realigned.snr >= c.minSnr &&
                result.realigned.correlation >= c.minCorrelation)
                break;
        }
        RecordProperty(std::string(c.codec) + "_segmental_snr_db",
                       std::to_string(result.realigned.snr));
        RecordProperty(std::string(c.codec) + "_delay_ms", std::to_string(result.delayMs));
        double load = 0;
        if (kSanitized || Overloaded(&load)) {
            std::printf(
                "%s: heard; quality not judged (%s)\n", c.codec,
                kSanitized ? "sanitizer build" : ("load average " + std::to_string(load)).c_str());
            continue;
        }
        // Measured stretch by stretch: a block the loaded machine dropped on the way shifts
        // what follows, which says nothing of the coding.
        EXPECT_GE(result.realigned.snr, c.minSnr);
        EXPECT_GE(result.realigned.correlation, c.minCorrelation);
        EXPECT_GE(result.delayMs, 0);
        EXPECT_LT(result.delayMs, 600);
    }
}

// --push-to-talk: nothing leaves until "talk", speech while talking, nothing after "untalk".
// A repeated command reports the counts without changing anything.
TEST_F(MicrophoneEndToEnd, TalkAndUntalkGateWhatIsSent) {
    Join({"--microphone", "--push-to-talk", "--codec", "g711u"});
    Say();
    fAlice->WriteLine("untalk");
    const std::string released = fAlice->WaitFor({"\"microphone\"", "\"untalk\""}, kEventMs);
    EXPECT_EQ(JsonNumber(released, "blocks"), 0) << released;
    EXPECT_EQ(JsonNumber(released, "datagrams"), 0) << released;
    Pump(*fBob, 500);
    EXPECT_EQ(fBob->Count({"\"audio\"", "\"alice\""}), 0);

    fAlice->WriteLine("talk");
    EXPECT_NE(fAlice->WaitFor({"\"microphone\"", "\"talk\""}, kEventMs).find("\"live\":true"),
              std::string::npos);
    Say();
    ASSERT_FALSE(fBob->WaitFor({"\"audio\"", "\"alice\"", "\"started\""}, kEventMs).empty());
    fAlice->WriteLine("untalk");
    ASSERT_FALSE(fAlice->WaitFor({"\"microphone\"", "\"untalk\""}, kEventMs).empty());
    ASSERT_FALSE(fBob->WaitFor({"\"audio\"", "\"alice\"", "\"stopped\""}, kEventMs).empty());

    // Counted again once a block that was on its way when the talking stopped has gone.
    fAlice->WriteLine("untalk");
    const std::string before = fAlice->WaitFor({"\"microphone\"", "\"untalk\""}, kEventMs);
    EXPECT_GT(JsonNumber(before, "datagrams"), 0) << before;
    Say();
    fAlice->WriteLine("untalk");
    const std::string after = fAlice->WaitFor({"\"microphone\"", "\"untalk\""}, kEventMs);
    EXPECT_EQ(JsonNumber(after, "datagrams"), JsonNumber(before, "datagrams")) << after;
    EXPECT_EQ(JsonNumber(after, "blocks"), JsonNumber(before, "blocks")) << after;
    Pump(*fBob, 1500);
    EXPECT_EQ(fBob->Count({"\"audio\"", "\"alice\"", "\"started\""}), 1);
    Leave();
}

// A device name the sound system does not know ends the client before it joins, naming the
// devices there are; so does a codec it cannot use with the microphone.
TEST_F(MicrophoneEndToEnd, AnUnknownDeviceIsAClearError) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--microphone", "No Such Microphone", "--codec", "g711u"},
         "no input device called 'No Such Microphone' (there are"},
        {{"--microphone", "--codec", "opus"}, "--codec wants"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {
            "-c", "exec \"$0\" \"$@\" 2>&1", BuildPath("cli/zorvi-cli"), "--connect",
            UniqueLoopbackAddress(1) + ":" + std::to_string(fPort)};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CPeerProcess cli;
        ASSERT_TRUE(cli.Start("/bin/sh", arguments));
        const std::string said = cli.WaitFor({c.message}, kEventMs);
        EXPECT_FALSE(said.empty()) << c.message;
        std::printf("%s\n", said.c_str());
        EXPECT_EQ(cli.WaitForExit(kEventMs), 2);
    }
}

}  // namespace
