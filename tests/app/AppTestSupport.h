#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CAppAudio.h"
#include "app/CAppConference.h"
#include "app/CAppearanceApp.h"
#include "app/CReflectWind.h"
#include "audio/CMemoryAudioBackend.h"
#include "audio/CPortAudioBackend.h"
#include "directory/ReflectorRecord.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "settings/CPref.h"
#include "settings/CPrefBlock.h"
#include "settings/CPreferences.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/Panes.h"
#include "tests/support/TempHome.h"

// The environment every application test runs in: a private HOME, the session bound to
// its own loopback address, and the program's resources as the build tree keeps them. It
// is set while the test object is made, before the test runner's threads start.
struct AppTestEnvironment {
    TempHome home;
    AppTestEnvironment() {
        SetTestEnvironment("ZORVI_BIND_ADDRESS", UniqueLoopbackAddress(2));
        SetTestEnvironment("ZORVI_BUNDLE_DIR", BuildPath("app"));
        PrepareSoundEnvironment();
        // The audio window opens the machine's sound devices: tests that want it open it.
        CPref::Write("kAudioWindVisible", 0);
    }
};

// The preference block as main() loads it, from the test's private home.
inline void LoadPreferences(CPrefBlock& block) {
    CPreferences legacy;
    block.Load(CPref::Store(), legacy);
}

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

// The first visible top-level window of that class, if any.
template <class T>
T* VisibleTopLevel() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(window); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Joins the test reflector at `port` as `nickname` through a directory entry that allows
// 2000 kbit/s each way, room for ten pictures a second; whether the session is up.
inline bool JoinWithRoomForVideo(CReflectWind& main, int port, const char* nickname) {
    const std::string address = UniqueLoopbackAddress(1) + ":" + std::to_string(port);
    reflector_t entry{};
    std::snprintf(entry.name, sizeof entry.name, "%s", address.c_str());
    std::snprintf(entry.address, sizeof entry.address, "%s", address.c_str());
    entry.max_send = 2000;
    entry.max_recv = 2000;
    main.AddNewReflectorEntry(entry);
    main.ConnectTo(UniqueLoopbackAddress(1), uint16_t(port), 0, nickname);
    return main.IsConnected();
}

// Runs `step` every 20 ms while a command turns the loop itself, until it answers true.
class CPoller : public QObject {
public:
    explicit CPoller(std::function<bool()> step) : fStep(std::move(step)) {
        connect(&fTimer, &QTimer::timeout, this, [this] {
            if (fStep())
                fTimer.stop();
        });
        fTimer.start(20);
    }

private:
    std::function<bool()> fStep;
    QTimer fTimer;
};
