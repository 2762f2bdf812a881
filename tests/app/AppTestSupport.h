#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/CAppAudio.h"
#include "app/CAppearanceApp.h"
#include "audio/CMemoryAudioBackend.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"

// The application as main() runs it, with its start and quit in the test's hands.
class TestApp : public CAppearanceApp {
public:
    using CAppearanceApp::CAppearanceApp;
    void Start() {
        Initialize();
        GetEventLoop().Start();
    }
    void Quit() {
        DoQuit();
        GetEventLoop().Stop();
    }
};

// A window's pane by its four-character ID.
template <class T>
T* Pane(QWidget* window, const char (&id)[5]) {
    return FindPaneByID<T>(window, FourCC(id));
}

// The memory sound system with the given output devices, so no test depends on the
// machine's sound; `backend` (if given) receives it for pumping.
inline CAppAudio::BackendFactory MemorySpeakers(std::vector<std::string> names,
                                                CMemoryAudioBackend** backend = nullptr) {
    return [names, backend]() -> std::unique_ptr<IAudioBackend> {
        std::vector<audio_device_info_t> devices;
        for (const std::string& name : names)
            devices.push_back({name, 0, 2, 48000});
        auto made = std::make_unique<CMemoryAudioBackend>(devices);
        if (backend)
            *backend = made.get();
        return made;
    };
}
