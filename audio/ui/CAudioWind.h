#pragma once

#include <QKeySequence>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "audio/CAudioStation.h"
#include "foundation/CPeriodical.h"
#include "framework/CWindow.h"
#include "framework/FourCharCode.h"
#include "framework/LListener.h"
#include "session/engine/IConferenceObserver.h"

class CBevelButton;
class CConference;
class CPrefStore;
class CSquelchControl;
class CVUMeter;
class IAudioBackend;
class ITalkShortcut;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// Window 153: what the user says and hears. Its controls command the audio station (the
// devices, the microphone thread, the sending codec) and show its levels; it follows the
// conference so that every session gets our audio while the window exists. Settings are
// read from the preference store when it is built and written when it goes. There is one
// per process. Main thread only; the station's own threads never reach the window.
class CAudioWind : public CWindow,
                   public LListener,
                   public CPeriodical,
                   private IAudioBandwidthWarning,
                   private IConferenceObserver {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 153;
    static constexpr ResIDT kG723OptionsDialogID = 154;
    static constexpr ResIDT kBandwidthDialogID = 156;
    static constexpr int kTalkKey = Qt::Key_F8;

    // `store` outlives the window; `backend` is the sound system its devices use.
    CAudioWind(CCommander* superCommander, CPrefStore& store,
               std::unique_ptr<IAudioBackend> backend);
    ~CAudioWind() override;

    static CAudioWind* GetAudioWind();
    static void CloseAudioWind();
    // Dialogs 154 and 156 join the program's resources.
    static void Register(class CWindowRegistry& registry);

    // Follows the conference's sessions (null detaches).
    void AttachConference(CConference* conference);
    // Who was heard last (Mac Roman bytes), for the USER caption; polled on each update.
    void SetLastHeardSource(std::function<std::string()> source) { fLastHeard = std::move(source); }
    // Called first thing when the window goes, while its station still exists.
    void SetGoingHandler(std::function<void()> going) { fGoing = std::move(going); }

    CAudioStation& Station() { return *fStation; }
    // The key that works the talk button ("kAudioTalkKey"; F8 unless the user chose another):
    // while the window is active, and everywhere where the desktop gives us it as a global
    // shortcut.
    const QKeySequence& TalkKey() const { return fTalkKey; }
    ITalkShortcut* TalkShortcut() const { return fShortcut; }
    // What the window says about the key, empty while it works everywhere or is being asked.
    QString TalkKeyNotice() const;

    // One per control message.
    void SetMicLive(int value);
    void SetPushToTalk(int on);
    void SetMicGain(int value);
    void SetVolume(int value);
    void SetSquelch(int value);
    void SetMute(int value);
    void SetVUmic(int value);
    void SetVUspk(int value);
    void SelectCodec(int id);
    void DoG723Options();
    void StartSpeakers();
    void StartMicrophone();

    static int menutocodec(int item);
    static int codectomenu(int id);

    void ListenToMessage(MessageT message, intptr_t parameter) override;
    // Every 0.2 s: meters, the caption, lost devices and a kept bandwidth warning.
    void DoSpendTime() override;
    // Devices that stopped are closed and told about once; `nowMs` is the monotonic clock.
    void CheckDevices(int64_t nowMs);
    // What the window tells about a device that went, empty when none.
    QString DeviceNotice() const;

    void SavePreferences();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowBandwidthWarning(const audio_bandwidth_warning_t& warning) override;
    void ConferenceCreated(CConnection& session) override;
    void ConferenceClosing(CConnection& session) override;

    void BuildPanes();
    void StartTalkShortcut();
    void TalkShortcutKnown(bool available, const QString& trigger);
    // The talk key went down or up, in this window or anywhere through the desktop.
    void TalkKeyDown();
    void TalkKeyUp();
    bool IsTalkKey(const QKeyEvent* event, bool release) const;
    QString TalkKeyText() const;
    // The talk button's tooltip: which key works it, and where.
    void UpdateTalkTip();
    // Fills a device popup from the sound system's list, selecting `current` when given and
    // there, else the stored name, else the first.
    void FillDevicePopup(QComboBox* popup, QLabel* label, const char* key, bool input,
                         const std::string& current = {});
    // A device popup opens: the sound system's list is taken again.
    void RediscoverDevices();
    void LoadPreferences();
    std::string SelectedName(QComboBox* popup) const;
    template <class Control, class Setter>
    void SetQuietly(Control* control, Setter set);

    CPrefStore& fStore;
    std::unique_ptr<IAudioBackend> fBackend;
    std::unique_ptr<CAudioStation> fStation;
    CConference* fConference = nullptr;
    std::function<std::string()> fLastHeard;
    std::function<void()> fGoing;
    bool fPushToTalk = true;
    bool fSpeakerMeterActive = false;
    bool fMicMeterActive = true;
    QString fDeviceNotice;
    QKeySequence fTalkKey{kTalkKey};
    ITalkShortcut* fShortcut = nullptr;  // a child of the window
    bool fGlobalTalkKey = false;

    QLabel* fInputLabel = nullptr;
    QLabel* fOutputLabel = nullptr;
    QComboBox* fInput = nullptr;
    QComboBox* fOutput = nullptr;
    QComboBox* fCodec = nullptr;
    QPushButton* fOptions = nullptr;
    CBevelButton* fTalk = nullptr;
    QCheckBox* fPttBox = nullptr;
    QSlider* fGain = nullptr;
    CSquelchControl* fSquelch = nullptr;
    QCheckBox* fMicMeterBox = nullptr;
    QSlider* fVolume = nullptr;
    QCheckBox* fSpeakerBox = nullptr;
    QCheckBox* fSpeakerMeterBox = nullptr;
    QCheckBox* fEchoBox = nullptr;
    QCheckBox* fNoiseBox = nullptr;
    QLabel* fUser = nullptr;
    QLabel* fNotice = nullptr;
    QLabel* fKeyNotice = nullptr;
    CVUMeter* fMicMeter = nullptr;
    CVUMeter* fSpeakerMeter = nullptr;
};
