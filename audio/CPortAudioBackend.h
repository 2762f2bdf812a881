#pragma once

#include "audio/IAudioBackend.h"

// Sets what the sound libraries read from the environment. Call it at program start,
// before any thread runs: changing the environment while another thread reads it is a race.
// Making a back end calls it too (a no-op once done).
void PrepareSoundEnvironment();

// The users' sound system: PortAudio (ALSA, PulseAudio and PipeWire behind it). PortAudio
// takes its device list when it starts and keeps it; RefreshDevices restarts it (for every
// back end of the process, as PortAudio is one per process) while no stream of any runs.
//
// Threads: the main thread, and the sound system's threads inside running streams.
class CPortAudioBackend : public IAudioBackend {
public:
    CPortAudioBackend();
    ~CPortAudioBackend() override;
    CPortAudioBackend(const CPortAudioBackend&) = delete;
    CPortAudioBackend& operator=(const CPortAudioBackend&) = delete;

    // 0 when PortAudio started, otherwise its error.
    int GetInitError() const { return fInitError; }

    std::vector<audio_device_info_t> GetDevices() override;
    int GetDefaultDevice(bool input) override;
    int GetStreamFormat(int device, bool input, audio_stream_format_t* format) override;
    int StartStream(int device, bool input, const audio_stream_format_t& format, IAudioIO* io,
                    std::unique_ptr<IAudioStream>* stream) override;
    std::string ErrorText(int error) override;
    bool RefreshDevices() override;

private:
    int fInitError;
};
