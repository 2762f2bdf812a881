// The real PortAudio path. These machines have no sound card, so the test starts a PulseAudio
// daemon of its own (user mode, no default script, a null sink, the native protocol on a socket
// in a temporary folder), keeps it busy with a silent pacat stream, points PULSE_SERVER at it
// and plays a tone through PortAudio's default output while capturing the sink's monitor
// through the default input. Where no daemon can start the test says so and is skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/CAudioDevice.h"
#include "audio/CPortAudioBackend.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/CPulseServer.h"

namespace {

class PortAudioLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // The daemon keeps its cookie and state in the test's own folders.
        char templ[] = "/tmp/zorvi-pulse-home-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        fHome = templ;
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            setenv(var, fHome.c_str(), 1);
        if (const std::string problem = fPulse.Start(); !problem.empty())
            GTEST_SKIP() << problem;
    }

    void TearDown() override {
        fPulse.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(fHome, ignored);
    }

    std::string fHome;
    CPulseServer fPulse;
};

TEST_F(PortAudioLoopback, ToneThroughTheDefaultDevicesComesBackFromTheMonitor) {
    CPortAudioBackend backend;
    ASSERT_EQ(backend.GetInitError(), 0) << backend.ErrorText(backend.GetInitError());
    if (backend.GetDefaultDevice(true) < 0 || backend.GetDefaultDevice(false) < 0)
        GTEST_SKIP() << "PortAudio sees no default device even with a sound server";

    auto* speaker = new CAudioDevice(backend, kAudioOutput, nullptr);
    auto* mic = new CAudioDevice(backend, kAudioInput, nullptr);
    const int speakerError = speaker->Open(false);
    ASSERT_EQ(speakerError, 0) << backend.ErrorText(speakerError);
    const int micError = mic->Open(true);
    ASSERT_EQ(micError, 0) << backend.ErrorText(micError);
    speaker->SetGain(71);
    mic->SetGain(71);

    // A watchdog closes the microphone if capture stalls, so a broken path fails, not hangs.
    std::mutex watchLock;
    std::condition_variable watchDone;
    bool finished = false;
    bool stalled = false;
    std::thread watchdog([&] {
        std::unique_lock guard(watchLock);
        if (!watchDone.wait_for(guard, std::chrono::seconds(30), [&] { return finished; })) {
            stalled = true;
            mic->Close();
        }
    });

    // 2.4 s in 30 ms blocks: each block played is followed by one block captured, which the
    // device's clock paces.
    constexpr int kBlocks = 80;
    std::vector<int16_t> captured;
    int readErrors = 0;
    for (int block = 0; block < kBlocks; ++block) {
        std::vector<int16_t> pcm(2 * 240);
        for (size_t i = 0; i < 240; ++i)
            pcm[2 * i] = pcm[2 * i + 1] =
                int16_t(12000 * std::sin(2 * M_PI * 1000 * double(block * 240 + int(i)) / 8000));
        speaker->Write(pcm.data(), int(pcm.size() * 2));
        std::vector<int16_t> in(240);
        const int got = mic->Read(in.data(), 480);
        if (got != 480) {
            ++readErrors;
            break;
        }
        captured.insert(captured.end(), in.begin(), in.end());
    }
    {
        std::lock_guard guard(watchLock);
        finished = true;
    }
    watchDone.notify_all();
    watchdog.join();
    ASSERT_FALSE(stalled) << "capture stalled";
    ASSERT_EQ(readErrors, 0);

    const double outputRate = speaker->GetDeviceFormat().sampleRate;
    const double inputRate = mic->GetDeviceFormat().sampleRate;
    const uint64_t played = speaker->GetFramesProcessed();
    const uint64_t recorded = mic->GetFramesProcessed();
    speaker->Close();
    mic->Close();
    speaker->RefDel();
    mic->RefDel();

    // Frame counts: every block read is 240 frames; the devices moved about the same time.
    EXPECT_EQ(captured.size(), size_t(kBlocks) * 240);
    const double seconds = double(kBlocks) * 0.03;
    EXPECT_GT(double(recorded), 0.9 * seconds * inputRate);
    EXPECT_GT(double(played), 0.5 * seconds * outputRate);
    EXPECT_LT(double(played), 1.1 * seconds * outputRate);

    // Tone presence: the last second holds the 1 kHz tone, near its level, and little else.
    ASSERT_GE(captured.size(), 8000u);
    const int16_t* tail = captured.data() + captured.size() - 8000;
    const double tone = ToneAmplitude(tail, 8000, 1000, 8000);
    const double other = ToneAmplitude(tail, 8000, 2500, 8000);
    std::printf(
        "loopback: played %llu frames at %.0f Hz, captured %llu at %.0f Hz; 1 kHz %.0f, 2.5 kHz "
        "%.0f\n",
        static_cast<unsigned long long>(played), outputRate,
        static_cast<unsigned long long>(recorded), inputRate, tone, other);
    EXPECT_GT(tone, 12000 * 0.3);
    EXPECT_LT(tone, 12000 * 1.5);
    EXPECT_LT(other, tone * 0.1);
}

}  // namespace
