#include "audio/CAudioStation.h"

#include <algorithm>
#include <cstdio>

#include "audio/AudioCodecIds.h"
#include "audio/CAudioCodec.h"
#include "audio/CAudioSinkSlot.h"

namespace {

// A microphone thread's start: the station and its own reference to the device.
struct mic_start_t {
    CAudioStation* station;
    CAudioDevice* microphone;
};

int Clamp(int level) {
    return std::clamp(level, 0, 100);
}

// The device layer takes names length-prefixed.
CAudioDevice* MakeDevice(IAudioBackend& backend, audio_direction_t direction,
                         const std::string& name) {
    unsigned char prefixed[256];
    prefixed[0] = uint8_t(std::min<size_t>(name.size(), 255));
    std::copy_n(name.data(), prefixed[0], prefixed + 1);
    return new CAudioDevice(backend, direction, name.empty() ? nullptr : prefixed);
}

}  // namespace

CAudioStation::CAudioStation(IAudioBackend& backend, EncoderFactory encoders,
                             IAudioBandwidthWarning& warning)
    : fBackend(backend), fEncoders(std::move(encoders)), fWarner(warning) {
    fWarner.GuardLock(fSessionLock);
    fWarner.GuardLock(fCodecLock);
}

CAudioStation::~CAudioStation() {
    fQuit = true;
    SignalMicrophone();
    StopSpeakers();
    SetConnection(nullptr);
    StopMicrophone();
    fCodecChanging = true;
    CRefHolder<CAudioCodec> codec;
    CRefHolder<CAudioSinkSlot> sink;
    {
        CStMutex guard(fCodecLock);
        codec = std::move(fCodec);
        sink = std::move(fCodecSink);
    }
    if (codec)
        codec->Close();  // waits for its encoder thread, with no lock of ours held
    if (sink)
        sink->Set(nullptr);
    fTxBuffer.DisposeTxBuffer();
}

int CAudioStation::StartSpeakers(const std::string& name) {
    StopSpeakers();
    auto speaker = CRefHolder<CAudioDevice>::Adopt(MakeDevice(fBackend, kAudioOutput, name));
    speaker->SetPlayedObserver([this](const float* samples, int frames, int channels, double rate) {
        fCleaner.DevicePlayed(samples, frames, channels, rate);
    });
    fSpeakerName = name;
    fSpeakerWatch = {};
    speaker->SetLatency(kDeviceLatency);
    if (const int error = speaker->Open(false))
        return error;
    // The volume shown is the volume heard, on every device chosen.
    speaker->SetGain(fVolume);
    fCleaner.Reset();
    CStMutex guard(fSpeakerLock);
    fSpeaker = std::move(speaker);
    return 0;
}

void CAudioStation::StopSpeakers() {
    CRefHolder<CAudioDevice> speaker;
    {
        CStMutex guard(fSpeakerLock);
        speaker = std::move(fSpeaker);
    }
    if (speaker)
        speaker->Close();
}

int CAudioStation::StartMicrophone(const std::string& name) {
    StopMicrophone();
    auto microphone = CRefHolder<CAudioDevice>::Adopt(MakeDevice(fBackend, kAudioInput, name));
    fMicName = name;
    fMicWatch = {};
    microphone->SetLatency(kDeviceLatency);
    const int error = microphone->Open(true);
    // A device that did not open makes the first read fail: the thread ends at once.
    microphone->SetGain(fMicGain);
    microphone->SetSquelch(fSquelch);
    microphone->Enable(fMicMeter || fMicLive);
    fMicrophone = std::move(microphone);
    {
        CStMutex guard(fExitLock);
        fMicThreadRunning = true;
    }
    fMicrophone->RefAdd();
    auto* start = new mic_start_t{this, fMicrophone.Get()};
    pthread_t thread;
    if (pthread_create_detached(&thread, MicrophoneEntry, start) != 0) {
        fMicrophone->RefDel();
        delete start;
        CStMutex guard(fExitLock);
        fMicThreadRunning = false;
    }
    return error;
}

void CAudioStation::StopMicrophone() {
    if (!fMicrophone)
        return;
    fMicrophone->Close();  // a read in progress returns
    SignalMicrophone();
    {
        CStMutex guard(fExitLock);
        while (fMicThreadRunning)
            fExitLock.Wait(fExitCond, 0);
    }
    fMicrophone.Reset();
}

bool CAudioStation::RediscoverDevices() {
    // The sound system can only look again while none of its streams runs.
    // A speaker that went away (unplugged) is tried again: it may be what came back.
    const bool hadSpeaker = fSpeaker || fSpeakerWatch.told;
    const bool hadMicrophone = static_cast<bool>(fMicrophone);
    StopSpeakers();
    StopMicrophone();
    const bool refreshed = fBackend.RefreshDevices();
    if (hadSpeaker)
        StartSpeakers(fSpeakerName);
    if (hadMicrophone)
        StartMicrophone(fMicName);
    return refreshed;
}

bool CAudioStation::IsMicThreadRunning() const {
    CStMutex guard(const_cast<CMutex&>(fExitLock));
    return fMicThreadRunning;
}

void* CAudioStation::MicrophoneEntry(void* argument) {
    auto* start = static_cast<mic_start_t*>(argument);
    CAudioStation* station = start->station;
    CAudioDevice* microphone = start->microphone;
    delete start;
    station->RunMicrophone(*microphone);
    microphone->RefDel();
    // Last: once the flag clears, StopMicrophone may return and the station may go.
    CStMutex guard(station->fExitLock);
    station->fMicThreadRunning = false;
    station->fExitCond.Signal();
    return nullptr;
}

void CAudioStation::RunMicrophone(CAudioDevice& microphone) {
    int16_t block[kBlockSamples];
    bool paused = true;
    while (!fQuit) {
        if (!WaitForMicrophone(microphone))
            return;
        if (paused) {
            // What was captured while nobody talked is stale. The canceller keeps what it
            // learned: it sees the capture jump ahead and pairs the echo reference again.
            microphone.DiscardInput();
            paused = false;
        }
        if (microphone.Read(block, kBlockBytes) != kBlockBytes || fQuit || !microphone.TestOpen())
            return;
        if (fSessionChanging || fCodecChanging)
            continue;
        const double rate = microphone.GetDeviceFormat().sampleRate;
        fCleaner.Process(block, rate > 0 ? int64_t(double(microphone.GetReadPosition()) *
                                                   CSpeechCleaner::kSampleRate / rate)
                                         : -1);
        CStMutex sessionGuard(fSessionLock);
        CStMutex codecGuard(fCodecLock);
        if (fSession && fCodec && fMicLive && fSession->HasListeners()) {
            fCodec->Write(block, kBlockBytes);
            ++fBlocksCoded;
        } else if (!fMicLive) {
            paused = true;
        }
    }
}

bool CAudioStation::WaitForMicrophone(const CAudioDevice& microphone) {
    for (;;) {
        if (fQuit || !microphone.TestOpen())
            return false;
        std::shared_ptr<IAudioSession> session;
        {
            CStMutex guard(fSessionLock);
            session = fSession;
        }
        if (session && fMicLive &&
            CheckBandwidth(true, session->GetMaxSendKbps(), fSelection.load()))
            return true;
        session.reset();
        // Woken by the talk button, a session change or a stop; the time-out also notices a
        // send limit that rose by itself.
        CStMutex guard(fMicWaitLock);
        fMicWaitLock.Wait(fMicCond, 250);
    }
}

void CAudioStation::SignalMicrophone() {
    CStMutex guard(fMicWaitLock);
    fMicCond.Signal();
}

void CAudioStation::SetConnection(std::shared_ptr<IAudioSession> session) {
    std::shared_ptr<IAudioSession> old;
    {
        CStMutex guard(fSessionLock);
        if (fSession == session)
            return;
    }
    fSessionChanging = true;
    {
        CStMutex guard(fSessionLock);
        old = std::move(fSession);
        fSession = session;
    }
    fSessionChanging = false;
    if (session)
        session->SetAudioComponent(uint8_t(fAnnounced.load()));
    SignalMicrophone();
    if (fMicLive)
        WarnBandwidth();
    // `old` goes here, outside every lock of ours.
}

bool CAudioStation::HasConnection() const {
    CStMutex guard(fSessionLock);
    return static_cast<bool>(fSession);
}

int CAudioStation::MaxSendKbps() const {
    CStMutex guard(fSessionLock);
    return fSession ? fSession->GetMaxSendKbps() : 0;
}

void CAudioStation::WarnBandwidth() {
    bool hasSession;
    int maxSend;
    {
        CStMutex guard(fSessionLock);
        hasSession = static_cast<bool>(fSession);
        maxSend = hasSession ? fSession->GetMaxSendKbps() : 0;
    }
    fWarner.WarnBandwidth(hasSession, maxSend, fSelection.load());
}

void CAudioStation::SelectCodec(int id) {
    fCodecChanging = true;
    CRefHolder<CAudioCodec> oldCodec;
    CRefHolder<CAudioSinkSlot> oldSink;
    {
        CStMutex guard(fCodecLock);
        oldCodec = std::move(fCodec);
        oldSink = std::move(fCodecSink);
    }
    // Closing waits for the encoder's step, which may be waiting for the codec lock: never
    // under it.
    if (oldCodec)
        oldCodec->Close();
    if (oldSink)
        oldSink->Set(nullptr);
    oldCodec.Reset();
    fTxBuffer.DisposeTxBuffer();

    const int size = ::GetTransmitBufferSize(id);
    CRefHolder<CAudioCodec> codec;
    if (size > 0 && fEncoders)
        codec = CRefHolder<CAudioCodec>::Adopt(fEncoders(id, fG723Options));
    if (!codec) {
        fSelection = kNoSelection;
        fAnnounced = kNoSelection;
    } else {
        fSelection = id;
        fAnnounced = ::GetAnnouncedCodec(id);
        WarnBandwidth();
        auto sink = CRefHolder<CAudioSinkSlot>::Adopt(new CAudioSinkSlot);
        sink->Set(this);
        codec->SetSink(sink.Get());
        fTxBuffer.NewTxBuffer(size);
        if (codec->Open() == 0) {
            CStMutex guard(fCodecLock);
            fCodec = std::move(codec);
            fCodecSink = std::move(sink);
        } else {
            sink->Set(nullptr);
        }
    }
    fCodecChanging = false;
    std::shared_ptr<IAudioSession> session;
    {
        CStMutex guard(fSessionLock);
        session = fSession;
    }
    if (session)
        session->SetAudioComponent(uint8_t(fAnnounced.load()));
}

bool CAudioStation::HasSendingCodec() const {
    CStMutex guard(fCodecLock);
    return static_cast<bool>(fCodec);
}

bool CAudioStation::SetMicLive(bool live) {
    fMicLive = live;
    if (!live)
        return true;
    if (fMicrophone)
        fMicrophone->Enable(true);
    SignalMicrophone();
    // Said at once: silence with no reason given would look like a broken microphone.
    if (HasConnection() && !CheckBandwidth(true, MaxSendKbps(), fSelection.load())) {
        WarnBandwidth();
        return false;
    }
    return true;
}

void CAudioStation::SetMicGain(int level) {
    fMicGain = Clamp(level);
    if (fMicrophone)
        fMicrophone->SetGain(fMicGain);
}

void CAudioStation::SetVolume(int level) {
    fVolume = Clamp(level);
    CStMutex guard(fSpeakerLock);
    if (fSpeaker)
        fSpeaker->SetGain(fVolume);
}

void CAudioStation::SetSquelch(int level) {
    fSquelch = Clamp(level);
    if (fMicrophone)
        fMicrophone->SetSquelch(fSquelch);
}

CAudioStation::levels_t CAudioStation::UpdateLevels() {
    levels_t levels;
    if (fMicrophone) {
        fMicrophone->Enable(fMicMeter || fMicLive);
        if (fMicMeter)
            levels.microphone = fMicrophone->GetPower();
    }
    CStMutex guard(fSpeakerLock);
    if (fSpeaker && fSpeakerMeter && fSpeakerOn)
        levels.speaker = fSpeaker->GetPower();
    return levels;
}

int CAudioStation::CheckDevices(int64_t nowMs) {
    if (!fDeviceWatch)
        return kLostNone;
    // A device that stops calling back while open was taken away (an unplugged headset):
    // the session goes on without it, and the user is told once until it is chosen again.
    auto stalled = [nowMs](const CAudioDevice* device, watch_t& watch) {
        if (!device || !device->TestOpen() || watch.told)
            return false;
        const uint64_t calls = device->GetCallbacks();
        if (calls != watch.frames || watch.sinceMs == 0) {
            watch.frames = calls;
            watch.sinceMs = nowMs;
            return false;
        }
        if (nowMs - watch.sinceMs < kSilentDeviceMs)
            return false;
        watch.told = true;
        return true;
    };
    int lost = kLostNone;
    if (stalled(fMicrophone.Get(), fMicWatch)) {
        lost |= kLostMicrophone;
        fMicrophone->Close();  // the microphone thread ends; the session goes on
    }
    bool speakerGone;
    {
        CStMutex guard(fSpeakerLock);
        speakerGone = stalled(fSpeaker.Get(), fSpeakerWatch);
    }
    if (speakerGone) {
        lost |= kLostSpeaker;
        StopSpeakers();
    }
    return lost;
}

void CAudioStation::Play(const int16_t* samples, int bytes) {
    if (!fSpeakerOn || !samples || bytes <= 0)
        return;
    CStMutex guard(fSpeakerLock);
    if (!fSpeaker)
        return;
    fSpeaker->Write(samples, bytes);
}

int CAudioStation::Transmit(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush) {
    if (fSessionChanging || fCodecChanging)
        return 0;
    CStMutex sessionGuard(fSessionLock);
    CStMutex codecGuard(fCodecLock);
    // Tested again under the locks: a change may have begun while this step waited.
    if (fSessionChanging || fCodecChanging || !fSession || !fCodec)
        return 0;
    const int selection = fSelection.load();
    if (!CheckBandwidth(true, fSession->GetMaxSendKbps(), selection))
        return 0;
    IAudioSession& session = *fSession;
    fTxBuffer.Add(frame, bytes, timestamp, flush,
                  [&](const uint8_t* data, int length, uint32_t stamp) {
                      if (session.SendAudio(data, length, selection, stamp) > 0)
                          ++fDatagramsSent;
                  });
    return 0;
}
