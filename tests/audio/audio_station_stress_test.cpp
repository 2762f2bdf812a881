// The talking side under change: 200 rounds of codec, device and session changes (sessions
// attached and detached, as they start and stop) while the microphone delivers, the encoder
// sends and decoders play. Run under ThreadSanitizer too: no report, no deadlock, no hang.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "audio/AudioCodecIds.h"
#include "audio/CAudioCodecG711.h"
#include "audio/CAudioStation.h"
#include "audio/CMemoryAudioBackend.h"
#include "tests/audio/audio_test_support.h"

namespace {

using namespace std::chrono_literals;

// Counts sends from whatever thread the station delivers on, so the counter is atomic. It always
// reports listeners and a 1000 kbit/s limit, so neither the listener check nor a bandwidth warning
// stops sending.
class CCountingSession : public IAudioSession {
public:
    bool HasListeners() override { return true; }
    int GetMaxSendKbps() override { return 1000; }
    int SendAudio(const uint8_t*, int, int, uint32_t) override {
        ++sent;
        return 1;
    }
    void SetAudioComponent(std::optional<uint8_t>) override {}
    std::atomic<int> sent{0};
};

TEST(AudioStationStress, TwoHundredChangesWhileAudioFlows) {
    // Two inputs and two outputs at different rates, so that each device swap also changes the
    // rate the station converts from or to.
    CMemoryAudioBackend backend({{"Mic A", 1, 0, 8000},
                                 {"Mic B", 1, 0, 16000},
                                 {"Speaker A", 0, 2, 8000},
                                 {"Speaker B", 0, 2, 48000}});
    CNoBandwidthWarnings quiet;
    CAudioStation station(
        backend,
        [](int selection, const g723_options_t&) -> CAudioCodec* {
            // Every selection gets a G.711 encoder, and only the a-law id gets a-law.
            return new CAudioCodecG711(kAudioCodecEncode,
                                       selection == kAudioCodecAlaw ? kG711Alaw : kG711Ulaw);
        },
        quiet);
    station.SetDeviceWatch(false);
    station.SetSpeakerOn(true);
    station.Cleaner().SetEchoCancellation(true);
    station.StartSpeakers("Speaker A");
    station.StartMicrophone("Mic A");
    station.SelectCodec(kAudioCodecUlaw);
    station.SetMicLive(true);

    std::atomic<bool> stop{false};
    // The sound system: both microphones capture, both speakers play, 10 ms at a time.
    std::thread sound([&] {
        // Each device gets 10 ms at its own rate: 80 frames at 8 kHz, 160 at 16 kHz and 480 at 48
        // kHz. The index n*480+i keeps the sine advancing across iterations, and the output buffer
        // holds 480 stereo frames.
        std::vector<float> in(480), out(480 * 2);
        for (int n = 0; !stop; ++n) {
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = 0.3f * float(std::sin(0.05 * double(n * 480 + int(i))));
            backend.PumpInput(0, in.data(), 80);
            backend.PumpInput(1, in.data(), 160);
            backend.PumpOutput(2, out.data(), 80);
            backend.PumpOutput(3, out.data(), 480);
            std::this_thread::sleep_for(1ms);
        }
    });
    // A participant's decoder.
    std::thread decoder([&] {
        // 480 samples, or 960 bytes, are handed to Play every 2 ms.
        std::vector<int16_t> block(480, 1000);
        while (!stop) {
            station.Play(block.data(), int(block.size() * 2));
            std::this_thread::sleep_for(2ms);
        }
    });

    const int codecs[] = {kAudioCodecUlaw,    kAudioCodecAlaw,    kAudioCodecG729,
                          kAudioCodecG723_53, kAudioCodecG723_63, kAudioCodecNone};
    auto session = std::make_shared<CCountingSession>();
    int total = 0;
    // Each round moves the codec on by one, and changes the microphone every third round and the
    // speakers every fifth, choosing A or B by parity; for example, round 3 starts Mic B and round
    // 5 starts Speaker B.
    for (int round = 0; round < 200; ++round) {
        station.SelectCodec(codecs[round % 6]);
        if (round % 3 == 0)
            station.StartMicrophone(round % 2 ? "Mic B" : "Mic A");
        if (round % 5 == 0)
            station.StartSpeakers(round % 2 ? "Speaker B" : "Speaker A");
        // A session starts, runs a moment and stops.
        if (round % 2 == 0) {
            // Even rounds attach a fresh session, and odd rounds add up what it sent and detach
            // it, so each session's count is taken once.
            session = std::make_shared<CCountingSession>();
            station.SetConnection(session);
        } else {
            total += session->sent;
            station.SetConnection(nullptr);
        }
        // The talk button is released in rounds divisible by 7, volume cycles 0..99 and squelch
        // cycles 0..29.
        station.SetMicLive(round % 7 != 0);
        station.SetVolume(round % 100);
        station.SetSquelch(round % 30);
        station.UpdateLevels();
        std::this_thread::sleep_for(3ms);
    }
    // Both threads use the backend and the station, so they are stopped and joined before those
    // leave scope.
    stop = true;
    sound.join();
    decoder.join();
    EXPECT_GT(total, 0) << "nothing was sent in 200 rounds";
}

}  // namespace
