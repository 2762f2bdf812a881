/*
 * Plays participants' audio and speech through one output device. Start closes any previous device
 * and opens a backend from the factory, or PortAudio when no factory is given. It picks the output
 * named by the environment variable or the stored preference, and keeps the backend and device
 * under fLock. A failure or fallback is kept as a message that TakeProblemToTell hands out once.
 * Clients get this object as their audio sink when they arrive and lose it when they leave. Play
 * and PlaySpeech write under the same lock that Start and Stop use to swap the device.
 */
#include "app/CAppAudio.h"

#include <QObject>
#include <algorithm>
#include <cstdlib>

#include "audio/AudioCodecIds.h"
#include "audio/CAudioDevice.h"
#include "audio/CAudioSinkSlot.h"
#include "audio/CParticipantAudio.h"
#include "audio/CPortAudioBackend.h"
#include "audio/codecs/AudioCodecs.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "session/engine/CConnection.h"
#include "settings/CPref.h"

namespace {

constexpr const char* kOutputPreference = "key_kAudioOutDev";

QString Quoted(const std::string& name) {
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

}  // namespace

CAppAudio::CAppAudio(BackendFactory factory) : fFactory(std::move(factory)) {}

CAppAudio::~CAppAudio() {
    Stop();
}

// The environment variable wins over the preference even when it is set but empty; the empty name
// then means the default device. A failed preference read also gives an empty name.
std::string CAppAudio::ChosenOutputName() {
    if (const char* name = std::getenv(kOutputEnvironment))
        return name;
    char name[256] = {};
    if (CPref::Read(kOutputPreference, name, sizeof name) != 0)
        return {};
    return name;
}

std::string CAppAudio::OpenSpeaker() {
    std::unique_ptr<IAudioBackend> backend =
        fFactory ? fFactory() : std::make_unique<CPortAudioBackend>();
    // A factory may return null. The message then says sound is off, and nothing is kept.
    if (!backend)
        return QObject::tr("Sound is not available. The conference goes on without sound.")
            .toStdString();
    const std::string name = ChosenOutputName();
    int named = -1;
    // `missing` is true only when a name was given and not found. It only chooses the wording of
    // the messages below.
    const bool missing = !name.empty() && FindDeviceByName(*backend, name, false, &named) != 0;

    // The device layer takes the name length-prefixed; it falls back to the default device
    // when the name is not found.
    unsigned char prefixed[256];
    // The length byte caps the name at 255 bytes, which fills the 256-byte buffer. For example,
    // "USB Audio" gives a length byte of 9 followed by its 9 bytes.
    prefixed[0] = uint8_t(std::min<size_t>(name.size(), 255));
    std::copy_n(name.data(), prefixed[0], prefixed + 1);
    auto speaker = CRefHolder<CAudioDevice>::Adopt(
        new CAudioDevice(*backend, kAudioOutput, name.empty() ? nullptr : prefixed));
    // On failure, the local speaker is destroyed before the backend, because locals go in reverse
    // order. fSpeaker stays empty, so IsPlaying is false.
    if (const int error = speaker->Open(false)) {
        const QString reason = QString::fromStdString(backend->ErrorText(error));
        if (missing)
            return QObject::tr(
                       "The sound output device \"%1\" was not found, and no other "
                       "could be opened (%2). The conference goes on without sound.")
                .arg(Quoted(name), reason)
                .toStdString();
        return QObject::tr(
                   "No sound output device could be opened (%1). The conference goes "
                   "on without sound.")
            .arg(reason)
            .toStdString();
    }
    std::string used;
    const std::vector<audio_device_info_t> devices = backend->GetDevices();
    // If the device index is outside the backend's list, `used` stays empty.
    if (speaker->GetDevice() >= 0 && size_t(speaker->GetDevice()) < devices.size())
        used = devices[size_t(speaker->GetDevice())].name;
    {
        // Backend and device are published only after a successful open, so IsPlaying means an
        // open device.
        std::lock_guard<std::mutex> guard(fLock);
        fBackend = std::move(backend);
        fSpeaker = std::move(speaker);
    }
    // After a fallback, the device keeps playing. The message only tells which device replaced the
    // named one.
    if (missing)
        return QObject::tr("The sound output device \"%1\" was not found; \"%2\" plays instead.")
            .arg(Quoted(name), Quoted(used))
            .toStdString();
    return {};
}

void CAppAudio::Start(CConnection& session) {
    // Closing first means a second Start never leaves two devices open.
    Stop();
    fProblem = OpenSpeaker();
    // If no device opened, the session is left without an audio decoder.
    if (!IsPlaying())
        return;
    // Listening makes us audio-capable: participants send to us and we decode them.
    // The conference adds RosterObserver() to the roster's listeners.
    session.Roster().SetAudioDecoderFactory(MakeAudioDecoder);
    session.SetAudioComponent(uint8_t(kAudioCodecNone));
}

std::string CAppAudio::TakeProblemToTell() {
    // fProblemTold is not cleared by a successful start. The same text failing again later is
    // therefore not handed out again; a different text is.
    if (fProblem.empty() || fProblem == fProblemTold)
        return {};
    fProblemTold = fProblem;
    return fProblem;
}

void CAppAudio::Stop() {
    CRefHolder<CAudioDevice> speaker;
    std::unique_ptr<IAudioBackend> backend;
    {
        std::lock_guard<std::mutex> guard(fLock);
        // The device is swapped out under the lock but closed after the lock is dropped. Writers
        // waiting on fLock wait only for the swap.
        std::swap(speaker, fSpeaker);
        std::swap(backend, fBackend);
    }
    if (speaker)
        speaker->Close();
    // Without this, the backend, declared after the speaker, would be destroyed first.
    speaker.Reset();  // before the backend it played through goes
}

bool CAppAudio::IsPlaying() const {
    std::lock_guard<std::mutex> guard(fLock);
    return static_cast<bool>(fSpeaker);
}

// `bytes` counts bytes, not samples. The answer is false when no device is open, so nothing was
// played.
bool CAppAudio::PlaySpeech(const int16_t* samples, int bytes) {
    std::lock_guard<std::mutex> guard(fLock);
    if (!fSpeaker)
        return false;
    fSpeaker->Write(samples, bytes);
    return true;
}

void CAppAudio::ClientArrived(CClient& client) {
    client.GetAudioSink().Set(this);
}

void CAppAudio::ClientLeaving(CClient& client, ELeave) {
    client.GetAudioSink().Set(nullptr);  // waits for a delivery in progress
}

void CAppAudio::Play(const int16_t* samples, int bytes) {
    std::lock_guard<std::mutex> guard(fLock);
    // Samples that arrive without a device are dropped silently.
    if (fSpeaker)
        fSpeaker->Write(samples, bytes);
}
