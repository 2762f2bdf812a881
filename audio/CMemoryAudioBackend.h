#pragma once

#include <mutex>
#include <vector>

#include "audio/IAudioBackend.h"

// A sound system in memory, for tests and the headless client: its devices are a list given
// at construction, and nothing runs by itself — the owner drives the running streams, feeding
// captured samples to input streams and collecting what output streams play, at whatever pace
// it chooses (a test by hand, the headless client from a file in real time).
class CMemoryAudioBackend : public IAudioBackend {
public:
    // Device 0 is the default of each direction it has channels in, unless told otherwise.
    explicit CMemoryAudioBackend(std::vector<audio_device_info_t> devices, int defaultInput = 0,
                                 int defaultOutput = 0);

    std::vector<audio_device_info_t> GetDevices() override;
    int GetDefaultDevice(bool input) override;
    int GetStreamFormat(int device, bool input, audio_stream_format_t* format) override;
    int StartStream(int device, bool input, const audio_stream_format_t& format, IAudioIO* io,
                    std::unique_ptr<IAudioStream>* stream) override;
    std::string ErrorText(int error) override;

    // Delivers interleaved captured frames to every running input stream of `device`;
    // returns the number of streams fed.
    int PumpInput(int device, const float* samples, int frames);
    // Asks every running output stream of `device` for `frames` frames; what they do not
    // fill is silence. Returns the frames the first stream wrote (0 when none runs).
    int PumpOutput(int device, float* samples, int frames);
    // Number of running streams of a device and direction.
    int RunningStreams(int device, bool input) const;

    void SetDevices(std::vector<audio_device_info_t> devices, int defaultInput, int defaultOutput);

private:
    struct running_t {
        int device;
        bool input;
        int channels;
        IAudioIO* io;
        int id;
    };
    class CStream;
    void Remove(int id);

    mutable std::recursive_mutex fLock;
    std::vector<audio_device_info_t> fDevices;
    int fDefaultInput;
    int fDefaultOutput;
    std::vector<running_t> fRunning;
    int fNextId = 1;
};
