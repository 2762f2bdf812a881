#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/CAudioDevice.h"
#include "audio/CAudioTxBuffer.h"
#include "audio/CBandwidthWarner.h"
#include "audio/CSpeechCleaner.h"
#include "audio/IAudioCodecSink.h"
#include "audio/IAudioSession.h"
#include "audio/g723/g723.h"
#include "foundation/CCond.h"
#include "foundation/CMutex.h"
#include "foundation/CRefHolder.h"

class CAudioCodec;
class CAudioSinkSlot;

// Everything the local user says and hears while the audio window exists, without the
// window: the speaker and microphone devices, the microphone thread that moves 30 ms blocks
// to the one sending codec, the codec's transmit buffer, and the session the audio goes to.
// The window (or a headless program) commands it and shows its levels.
//
// Threads:
//   main thread    — everything not listed below;
//   microphone     — its own thread: reads the microphone, takes the session lock, then the
//                    codec lock, and writes the block into the sending codec;
//   encoder        — the sending codec's thread: Transmit takes the session lock, the codec
//                    lock, then the transmit-buffer lock;
//   decoders       — Play, from every participant's decoder thread.
// Locks are always taken in the order session, codec, transmit buffer. Nothing here waits
// for another thread while holding one of them, and no dialog is shown under them: the
// bandwidth warning is kept and shown once the caller let go (CBandwidthWarner).
class CAudioStation : private IAudioCodecSink {
public:
    static constexpr int kBlockSamples = 240;  // 30 ms at 8 kHz
    static constexpr int kBlockBytes = kBlockSamples * 2;
    // Buffering asked of the sound system for our speaker and microphone, in seconds. More than
    // a player needs: on a busy machine a late callback is a gap in the call and a jump in the
    // echo's delay, which the canceller then has to find again; the delay itself it measures.
    static constexpr double kDeviceLatency = 0.1;
    // A running device that delivers nothing for this long is taken as gone.
    static constexpr int64_t kSilentDeviceMs = 2000;

    // A closed encoder for a codec selection, holding one reference, or null.
    using EncoderFactory = std::function<CAudioCodec*(int selection, const g723_options_t&)>;

    // `backend` and `warning` outlive the station.
    CAudioStation(IAudioBackend& backend, EncoderFactory encoders, IAudioBandwidthWarning& warning);
    ~CAudioStation() override;
    CAudioStation(const CAudioStation&) = delete;
    CAudioStation& operator=(const CAudioStation&) = delete;

    // Devices by name ("" for the default); 0 or the device layer's error.
    int StartSpeakers(const std::string& name);
    void StopSpeakers();
    int StartMicrophone(const std::string& name);
    void StopMicrophone();
    // Takes the sound system's device list again (a device plugged in since the start, or one
    // that came back): the speaker and microphone stop for that moment and start again on the
    // devices of the same names, the session going on. True when the list was taken again.
    bool RediscoverDevices();
    bool HasSpeaker() const { return static_cast<bool>(fSpeaker); }
    bool HasMicrophone() const { return static_cast<bool>(fMicrophone); }
    bool IsMicThreadRunning() const;

    // The session our audio goes to (none detaches); it learns our announced codec.
    void SetConnection(std::shared_ptr<IAudioSession> session);
    bool HasConnection() const;

    // Replaces the sending codec: 0, 8, 18, 21 or 22; any other id sends nothing (31).
    void SelectCodec(int id);
    int GetCodecSelection() const { return fSelection.load(); }
    int GetAnnouncedCodec() const { return fAnnounced.load(); }
    void SetG723Options(const g723_options_t& options) { fG723Options = options; }
    const g723_options_t& GetG723Options() const { return fG723Options; }
    bool HasSendingCodec() const;
    int GetTransmitBufferSize() const { return fTxBuffer.GetSize(); }

    // The talk button. Turning it on with a session whose send limit is below the codec's
    // need shows the bandwidth warning and returns false (nothing would be sent).
    bool SetMicLive(bool live);
    // The controls' values, limited to their ranges.
    void SetMicGain(int level);
    void SetVolume(int level);
    void SetSquelch(int level);
    void SetSpeakerOn(bool on) { fSpeakerOn = on; }
    void SetMicMeter(bool on) { fMicMeter = on; }
    void SetSpeakerMeter(bool on) { fSpeakerMeter = on; }
    bool IsMicLive() const { return fMicLive.load(); }
    int GetMicGain() const { return fMicGain; }
    int GetVolume() const { return fVolume; }
    int GetSquelch() const { return fSquelch; }
    bool IsSpeakerOn() const { return fSpeakerOn.load(); }
    bool GetMicMeter() const { return fMicMeter; }
    bool GetSpeakerMeter() const { return fSpeakerMeter; }
    CSpeechCleaner& Cleaner() { return fCleaner; }

    // Every 0.2 s: switches the microphone's input processing as the meter and the talk
    // button need it and reads the levels to show (0 for a meter that is off).
    struct levels_t {
        float speaker = 0;
        float microphone = 0;
    };
    levels_t UpdateLevels();
    // Devices that stopped calling back while open (unplugged) are closed; returns which
    // went (kLost... bits), each once per device choice. `nowMs` is the monotonic clock.
    enum : int { kLostNone = 0, kLostMicrophone = 1, kLostSpeaker = 2 };
    int CheckDevices(int64_t nowMs);
    // Off for sound systems that only run when driven (a test's memory devices).
    void SetDeviceWatch(bool on) { fDeviceWatch = on; }
    const std::string& GetMicrophoneName() const { return fMicName; }
    const std::string& GetSpeakerName() const { return fSpeakerName; }
    // Shows a bandwidth warning that was found under a lock.
    void ShowPendingWarning() { fWarner.ShowPending(); }

    // Decoded audio to play (two channels), from the decoder threads.
    void Play(const int16_t* samples, int bytes) override;

    // What went out, for the program's status and for tests.
    uint64_t GetBlocksCoded() const { return fBlocksCoded.load(); }
    uint64_t GetDatagramsSent() const { return fDatagramsSent.load(); }

private:
    int Transmit(const uint8_t* frame, int bytes, uint32_t timestamp, bool flush) override;
    static void* MicrophoneEntry(void* station);
    void RunMicrophone(CAudioDevice& microphone);
    // Blocks until a block may be coded; false when the thread must end.
    bool WaitForMicrophone(const CAudioDevice& microphone);
    void SignalMicrophone();
    int MaxSendKbps() const;
    // Shows the warning unless the limit covers the codec; never under the guarded locks.
    void WarnBandwidth();

    IAudioBackend& fBackend;
    EncoderFactory fEncoders;
    CBandwidthWarner fWarner;
    CSpeechCleaner fCleaner;

    // Lock order: session, codec, transmit buffer (fTxBuffer's own lock).
    mutable CMutex fSessionLock;  // guards fSession
    std::shared_ptr<IAudioSession> fSession;
    mutable CMutex fCodecLock;  // guards fCodec
    CRefHolder<CAudioCodec> fCodec;
    CRefHolder<CAudioSinkSlot> fCodecSink;
    CAudioTxBuffer fTxBuffer;
    // Set before the corresponding lock is taken, so the other threads step aside.
    std::atomic<bool> fSessionChanging{false};
    std::atomic<bool> fCodecChanging{false};

    CMutex fMicWaitLock;  // with fMicCond: the microphone thread sleeps here
    CCond fMicCond;
    CMutex fExitLock;  // with fExitCond: signalled when the microphone thread ends
    CCond fExitCond;
    bool fMicThreadRunning = false;
    std::atomic<bool> fQuit{false};
    std::atomic<bool> fMicStopping{false};

    CRefHolder<CAudioDevice> fSpeaker;     // main thread; Play reads it under fSpeakerLock
    CRefHolder<CAudioDevice> fMicrophone;  // main thread
    mutable CMutex fSpeakerLock;
    std::string fSpeakerName, fMicName;
    struct watch_t {
        uint64_t frames = 0;
        int64_t sinceMs = 0;
        bool told = false;
    } fSpeakerWatch, fMicWatch;

    std::atomic<int> fSelection{kNoSelection};
    std::atomic<int> fAnnounced{31};
    g723_options_t fG723Options{0, 0, 0};
    std::atomic<bool> fMicLive{false};
    std::atomic<bool> fSpeakerOn{false};
    int fMicGain = 50;
    int fVolume = 50;
    int fSquelch = 0;
    bool fMicMeter = true;
    bool fSpeakerMeter = true;
    bool fDeviceWatch = true;
    std::atomic<uint64_t> fBlocksCoded{0};
    std::atomic<uint64_t> fDatagramsSent{0};

    static constexpr int kNoSelection = 31;
};
