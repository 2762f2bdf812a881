/*
 * Device lookups shared by the back ends, each working on a fresh copy of the back end's device
 * list, where the index in that list is the device id, plus the text for the device layer's own
 * error codes.
 */
#include "audio/IAudioBackend.h"

#include <strings.h>

int CountChannels(IAudioBackend& backend, int device, bool input) {
    const auto devices = backend.GetDevices();
    // An id that is negative or past the end of the list gives 0 channels instead of failing.
    if (device < 0 || size_t(device) >= devices.size())
        return 0;
    return input ? devices[size_t(device)].inputChannels : devices[size_t(device)].outputChannels;
}

int FindDeviceByName(IAudioBackend& backend, const std::string& name, bool input, int* device) {
    *device = -1;
    const auto devices = backend.GetDevices();
    for (size_t i = 0; i < devices.size(); ++i) {
        const int channels = input ? devices[i].inputChannels : devices[i].outputChannels;
        // Only devices with channels in the asked direction can match, so a name found only among
        // output devices fails an input search; the first match in list order wins.
        if (channels > 0 && strcasecmp(devices[i].name.c_str(), name.c_str()) == 0) {
            *device = int(i);
            return 0;
        }
    }
    return kAudioErrNoDevice;
}

int GetAudioDeviceList(IAudioBackend& backend, std::vector<std::string>& list, bool input) {
    // The list is appended to and not cleared, so the returned size also counts entries the caller
    // had already put in.
    for (const auto& info : backend.GetDevices()) {
        if ((input ? info.inputChannels : info.outputChannels) > 0)
            list.push_back(info.name);
    }
    return int(list.size());
}

const char* AudioLayerErrorText(int error) {
    switch (error) {
        case kAudioErrNoDevice:
            return "No audio device is available";
        case kAudioErrNoBackend:
            return "The sound system could not be started";
        case kAudioErrBadFormat:
            return "The audio device offers no usable format";
        default:
            // Null lets a back end fall back to its own text for codes that are not the layer's.
            return nullptr;
    }
}
