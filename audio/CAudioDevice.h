#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioStreamFormat.h"
#include "audio/CAudioConverter.h"
#include "audio/IAudioBackend.h"
#include "foundation/CMutex.h"
#include "foundation/CReference.h"

enum audio_direction_t : int {
    kAudioInput = 0,   // microphone
    kAudioOutput = 1,  // speaker
};

// One microphone or speaker. The input side applies gain, measures the level and squelches
// on the sound system's thread, then converts to 8 kHz mono 16-bit for Read; the output side
// takes 8 kHz stereo 16-bit through Write and converts it to the device's format as the
// sound system asks, playing silence when nothing is there.
class CAudioDevice : public CReference, private IAudioIO {
public:
    // `name` is length-prefixed (a length byte, then the text), or null for the default.
    CAudioDevice(IAudioBackend& backend, audio_direction_t direction, const unsigned char* name);
    ~CAudioDevice() override;

    // 0 or an error (IAudioBackend::ErrorText explains it); a device that fails stays closed.
    int Open(bool blocking);
    // 0, -1 when not open, or the error from stopping.
    int Close();
    // The sound system's default device of this direction changed: reopen.
    int DefaultDeviceChanged();

    // Codec-side bytes: the converter's result, or -1 when the device is not open.
    int Read(void* data, int bytes);
    int Write(const void* data, int bytes);

    // Output: shown on the sound system's thread, at each callback, every frame handed to the
    // device (interleaved float at the device's rate, volume applied, silence where nothing
    // was written). Set before Open; it must not block for long.
    using PlayedObserver =
        std::function<void(const float* samples, int frames, int channels, double rate)>;
    void SetPlayedObserver(PlayedObserver observer) { fPlayed = std::move(observer); }

    // Input: drops what was captured and not read yet (the reader paused).
    void DiscardInput() { fConverter.DiscardInput(); }

    // Buffering to ask of the sound system at the next Open, in seconds (0: its own choice).
    void SetLatency(double seconds) { fLatency = seconds; }

    void SetGain(int level);
    void SetSquelch(int level);
    void Enable(bool enable) { fEnabled = enable; }
    float GetPower() const { return fPower; }
    float GetGain() const { return fGain; }
    float GetSquelchThreshold() const { return fSquelch; }
    int GetDevice() const { return fDeviceId; }
    audio_direction_t GetDirection() const { return fDirection; }
    bool TestOpen() const;
    const std::string& GetName() const { return fName; }
    const audio_stream_format_t& GetDeviceFormat() const { return fDeviceFormat; }
    // Device-side frames captured (input) or played from written data (output) since Open.
    uint64_t GetFramesProcessed() const { return fFramesProcessed; }
    // Input: device-side frames the reader has gone past since Open, read or dropped because
    // it fell behind (then this jumps ahead of what was read).
    uint64_t GetReadPosition() const;
    // Calls from the sound system's thread since Open: a running device's heartbeat.
    uint64_t GetCallbacks() const { return fCallbacks; }

    // Names of the devices with channels in a direction, added to `list`; the list's size.
    static int GetAudioDeviceList(IAudioBackend& backend, std::vector<std::string>& list,
                                  bool input);

private:
    void InputProc(const float* samples, int frames, int channels) override;
    int OutputProc(float* samples, int frames, int channels) override;

    IAudioBackend& fBackend;
    const audio_direction_t fDirection;
    std::string fName;
    bool fHasName = false;
    int fDeviceId = -1;
    mutable CMutex fLock;  // guards the open flag
    bool fOpen = false;
    bool fBlocking = false;
    double fLatency = 0;
    std::atomic<bool> fEnabled{false};
    std::atomic<float> fGain{1.0f};
    std::atomic<float> fPower{0.0f};
    std::atomic<float> fSquelch{0.0f};
    std::atomic<uint64_t> fFramesProcessed{0};
    std::atomic<uint64_t> fCallbacks{0};
    audio_stream_format_t fDeviceFormat;
    CAudioConverter fConverter;
    std::unique_ptr<IAudioStream> fStream;
    std::vector<float> fScratch;  // the input callback's samples, scaled in place
    PlayedObserver fPlayed;
};
