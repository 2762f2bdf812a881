/*
 * Exercises CAudioDevice against an in-memory back end that the test drives by hand, pushing float
 * frames in with PumpInput and pulling them out with PumpOutput. It covers listing and finding
 * devices, and opening by name with a fall back to the default device for that direction. It also
 * covers the error path when no device exists, the conversion of captured audio to 16-bit mono
 * blocks measured at 8 kHz with gain, squelch and enable, releasing a waiting read on close, and
 * playback resampled to 48 kHz with silence when nothing is queued. Each device is created with
 * new and released with Close and then RefDel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "audio/AudioLevels.h"
#include "audio/CAudioDevice.h"
#include "audio/CMemoryAudioBackend.h"
#include "tests/audio/audio_test_support.h"

namespace {

// Builds a length-prefixed name: one count byte and then the characters, with no terminator. "USB
// Headset" becomes 11 followed by its 11 bytes, and an empty string becomes the single byte 0.
std::vector<unsigned char> Pascal(const std::string& text) {
    std::vector<unsigned char> out{static_cast<unsigned char>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// The test results read each back-end entry as name, input channels, output channels and sample
// rate. That is why only the first two entries list as inputs and only the last two as outputs;
// the trailing 0 and 2 pick the default input and output.
class AudioDeviceTest : public ::testing::Test {
protected:
    // Defaults: input "Built-in Microphone" (0), output "Speakers" (2).
    CMemoryAudioBackend fBackend{{{"Built-in Microphone", 1, 0, 48000},
                                  {"USB Headset", 2, 2, 44100},
                                  {"Speakers", 0, 2, 48000}},
                                 0,
                                 2};

    // A blocking microphone on the default device, fed `seconds` of a tone.
    CAudioDevice* OpenMicrophone(const unsigned char* name = nullptr) {
        // The caller owns the returned device and must Close it and then RefDel it, as each test
        // does.
        auto* mic = new CAudioDevice(fBackend, kAudioInput, name);
        EXPECT_EQ(mic->Open(true), 0);
        return mic;
    }
    void Feed(int device, double amplitude, double seconds, double rate, int channels) {
        // Frames are counted per channel: 0.2 s at 48000 Hz is 9600 frames, pumped as twenty 10 ms
        // chunks of 480, and a trailing partial chunk is sent short by the min.
        const auto frames = size_t(rate * seconds);
        const auto tone = Sine(frames, 1000, rate, amplitude, channels);
        // The offset is in samples, not frames, so it is frames times channels because the tone is
        // interleaved.
        for (size_t at = 0; at < frames; at += 480)
            fBackend.PumpInput(device, tone.data() + at * size_t(channels),
                               int(std::min<size_t>(480, frames - at)));
    }
    std::vector<int16_t> ReadBlock(CAudioDevice& mic) {
        // 240 samples of 16-bit mono are 480 bytes, 30 ms at the 8 kHz the tests measure at; Read
        // takes and returns a byte count, so anything but 480 fails.
        std::vector<int16_t> block(240);
        EXPECT_EQ(mic.Read(block.data(), 480), 480);
        return block;
    }
};

TEST_F(AudioDeviceTest, ListsAndFindsDevicesByDirectionIgnoringCase) {
    std::vector<std::string> inputs, outputs;
    // Only devices with channels in the asked direction are listed, in back-end order, so the
    // headset appears in both lists; the return value is the count.
    EXPECT_EQ(CAudioDevice::GetAudioDeviceList(fBackend, inputs, true), 2);
    EXPECT_EQ(CAudioDevice::GetAudioDeviceList(fBackend, outputs, false), 2);
    EXPECT_EQ(inputs, (std::vector<std::string>{"Built-in Microphone", "USB Headset"}));
    EXPECT_EQ(outputs, (std::vector<std::string>{"USB Headset", "Speakers"}));
    // The device starts at 7 so the test can see FindDeviceByName overwrite it: a match, ignoring
    // case, writes the index, and a miss writes -1 and returns nonzero.
    int device = 7;
    EXPECT_EQ(FindDeviceByName(fBackend, "usb HEADSET", true, &device), 0);
    EXPECT_EQ(device, 1);
    EXPECT_NE(FindDeviceByName(fBackend, "Speakers", true, &device), 0) << "no input channels";
    EXPECT_EQ(device, -1);
    // CountChannels gives the channel count in the asked direction, and 0 for an index past the
    // end.
    EXPECT_EQ(CountChannels(fBackend, 1, false), 2);
    EXPECT_EQ(CountChannels(fBackend, 9, false), 0);
}

TEST_F(AudioDeviceTest, OpensTheNamedDeviceOrTheDefault) {
    struct open_case_t {
        const char* name;  // null: no name
        audio_direction_t direction;
        int device;
    };
    // A matching name opens in either direction; an unknown name, no name and an empty name all
    // fall back to the default, device 0 for input and 2 for output.
    const open_case_t cases[] = {
        {"usb headset", kAudioInput, 1}, {"USB Headset", kAudioOutput, 1},
        {"Gone Away", kAudioInput, 0},   {"Gone Away", kAudioOutput, 2},
        {nullptr, kAudioOutput, 2},      {"", kAudioInput, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(none)");
        // Pascal("") gives a zero-length name, which is a different case from passing null, and
        // both are covered.
        const auto name = Pascal(c.name ? c.name : "");
        auto* device = new CAudioDevice(fBackend, c.direction, c.name ? name.data() : nullptr);
        ASSERT_EQ(device->Open(c.direction == kAudioInput), 0);
        EXPECT_TRUE(device->TestOpen());
        EXPECT_EQ(device->GetDevice(), c.device);
        // The back end must run exactly one stream on the chosen device and direction, and none
        // once Close has stopped it.
        EXPECT_EQ(fBackend.RunningStreams(c.device, c.direction == kAudioInput), 1);
        EXPECT_EQ(device->Close(), 0);
        // A second Close reports -1 instead of closing again.
        EXPECT_EQ(device->Close(), -1);
        EXPECT_EQ(fBackend.RunningStreams(c.device, c.direction == kAudioInput), 0);
        device->RefDel();
    }
}

TEST_F(AudioDeviceTest, NoDeviceAtAllIsAClearErrorNotACrash) {
    // A back end with no devices, so the default indexes 0 and 0 point at nothing.
    CMemoryAudioBackend empty({}, 0, 0);
    for (auto direction : {kAudioInput, kAudioOutput}) {
        auto* device = new CAudioDevice(empty, direction, nullptr);
        const int error = device->Open(direction == kAudioInput);
        EXPECT_EQ(error, kAudioErrNoDevice);
        EXPECT_EQ(empty.ErrorText(error), "No audio device is available");
        EXPECT_FALSE(device->TestOpen());
        int16_t block[240];
        // A device whose Open failed refuses Read, Write and Close with -1.
        EXPECT_EQ(device->Read(block, 480), -1);
        EXPECT_EQ(device->Write(block, 480), -1);
        EXPECT_EQ(device->Close(), -1);
        device->RefDel();
    }
}

TEST_F(AudioDeviceTest, MicrophoneConvertsToCodecFormatWithGainAndLevel) {
    auto* mic = OpenMicrophone();
    mic->SetGain(100);  // x2.7596
    Feed(0, 0.2, 0.2, 48000, 1);
    // The expectation is the RMS of the gained sine: 0.2 times 2.7596 is 0.5519, and over root 2
    // that is about 0.390.
    EXPECT_NEAR(mic->GetPower(), 0.2 * 2.7596 / std::sqrt(2.0), 0.01);
    ReadBlock(*mic);  // past the converter's start
    const auto block = ReadBlock(*mic);
    // The Goertzel amplitude at 1000 Hz, in sample units: 0.5519 of full scale is about 18085,
    // with 6 percent allowed.
    EXPECT_NEAR(ToneAmplitude(block.data(), block.size(), 1000, 8000), 0.2 * 2.7596 * 32768,
                0.2 * 2.7596 * 32768 * 0.06);
    mic->Close();
    mic->RefDel();
}

TEST_F(AudioDeviceTest, StereoDeviceIsMixedToMono) {
    const auto name = Pascal("USB Headset");
    auto* mic = OpenMicrophone(name.data());
    mic->SetGain(71);  // about unity
    // Both channels carry the same 0.3 tone, and the expected 0.3 times 1.01 means the mix to mono
    // must not double it.
    Feed(1, 0.3, 0.2, 44100, 2);
    ReadBlock(*mic);
    const auto block = ReadBlock(*mic);
    EXPECT_NEAR(ToneAmplitude(block.data(), block.size(), 1000, 8000), 0.3 * 1.01 * 32768,
                0.3 * 32768 * 0.06);
    mic->Close();
    mic->RefDel();
}

TEST_F(AudioDeviceTest, SquelchAndEnable) {
    struct squelch_case_t {
        const char* name;
        int squelchLevel;
        double amplitude;
        bool enabled;
        bool heard;
    };
    // Each case puts the tone clearly on one side of the threshold: level 50 lies between -40 dB
    // and -20 dB, level 0 is below even -80 dB yet still rejects exact zeros, and level 100 is
    // above a near full-scale tone.
    const squelch_case_t cases[] = {
        {"level 100 silences everything", 100, 0.9, true, false},
        {"level 0 passes a quiet tone (-80 dB)", 0, 1e-4, true, true},
        {"level 0 silences digital silence", 0, 0, true, false},
        {"level 50 cuts -40 dB", 50, 0.01, true, false},
        {"level 50 passes -20 dB", 50, 0.1, true, true},
        {"disabled input is dropped", 0, 0.5, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* mic = OpenMicrophone();
        mic->SetGain(71);
        mic->SetSquelch(c.squelchLevel);
        mic->Enable(c.enabled);
        Feed(0, c.amplitude, 0.1, 48000, 1);
        // A squelched or disabled block reports zero power, so power above zero means the block
        // was heard.
        EXPECT_EQ(mic->GetPower() > 0, c.heard);
        // Samples are read only for enabled cases; a heard block needs some nonzero sample, and an
        // unheard one must be all zeros.
        if (c.enabled) {
            const auto block = ReadBlock(*mic);
            const bool silent =
                std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 0; });
            EXPECT_EQ(!silent, c.heard);
        }
        mic->Close();
        mic->RefDel();
    }
}

TEST_F(AudioDeviceTest, CloseReleasesAWaitingMicrophoneRead) {
    auto* mic = OpenMicrophone();
    // The promise holds Close back until the reader thread has started, so Close meets a Read that
    // is about to wait or is already waiting; the Read must return -1.
    std::promise<void> started;
    auto reader = std::async(std::launch::async, [&] {
        started.set_value();
        int16_t block[240];
        return mic->Read(block, 480);
    });
    started.get_future().wait();
    mic->Close();
    EXPECT_EQ(reader.get(), -1);
    mic->RefDel();
}

TEST_F(AudioDeviceTest, SpeakerPlaysWhatIsWrittenAndSilenceWhenShort) {
    auto* speaker = new CAudioDevice(fBackend, kAudioOutput, nullptr);
    ASSERT_EQ(speaker->Open(false), 0);
    // The buffer is pre-filled with 1.0 so that any sample the back end leaves untouched shows up;
    // device 2 is the stereo Speakers, pulled 480 frames at a time.
    std::vector<float> out(2 * 480, 1.0f);
    // With nothing written, the pull reports 0 frames played and writes silence over the whole
    // buffer.
    EXPECT_EQ(fBackend.PumpOutput(2, out.data(), 480), 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0; }))
        << "nothing to play: silence";
    EXPECT_EQ(speaker->GetPower(), 0);

    speaker->SetGain(50);                // x0.4878
    // 2400 frames at 8 kHz is 300 ms; Write takes bytes, so 4800 samples times 2 is 9600.
    std::vector<int16_t> pcm(2 * 2400);  // 300 ms, both channels
    for (size_t i = 0; i < 2400; ++i)
        pcm[2 * i] = pcm[2 * i + 1] = int16_t(16000 * std::sin(2 * M_PI * 1000 * double(i) / 8000));
    ASSERT_EQ(speaker->Write(pcm.data(), int(pcm.size() * 2)), int(pcm.size() * 2));
    std::vector<float> left;
    int played = 0;
    // 40 pulls of 480 frames leave room for 19200 frames, more than the 14400 that 300 ms becomes
    // at 48 kHz.
    for (int pull = 0; pull < 40; ++pull) {
        std::fill(out.begin(), out.end(), 1.0f);
        const int frames = fBackend.PumpOutput(2, out.data(), 480);
        played += frames;
        // Past the frames reported as played, the rest of each pull must be silence, not the 1.0
        // pre-fill.
        EXPECT_TRUE(
            std::all_of(out.begin() + 2 * frames, out.end(), [](float s) { return s == 0; }));
        for (int f = 0; f < frames; ++f)
            left.push_back(out[2 * size_t(f)]);
    }
    EXPECT_GT(played, 13000);  // 300 ms at 48 kHz is 14400 frames, less the filter's delay
    EXPECT_LE(played, 14400);
    // The first 2000 frames are skipped so that the steady tone is measured; 16000/32768 times
    // 0.4878 is about 0.238 of full scale.
    EXPECT_NEAR(ToneAmplitude(left.data() + 2000, left.size() - 2000, 1000, 48000),
                16000.0 / 32768 * 0.4878, 0.02);
    speaker->Close();
    // Once closed, the speaker refuses a Write with -1.
    EXPECT_EQ(speaker->Write(pcm.data(), 4), -1);
    speaker->RefDel();
}

}  // namespace
