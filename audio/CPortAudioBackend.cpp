#include "audio/CPortAudioBackend.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// PortAudio is one per process, counted by its starts: what a back end does to it, it does for
// all of them.
std::mutex gPortAudioLock;
int gStartedBackends = 0;  // back ends whose start succeeded
int gRunningStreams = 0;

// Threads: opened, started and stopped on the main thread; the callback on PortAudio's.
class CPortAudioStream : public IAudioStream {
public:
    CPortAudioStream(bool input, int channels, IAudioIO* io)
        : fInput(input), fChannels(channels), fIo(io) {}
    ~CPortAudioStream() override { Stop(); }

    int Open(int device, const audio_stream_format_t& format) {
        PaStreamParameters params{};
        params.device = device;
        params.channelCount = fChannels;
        params.sampleFormat = paFloat32;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        // Unless asked otherwise, the higher latency: a late callback on a busy machine is an
        // audible gap.
        params.suggestedLatency = format.latency > 0 ? format.latency
                                                     : (fInput ? info->defaultHighInputLatency
                                                               : info->defaultHighOutputLatency);
        return Pa_OpenStream(&fStream, fInput ? &params : nullptr, fInput ? nullptr : &params,
                             format.sampleRate, paFramesPerBufferUnspecified, paClipOff,
                             &CPortAudioStream::Callback, this);
    }

    int Start() {
        const int error = Pa_StartStream(fStream);
        if (error == paNoError) {
            std::lock_guard<std::mutex> guard(gPortAudioLock);
            ++gRunningStreams;
            fCounted = true;
        }
        return error;
    }

    int Stop() override {
        if (!fStream)
            return 0;
        int error = Pa_StopStream(fStream);
        const int closeError = Pa_CloseStream(fStream);
        fStream = nullptr;
        if (fCounted) {
            std::lock_guard<std::mutex> guard(gPortAudioLock);
            --gRunningStreams;
            fCounted = false;
        }
        return error ? error : closeError;
    }

private:
    static int Callback(const void* input, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self) {
        auto* stream = static_cast<CPortAudioStream*>(self);
        if (stream->fInput) {
            if (input)
                stream->fIo->InputProc(static_cast<const float*>(input), int(frames),
                                       stream->fChannels);
            return paContinue;
        }
        if (!output)
            return paContinue;
        auto* samples = static_cast<float*>(output);
        const int written = std::clamp(
            stream->fIo->OutputProc(samples, int(frames), stream->fChannels), 0, int(frames));
        // PortAudio hands over whatever its buffer held: what we could not fill is silence.
        std::fill(samples + size_t(written) * size_t(stream->fChannels),
                  samples + frames * size_t(stream->fChannels), 0.0f);
        return paContinue;
    }

    const bool fInput;
    const int fChannels;
    IAudioIO* fIo;
    PaStream* fStream = nullptr;
    bool fCounted = false;
};

}  // namespace

void PrepareSoundEnvironment() {
    // PortAudio probes JACK too; without this, JACK's client library may try to launch a
    // server of its own on a desktop that has none. An existing value is left alone.
    setenv("JACK_NO_START_SERVER", "1", 0);
}

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

int StartPortAudio() {
    PrepareSoundEnvironment();
    // Probing every ALSA configuration prints a page of complaints about cards that do not
    // exist; they are not errors of ours. Later ALSA messages go out as usual.
    snd_lib_error_set_handler(&IgnoreAlsaMessage);
    const int error = Pa_Initialize();
    snd_lib_error_set_handler(nullptr);
    return error;
}

}  // namespace

CPortAudioBackend::CPortAudioBackend() {
    std::lock_guard<std::mutex> guard(gPortAudioLock);
    fInitError = StartPortAudio();
    if (fInitError == paNoError)
        ++gStartedBackends;
}

CPortAudioBackend::~CPortAudioBackend() {
    std::lock_guard<std::mutex> guard(gPortAudioLock);
    if (fInitError != paNoError)
        return;
    gStartedBackends = std::max(0, gStartedBackends - 1);
    Pa_Terminate();
}

bool CPortAudioBackend::RefreshDevices() {
    std::lock_guard<std::mutex> guard(gPortAudioLock);
    if (fInitError != paNoError || gRunningStreams > 0)
        return false;
    // Only the last of PortAudio's counted stops lets it go and its next start look again.
    for (int i = 0; i < gStartedBackends; ++i)
        Pa_Terminate();
    int started = 0;
    int error = paNoError;
    while (started < gStartedBackends && (error = StartPortAudio()) == paNoError)
        ++started;
    if (error == paNoError)
        return true;
    // The sound system went away: this back end says so from now on, the others see no
    // devices.
    gStartedBackends = started;
    fInitError = error;
    return false;
}

std::vector<audio_device_info_t> CPortAudioBackend::GetDevices() {
    std::vector<audio_device_info_t> devices;
    if (fInitError != paNoError)
        return devices;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info)
            continue;
        devices.push_back({info->name ? info->name : "", info->maxInputChannels,
                           info->maxOutputChannels, info->defaultSampleRate});
    }
    return devices;
}

int CPortAudioBackend::GetDefaultDevice(bool input) {
    if (fInitError != paNoError)
        return -1;
    const PaDeviceIndex device = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    return device == paNoDevice ? -1 : device;
}

int CPortAudioBackend::GetStreamFormat(int device, bool input, audio_stream_format_t* format) {
    if (fInitError != paNoError)
        return kAudioErrNoBackend;
    if (device < 0 || device >= Pa_GetDeviceCount())
        return kAudioErrNoDevice;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    const int channels = info ? (input ? info->maxInputChannels : info->maxOutputChannels) : 0;
    if (channels <= 0 || info->defaultSampleRate <= 0)
        return kAudioErrBadFormat;
    *format = {info->defaultSampleRate, std::min(channels, 2), audio_sample_t::kFloat32};
    return 0;
}

int CPortAudioBackend::StartStream(int device, bool input, const audio_stream_format_t& format,
                                   IAudioIO* io, std::unique_ptr<IAudioStream>* stream) {
    if (fInitError != paNoError)
        return kAudioErrNoBackend;
    if (device < 0 || device >= Pa_GetDeviceCount())
        return kAudioErrNoDevice;
    auto started = std::make_unique<CPortAudioStream>(input, format.channels, io);
    if (const int error = started->Open(device, format))
        return error;
    if (const int error = started->Start())
        return error;
    *stream = std::move(started);
    return 0;
}

std::string CPortAudioBackend::ErrorText(int error) {
    if (const char* text = AudioLayerErrorText(error))
        return text;
    return Pa_GetErrorText(PaError(error));
}
