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

extern char** environ;

namespace {

std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

// Starts `args` with stdin from `input` (or /dev/null) and stdout/stderr to `log`; the PID or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::string& input,
            const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Waits (bounded) for a child that is expected to finish; its exit status or -1.
int WaitExit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

void Stop(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (WaitExit(pid, std::chrono::seconds(5)) == -1) {
        // already killed and reaped by WaitExit
    }
    pid = -1;
}

class PortAudioLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string pulseaudio = FindProgram("pulseaudio");
        const std::string pacat = FindProgram("pacat");
        const std::string pactl = FindProgram("pactl");
        if (pulseaudio.empty() || pacat.empty() || pactl.empty())
            GTEST_SKIP()
                << "pulseaudio, pacat or pactl is not installed: no sound server for PortAudio";

        char templ[] = "/tmp/zorvi-pulse-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        fDir = templ;
        for (const char* var : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                "XDG_CACHE_HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            setenv(var, fDir.c_str(), 1);
        const std::string socket = fDir + "/native";
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        unsetenv("PULSE_SINK");
        unsetenv("PULSE_SOURCE");
        const std::string log = fDir + "/pulse.log";
        fDaemon =
            Spawn({pulseaudio, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--log-target=stderr", "-L", "module-null-sink sink_name=zorvi_null", "-L",
                   "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
                  "", log);
        if (fDaemon <= 0)
            GTEST_SKIP() << "could not start pulseaudio";
        // The daemon is ready once its control client gets an answer (bounded: it may fail).
        bool ready = false;
        for (int attempt = 0; attempt < 50 && !ready; ++attempt) {
            int status = 0;
            if (waitpid(fDaemon, &status, WNOHANG) == fDaemon) {
                fDaemon = -1;
                break;
            }
            if (access(socket.c_str(), F_OK) == 0) {
                const pid_t probe = Spawn({pactl, "info"}, "", fDir + "/pactl.log");
                ready = probe > 0 && WaitExit(probe, std::chrono::seconds(5)) == 0;
            }
            if (!ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ready)
            GTEST_SKIP() << "a PulseAudio daemon could not start here (see " << log << ")";
        // A silent stream keeps the null sink running whatever its idle rules.
        fKeepAwake =
            Spawn({pacat, "--playback", "--raw", "--format=s16le", "--rate=8000", "--channels=1"},
                  "/dev/zero", fDir + "/pacat.log");
    }

    void TearDown() override {
        Stop(fKeepAwake);
        Stop(fDaemon);
        if (!fDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(fDir, ignored);
        }
    }

    std::string fDir;
    pid_t fDaemon = -1;
    pid_t fKeepAwake = -1;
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
