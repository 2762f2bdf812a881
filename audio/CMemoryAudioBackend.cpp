/*
 * Keeps the device list, defaults and running streams under one recursive mutex. StartStream
 * records a running entry with a fresh id and returns a CStream handle whose Stop or destruction
 * removes that entry. The Pump methods call the recorded IAudioIO callbacks synchronously while
 * holding the lock.
 */
#include "audio/CMemoryAudioBackend.h"

#include <algorithm>

class CMemoryAudioBackend::CStream : public IAudioStream {
public:
    CStream(CMemoryAudioBackend& backend, int id) : fBackend(backend), fId(id) {}
    // Destroying the handle stops its stream; the handle refers to the backend, which has to
    // outlive it.
    ~CStream() override { Stop(); }
    int Stop() override {
        if (fId)
            fBackend.Remove(fId);
        // An id of 0 marks a stopped handle, so later Stop calls do nothing; real ids start at 1.
        fId = 0;
        return 0;
    }

private:
    CMemoryAudioBackend& fBackend;
    int fId;
};

CMemoryAudioBackend::CMemoryAudioBackend(std::vector<audio_device_info_t> devices, int defaultInput,
                                         int defaultOutput)
    : fDevices(std::move(devices)), fDefaultInput(defaultInput), fDefaultOutput(defaultOutput) {}

void CMemoryAudioBackend::SetDevices(std::vector<audio_device_info_t> devices, int defaultInput,
                                     int defaultOutput) {
    std::lock_guard guard(fLock);
    fDevices = std::move(devices);
    fDefaultInput = defaultInput;
    fDefaultOutput = defaultOutput;
}

std::vector<audio_device_info_t> CMemoryAudioBackend::GetDevices() {
    std::lock_guard guard(fLock);
    return fDevices;
}

int CMemoryAudioBackend::GetDefaultDevice(bool input) {
    std::lock_guard guard(fLock);
    const int device = input ? fDefaultInput : fDefaultOutput;
    // An out-of-range default, or a device without channels in that direction, gives -1: for
    // example, an output-only device asked for input.
    if (device < 0 || size_t(device) >= fDevices.size())
        return -1;
    const auto& info = fDevices[size_t(device)];
    return (input ? info.inputChannels : info.outputChannels) > 0 ? device : -1;
}

int CMemoryAudioBackend::GetStreamFormat(int device, bool input, audio_stream_format_t* format) {
    std::lock_guard guard(fLock);
    if (device < 0 || size_t(device) >= fDevices.size())
        return kAudioErrNoDevice;
    const auto& info = fDevices[size_t(device)];
    const int channels = input ? info.inputChannels : info.outputChannels;
    if (channels <= 0 || info.defaultSampleRate <= 0)
        return kAudioErrBadFormat;
    *format = {info.defaultSampleRate, channels, audio_sample_t::kFloat32};
    return 0;
}

int CMemoryAudioBackend::StartStream(int device, bool input, const audio_stream_format_t& format,
                                     IAudioIO* io, std::unique_ptr<IAudioStream>* stream) {
    std::lock_guard guard(fLock);
    if (device < 0 || size_t(device) >= fDevices.size())
        return kAudioErrNoDevice;
    // Only the format's channel count is kept. Ids grow with each start, so a stopped handle's
    // Remove does not reach a later stream.
    const int id = fNextId++;
    fRunning.push_back({device, input, format.channels, io, id});
    *stream = std::make_unique<CStream>(*this, id);
    return 0;
}

std::string CMemoryAudioBackend::ErrorText(int error) {
    if (const char* text = AudioLayerErrorText(error))
        return text;
    // Codes AudioLayerErrorText knows get its text; others read like "Audio error -7".
    return "Audio error " + std::to_string(error);
}

void CMemoryAudioBackend::Remove(int id) {
    std::lock_guard guard(fLock);
    // Nothing is removed when the id is already gone.
    std::erase_if(fRunning, [id](const running_t& running) { return running.id == id; });
}

int CMemoryAudioBackend::PumpInput(int device, const float* samples, int frames) {
    std::lock_guard guard(fLock);
    int fed = 0;
    for (const auto& running : fRunning) {
        if (running.device != device || !running.input)
            continue;
        // Each matching input stream gets the same samples, read with its own channel count.
        running.io->InputProc(samples, frames, running.channels);
        ++fed;
    }
    return fed;
}

int CMemoryAudioBackend::PumpOutput(int device, float* samples, int frames) {
    std::lock_guard guard(fLock);
    for (const auto& running : fRunning) {
        if (running.device != device || running.input)
            continue;
        // Only the first matching output stream is asked. Its count is clamped to 0..frames and
        // the rest is zeroed: 100 of 160 stereo frames leaves samples 200 to 319 silent.
        const int written =
            std::clamp(running.io->OutputProc(samples, frames, running.channels), 0, frames);
        std::fill(samples + size_t(written) * size_t(running.channels),
                  samples + size_t(frames) * size_t(running.channels), 0.0f);
        return written;
    }
    return 0;
}

int CMemoryAudioBackend::RunningStreams(int device, bool input) const {
    std::lock_guard guard(fLock);
    return int(std::count_if(fRunning.begin(), fRunning.end(), [&](const running_t& running) {
        return running.device == device && running.input == input;
    }));
}
