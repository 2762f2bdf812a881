#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "audio/IAudioCodecSink.h"
#include "foundation/CRefHolder.h"
#include "participants/IRosterObserver.h"

class CAudioDevice;
class CCommander;
class CConnection;
class IAudioBackend;

// What the user hears while the main window is connected: the speaker, opened at connect
// and closed at disconnect, playing every participant's decoded audio. When the speaker
// cannot be opened the conference goes on without sound, and the user is told once per
// run, with the device's name, in a line of the transcript rather than an alert: nothing the
// user can do about it in the middle of a session.
class CAppAudio : private IRosterObserver, private IAudioCodecSink {
public:
    using BackendFactory = std::function<std::unique_ptr<IAudioBackend>()>;
    // Names the output device instead of the "key_kAudioOutDev" preference.
    static constexpr const char* kOutputEnvironment = "ZORVI_AUDIO_OUTPUT";

    // The sound system comes from `factory` at every connect (PortAudio unless given).
    explicit CAppAudio(BackendFactory factory = {});
    ~CAppAudio() override;
    CAppAudio(const CAppAudio&) = delete;
    CAppAudio& operator=(const CAppAudio&) = delete;

    void SetBackendFactory(BackendFactory factory) { fFactory = std::move(factory); }

    // Before the session starts: opens the speaker and, when it opened, makes the session a
    // listener whose participants play through it. A problem is kept for TakeProblemToTell.
    void Start(CConnection& session);
    // After the session connected: the problem of Start when the user has not been told it
    // yet in this run (UTF-8), else empty.
    std::string TakeProblemToTell();
    // At disconnect: closes the speaker; later audio of the old session is dropped.
    void Stop();

    bool IsPlaying() const;
    // Spoken chat into the speaker (8 kHz stereo 16-bit); false without a speaker. Any thread.
    bool PlaySpeech(const int16_t* samples, int bytes);
    // What hears the roster for the speaker while it plays.
    IRosterObserver* RosterObserver() { return this; }
    // The problem found by the last Start (empty when none).
    const std::string& GetProblem() const { return fProblem; }
    // The device named by the environment or the preference; empty for the default.
    static std::string ChosenOutputName();

private:
    // IRosterObserver, from the session's thread.
    void ClientArrived(CClient& client) override;
    void ClientChanged(CClient&) override {}
    void ClientLeaving(CClient& client, ELeave reason) override;
    // IAudioCodecSink, from the decoders' threads.
    void Play(const int16_t* samples, int bytes) override;
    int Transmit(const uint8_t*, int, uint32_t, bool) override { return 0; }

    std::string OpenSpeaker();

    BackendFactory fFactory;
    mutable std::mutex fLock;  // guards the speaker against the decoders' threads
    std::unique_ptr<IAudioBackend> fBackend;
    CRefHolder<CAudioDevice> fSpeaker;
    std::string fProblem;
    std::string fProblemTold;  // the last problem the user was told about
};
