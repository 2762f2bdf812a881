#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/AudioStreamFormat.h"

// Errors of the device layer (a back end may also return its own negative codes).
enum : int {
    kAudioErrNoDevice = -30001,   // no such device and no default device
    kAudioErrNoBackend = -30002,  // the sound system could not be started
    kAudioErrBadFormat = -30003,  // the device offers no usable stream format
};

struct audio_device_info_t {
    std::string name;
    int inputChannels = 0;
    int outputChannels = 0;
    double defaultSampleRate = 0;
};

// What a running stream calls on the sound system's real-time thread. Interleaved float.
class IAudioIO {
public:
    virtual ~IAudioIO() = default;
    virtual void InputProc(const float* samples, int frames, int channels) = 0;
    // Fills `samples`; returns the frames written (the caller silences the rest).
    virtual int OutputProc(float* samples, int frames, int channels) = 0;
};

// A started stream; stopping waits for a callback in progress.
class IAudioStream {
public:
    virtual ~IAudioStream() = default;
    virtual int Stop() = 0;
};

// The sound system behind the devices: PortAudio for users, memory for tests and the
// headless client. Device ids index GetDevices().
class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;

    virtual std::vector<audio_device_info_t> GetDevices() = 0;
    // The default device of a direction, or -1.
    virtual int GetDefaultDevice(bool input) = 0;
    // The device's own format for a direction (always float samples); 0 or an error.
    virtual int GetStreamFormat(int device, bool input, audio_stream_format_t* format) = 0;
    // Starts a stream on `device` in `format` that calls `io`; 0 or an error.
    virtual int StartStream(int device, bool input, const audio_stream_format_t& format,
                            IAudioIO* io, std::unique_ptr<IAudioStream>* stream) = 0;
    // A message a person can read for an error of this back end or of the device layer.
    virtual std::string ErrorText(int error) = 0;
    // Takes the sound system's device list again, so a device plugged in since appears and
    // one taken away goes. Only while no stream runs (it would be cut): false then, and for a
    // back end whose list never changes by itself.
    virtual bool RefreshDevices() { return false; }
};

// Sum of the channels a device has in a direction; 0 for an unknown device.
int CountChannels(IAudioBackend& backend, int device, bool input);
// Finds a device with channels in the direction by name, ignoring case: 0 and the id in
// `device`, or kAudioErrNoDevice (and -1 in `device`).
int FindDeviceByName(IAudioBackend& backend, const std::string& name, bool input, int* device);
// Adds the names of the devices with channels in the direction; returns the list's size.
int GetAudioDeviceList(IAudioBackend& backend, std::vector<std::string>& list, bool input);
// Error text shared by the back ends for the device layer's own codes, or null.
const char* AudioLayerErrorText(int error);
