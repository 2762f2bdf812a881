// A sound device plugged in while the program runs. PortAudio keeps the list it took at start;
// the back end takes it again on request, but only while no stream runs, and the audio station
// stops its devices for that moment and starts them again. The test's own PulseAudio daemon
// gets a new null sink at run time and the ALSA configuration names it as a device, which is
// how a new card or a user's device appears to PortAudio; taking the entry away unplugs it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/AudioCodecIds.h"
#include "audio/CAudioCodecG711.h"
#include "audio/CAudioDevice.h"
#include "audio/CAudioStation.h"
#include "audio/CPortAudioBackend.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/CPulseServer.h"

namespace {

using namespace std::chrono_literals;

class CQuietSession : public IAudioSession {
public:
    bool HasListeners() override { return true; }
    int GetMaxSendKbps() override { return 1000; }
    int SendAudio(const uint8_t*, int, int, uint32_t) override { return 1; }
    void SetAudioComponent(std::optional<uint8_t>) override {}
};

bool Listed(IAudioBackend& backend, const std::string& name, bool input) {
    std::vector<std::string> names;
    GetAudioDeviceList(backend, names, input);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether an open device's callbacks go on.
bool Runs(const CAudioDevice& device) {
    const uint64_t before = device.GetCallbacks();
    for (int i = 0; i < 50 && device.GetCallbacks() == before; ++i)
        std::this_thread::sleep_for(20ms);
    return device.GetCallbacks() != before;
}

class DeviceRediscovery : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/zorvi-rediscovery-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        fHome = templ;
        // ALSA reads the user's device names from $HOME/.asoundrc.
        setenv("HOME", fHome.c_str(), 1);
        if (const std::string problem = fPulse.Start(); !problem.empty())
            GTEST_SKIP() << problem;
        ASSERT_TRUE(fPulse.AddNullSink("zorvi_headset"));
    }

    void TearDown() override {
        fPulse.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(fHome, ignored);
    }

    // Names the headset sink as an ALSA device, or takes the name away.
    void Plug(bool in) {
        std::ofstream config(fHome + "/.asoundrc", std::ios::trunc);
        if (in)
            config << "pcm.headset {\n  type pulse\n  device zorvi_headset\n"
                      "  hint { show on description \"Headset\" }\n}\n";
    }

    std::string fHome;
    CPulseServer fPulse;
};

TEST_F(DeviceRediscovery, ADevicePluggedInAfterStartIsFoundWhenTheListIsTakenAgain) {
    CPortAudioBackend backend;
    ASSERT_EQ(backend.GetInitError(), 0);
    ASSERT_FALSE(Listed(backend, "headset", false));
    Plug(true);
    EXPECT_FALSE(Listed(backend, "headset", false)) << "PortAudio keeps its first list";

    // A running stream is never cut: the list waits until it stops.
    auto* player = new CAudioDevice(backend, kAudioOutput, nullptr);
    ASSERT_EQ(player->Open(false), 0);
    EXPECT_FALSE(backend.RefreshDevices());
    EXPECT_TRUE(Runs(*player));
    player->Close();
    player->RefDel();

    ASSERT_TRUE(backend.RefreshDevices());
    EXPECT_TRUE(Listed(backend, "headset", false));
    EXPECT_TRUE(Listed(backend, "headset", true));
    const unsigned char name[] = "\x07headset";
    auto* headset = new CAudioDevice(backend, kAudioOutput, name);
    ASSERT_EQ(headset->Open(false), 0);
    EXPECT_EQ(headset->GetName(), "headset");
    EXPECT_TRUE(Runs(*headset));
    headset->Close();
    headset->RefDel();
}

TEST_F(DeviceRediscovery, TheStationFindsADeviceThatCameBackAndKeepsItsSession) {
    CPortAudioBackend backend;
    CNoBandwidthWarnings warnings;
    CAudioStation station(
        backend,
        [](int, const g723_options_t&) -> CAudioCodec* {
            return new CAudioCodecG711(kAudioCodecEncode, kG711Ulaw);
        },
        warnings);
    Plug(true);
    ASSERT_TRUE(backend.RefreshDevices());
    ASSERT_EQ(station.StartSpeakers("headset"), 0);
    ASSERT_EQ(station.StartMicrophone(""), 0);
    station.SetConnection(std::make_shared<CQuietSession>());

    // Unplugged, then plugged in again while the program runs.
    Plug(false);
    ASSERT_TRUE(station.RediscoverDevices());
    EXPECT_FALSE(Listed(backend, "headset", false));
    Plug(true);
    ASSERT_TRUE(station.RediscoverDevices());
    ASSERT_TRUE(Listed(backend, "headset", false));

    // The devices run again, on the same choices, with the microphone thread back.
    EXPECT_TRUE(station.HasSpeaker());
    EXPECT_TRUE(station.HasMicrophone());
    EXPECT_EQ(station.GetSpeakerName(), "headset");
    EXPECT_TRUE(station.IsMicThreadRunning());
    EXPECT_TRUE(station.HasConnection());
    EXPECT_EQ(station.CheckDevices(0), CAudioStation::kLostNone);
    std::this_thread::sleep_for(300ms);
    station.SetConnection(nullptr);
    EXPECT_EQ(station.CheckDevices(CAudioStation::kSilentDeviceMs + 1), CAudioStation::kLostNone)
        << "a device did not start again";
}

}  // namespace
