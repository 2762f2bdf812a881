#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/CBandwidthWarner.h"

class CAudioStation;
class CConnection;
class IAudioBackend;

// Talks into the session from a capture device through the audio station the audio window
// drives: the same microphone thread, sending codec and transmit buffer, without a window.
// What it has to say goes out as event lines. Main thread only; the station's own threads
// never reach it.
class CCliMicrophone : private IAudioBandwidthWarning {
public:
    using Emitter = std::function<void(const std::string& line)>;

    // The level at which the microphone's gain is one: speech goes out as the device hears it.
    static constexpr int kUnityGain = 71;

    CCliMicrophone(std::unique_ptr<IAudioBackend> backend, Emitter emit);
    ~CCliMicrophone() override;
    CCliMicrophone(const CCliMicrophone&) = delete;
    CCliMicrophone& operator=(const CCliMicrophone&) = delete;

    // Finds the input device (empty: the default), opens it and the sending codec before
    // anything joins, so that a wrong name ends the program at once: 0, or -1 and why.
    int Open(const std::string& device, int selection, bool live, std::string* error);

    // The session our speech goes to; Detach before it closes.
    void Attach(CConnection& session);
    void Detach();

    // "talk" and "untalk"; false for any other command.
    bool Obey(const std::string& verb);
    // Each pass: a warning kept from under a lock, a device that stopped working.
    void Poll(int64_t nowMs);

private:
    void ShowBandwidthWarning(const audio_bandwidth_warning_t& warning) override;
    void Report(const char* state);

    std::unique_ptr<IAudioBackend> fBackend;
    std::unique_ptr<CAudioStation> fStation;
    Emitter fEmit;
    std::string fDeviceName;
    int fSelection = -1;
};
