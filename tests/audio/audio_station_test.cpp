// The talking side on memory devices and a fake session: what reaches the session follows the
// talk button, the squelch, the codec choice and the send limit; the speaker follows mute; a
// device that stops is reported once; codec and session changes never deadlock.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/AudioCodecIds.h"
#include "audio/CAudioCodecG711.h"
#include "audio/CAudioStation.h"
#include "audio/CMemoryAudioBackend.h"
#include "audio/g711.h"

namespace {

using namespace std::chrono_literals;

// Records each payload and codec under a lock, because SendAudio is called from the station's
// thread while the test reads. listeners and maxSendKbps are atomics that the test changes while
// audio flows.
class CFakeSession : public IAudioSession {
public:
    bool HasListeners() override { return listeners; }
    int GetMaxSendKbps() override { return maxSendKbps; }
    int SendAudio(const uint8_t* data, int length, int codec, uint32_t) override {
        std::lock_guard guard(lock);
        payloads.emplace_back(data, data + length);
        codecs.push_back(codec);
        return 1;
    }
    void SetAudioComponent(std::optional<uint8_t> announced) override {
        std::lock_guard guard(lock);
        // announcedCodec stays -2 until the first announcement, and is -1 when the station
        // announces no codec.
        announcedCodec = announced ? int(*announced) : -1;
    }
    size_t Count() {
        std::lock_guard guard(lock);
        return payloads.size();
    }
    std::vector<std::vector<uint8_t>> Payloads() {
        std::lock_guard guard(lock);
        return payloads;
    }

    std::atomic<bool> listeners{true};
    std::atomic<int> maxSendKbps{1000};
    std::mutex lock;
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<int> codecs;
    int announcedCodec = -2;
};

// Counts warnings; while showing one it checks that another thread can take the session lock
// (HasConnection), which a dialog shown under that lock would block.
class CWarnings : public IAudioBandwidthWarning {
public:
    void ShowBandwidthWarning(const audio_bandwidth_warning_t& warning) override {
        ++shown;
        last = warning;
        // The station pointer is set only once the fixture has built the station; the 2 s wait
        // turns a blocked HasConnection into lockFree false.
        if (station) {
            auto other =
                std::async(std::launch::async, [this] { return station->HasConnection(); });
            lockFree = other.wait_for(2s) == std::future_status::ready;
        }
    }
    int shown = 0;
    bool lockFree = true;
    audio_bandwidth_warning_t last{};
    CAudioStation* station = nullptr;
};

CAudioCodec* MakeEncoder(int selection, const g723_options_t&) {
    // G.711 stands in for every selection: these tests are about the path, not the coding.
    return new CAudioCodecG711(kAudioCodecEncode,
                               selection == kAudioCodecAlaw ? kG711Alaw : kG711Ulaw);
}

class AudioStation : public ::testing::Test {
protected:
    // Both devices run at 8 kHz, a mono microphone and a stereo speaker, and the defaults 0 and 1
    // are what the empty names in SetUp select.
    AudioStation()
        : backend({{"Test Mic", 1, 0, 8000}, {"Test Speaker", 0, 2, 8000}}, 0, 1),
          station(backend, MakeEncoder, warnings) {
        warnings.station = &station;
    }

    void SetUp() override {
        // Empty names pick the default devices, and both must start before any test body runs.
        ASSERT_EQ(station.StartSpeakers(""), 0);
        ASSERT_EQ(station.StartMicrophone(""), 0);
        station.SelectCodec(kAudioCodecUlaw);
        station.SetMicGain(71);  // unity gain
    }

    // Feeds the microphone `blocks` of 30 ms at `amplitude` (a 500 Hz tone, or noise).
    void Speak(int blocks, float amplitude, bool noise = false) {
        // 240 samples at 8 kHz is 30 ms; fSample carries time across calls so the tone goes on
        // without a phase jump.
        std::vector<float> block(240);
        for (int b = 0; b < blocks; ++b) {
            for (size_t i = 0; i < block.size(); ++i) {
                const double t = double(fSample++) / 8000;
                // Noise is uniform over 2001 steps in [-amplitude, amplitude], with an RMS of
                // about amplitude over root 3.
                block[i] = noise ? amplitude * float((std::rand() % 2001) - 1000) / 1000.0f
                                 : amplitude * float(std::sin(2 * M_PI * 500 * t));
            }
            backend.PumpInput(0, block.data(), int(block.size()));
            std::this_thread::sleep_for(2ms);  // lets the microphone thread keep up
        }
    }

    // Waits (bounded) until the session has `count` datagrams.
    bool WaitForDatagrams(size_t count) {
        // Polls up to 500 times at 10 ms, so 5 s, before giving up.
        for (int i = 0; i < 500 && session->Count() < count; ++i)
            std::this_thread::sleep_for(10ms);
        return session->Count() >= count;
    }

    // The members are declared in this order so that backend and warnings exist before station,
    // which is built with references to both.
    CMemoryAudioBackend backend;
    CWarnings warnings;
    CAudioStation station;
    std::shared_ptr<CFakeSession> session = std::make_shared<CFakeSession>();
    uint64_t fSample = 0;
};

TEST_F(AudioStation, TheTalkButtonGatesWhatIsSent) {
    station.SetConnection(session);
    // Attaching a session announces the selected codec to it at once.
    EXPECT_EQ(session->announcedCodec, kAudioCodecUlaw);
    Speak(40, 0.5f);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(session->Count(), 0u) << "sent while the button was released";

    station.SetMicLive(true);
    std::this_thread::sleep_for(50ms);  // the thread wakes and drops what was said before
    Speak(40, 0.5f);                    // 1.2 s: a 1200-byte datagram is 150 ms
    // 1.2 s of speech fills eight such datagrams; waiting for five leaves slack for what is
    // dropped at the start.
    ASSERT_TRUE(WaitForDatagrams(5));
    EXPECT_EQ(session->codecs.front(), kAudioCodecUlaw);

    station.SetMicLive(false);
    std::this_thread::sleep_for(100ms);
    // The count is taken after a pause so that datagrams already under way at release are included
    // before the check.
    const size_t afterRelease = session->Count();
    Speak(40, 0.5f);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(session->Count(), afterRelease) << "sent after the button was released";

    // Nobody listening: nothing is coded.
    session->listeners = false;
    station.SetMicLive(true);
    // With no listeners the station codes nothing, so the coded-block counter must not move.
    const uint64_t coded = station.GetBlocksCoded();
    Speak(20, 0.5f);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(station.GetBlocksCoded(), coded);
}

TEST_F(AudioStation, SquelchSilencesNoiseBelowItsLevelAndPassesSpeechAbove) {
    station.SetConnection(session);
    station.SetSquelch(50);  // threshold -31 dB of full scale
    station.SetMicLive(true);
    std::this_thread::sleep_for(50ms);
    Speak(20, 0.01f, true);  // noise near -45 dB
    ASSERT_TRUE(WaitForDatagrams(3));
    // Squelched audio goes out as digital zero, so every u-law byte must decode to 0. Twenty
    // blocks are 4800 samples, or four 1200-byte datagrams.
    for (const auto& payload : session->Payloads())
        for (uint8_t code : payload)
            ASSERT_EQ(ulaw2linear(code), 0) << "noise below the squelch got through";

    const size_t before = session->Count();
    Speak(20, 0.5f);
    ASSERT_TRUE(WaitForDatagrams(before + 3));
    int loud = 0;
    for (const auto& payload : session->Payloads())
        for (uint8_t code : payload)
            loud += std::abs(ulaw2linear(code)) > 5000;
    EXPECT_GT(loud, 100);
}

TEST_F(AudioStation, CodecSelectionFixesTheAnnouncementAndBuffer) {
    station.SetConnection(session);
    // Each id maps to the payload type announced to the session and to a transmit buffer size. 60
    // and 72 are three G.723.1 frames of 20 and 24 bytes, and 80 is eight 10-byte G.729 frames.
    // The unknown id 5 and kAudioCodecNone both announce 31 with no buffer.
    const struct {
        int id;
        int announced;
        int buffer;
    } cases[] = {
        {kAudioCodecUlaw, 0, 1200},  {kAudioCodecAlaw, 8, 1200},  {kAudioCodecG729, 18, 80},
        {kAudioCodecG723_53, 4, 60}, {kAudioCodecG723_63, 4, 72}, {5, 31, 0},
        {kAudioCodecNone, 31, 0},
    };
    for (const auto& c : cases) {
        station.SelectCodec(c.id);
        EXPECT_EQ(station.GetAnnouncedCodec(), c.announced) << c.id;
        EXPECT_EQ(session->announcedCodec, c.announced) << c.id;
        EXPECT_EQ(station.GetTransmitBufferSize(), c.buffer) << c.id;
        // A sending codec exists exactly when the buffer size is nonzero.
        EXPECT_EQ(station.HasSendingCodec(), c.buffer > 0) << c.id;
    }
}

TEST_F(AudioStation, MuteSilencesTheSpeaker) {
    std::vector<int16_t> stereo(480);
    // 240 stereo frames of a 440 Hz tone at 10000, about 0.31 of full scale.
    for (size_t i = 0; i < 240; ++i)
        stereo[2 * i] = stereo[2 * i + 1] =
            int16_t(10000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
    // The muted case runs first, so the silence check comes before anything has been played; the
    // unmuted pull must exceed 0.05.
    for (const bool on : {false, true}) {
        station.SetSpeakerOn(on);
        station.Play(stereo.data(), int(stereo.size() * 2));
        std::vector<float> out(2 * 240);
        backend.PumpOutput(1, out.data(), 240);
        float loudest = 0;
        for (float sample : out)
            loudest = std::max(loudest, std::fabs(sample));
        if (on)
            EXPECT_GT(loudest, 0.05f);
        else
            EXPECT_EQ(loudest, 0.0f);
    }
}

TEST_F(AudioStation, TheBandwidthWarningComesWithNoLockHeldAndNothingIsSent) {
    session->maxSendKbps = 8;  // G.711 needs 64 kbit/s and more
    station.SetMicLive(true);
    // The warning is shown during SetConnection itself, since shown is 1 as soon as it returns,
    // and it carries the session's 8 kbit/s limit.
    station.SetConnection(session);
    EXPECT_EQ(warnings.shown, 1);
    EXPECT_TRUE(warnings.lockFree);
    EXPECT_EQ(warnings.last.sessionKbps, 8);
    Speak(20, 0.5f);
    std::this_thread::sleep_for(200ms);
    // While the limit is too low, nothing is sent even with the button pressed.
    EXPECT_EQ(session->Count(), 0u);
    // A codec change checks again, so a-law, also 64 kbit/s, warns a second time.
    station.SelectCodec(kAudioCodecAlaw);
    EXPECT_EQ(warnings.shown, 2);
    EXPECT_TRUE(warnings.lockFree);
}

TEST_F(AudioStation, AStoppedDeviceIsReportedOnceAndTheSessionStays) {
    station.SetConnection(session);
    // CheckDevices takes its clock in ms from the caller, so the test steps time by hand.
    int64_t now = 1000;
    EXPECT_EQ(station.CheckDevices(now), CAudioStation::kLostNone);
    // One block in and one pull out give both devices some activity.
    Speak(1, 0.1f);
    float out[480];
    backend.PumpOutput(1, out, 240);
    now += 1000;
    EXPECT_EQ(station.CheckDevices(now), CAudioStation::kLostNone);
    // More than kSilentDeviceMs with no further input or output makes both devices count as
    // stopped, and both bits are returned together.
    now += CAudioStation::kSilentDeviceMs + 1;
    EXPECT_EQ(station.CheckDevices(now),
              CAudioStation::kLostMicrophone | CAudioStation::kLostSpeaker);
    EXPECT_EQ(station.CheckDevices(now + 5000), CAudioStation::kLostNone);  // told once
    // A lost device does not drop the session.
    EXPECT_TRUE(station.HasConnection());
    // The microphone thread gets up to a second to end after its device is reported lost.
    for (int i = 0; i < 100 && station.IsMicThreadRunning(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(station.IsMicThreadRunning());
    // Chosen again, it runs.
    ASSERT_EQ(station.StartMicrophone("Test Mic"), 0);
    EXPECT_TRUE(station.IsMicThreadRunning());
    EXPECT_EQ(station.CheckDevices(now + 6000), CAudioStation::kLostNone);
}

}  // namespace
