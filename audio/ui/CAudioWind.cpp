/*
 * Builds the audio window's controls, gives each a four-character pane ID and binds it so its
 * changes arrive in ListenToMessage as that code, which passes them to a CAudioStation that owns
 * the devices, the codec and the microphone cleaning. Settings are read from CPrefStore once the
 * device popups are filled and the devices started, and are written back from the station's own
 * values when the window is destroyed. A repeating task polls for pending warnings, lost devices,
 * meter levels and the last speaker heard. The Talk button is driven by the mouse, by the window's
 * key events and by a portal shortcut, and its ValueChanged signal is what turns the microphone on
 * or off.
 */
#include "audio/ui/CAudioWind.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "audio/AudioCodecIds.h"
#include "audio/IAudioBackend.h"
#include "audio/codecs/AudioCodecs.h"
#include "audio/ui/CBandwidthDialog.h"
#include "audio/ui/CBevelButton.h"
#include "audio/ui/CDevicePopup.h"
#include "audio/ui/CG723OptionsDialog.h"
#include "audio/ui/CPortalTalkShortcut.h"
#include "audio/ui/CSquelchControl.h"
#include "audio/ui/CVUMeter.h"
#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "framework/Accessibility.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"
#include "session/engine/CAudioSessionLink.h"
#include "session/engine/CConference.h"
#include "settings/CPrefStore.h"

namespace {

// Set by the constructor. The destructor clears it only while it still points at that window, so a
// newer window stays reachable. CloseAudioWind deletes through it, and deleting null does nothing.
CAudioWind* gAudioWind = nullptr;

// These strings are the names stored in CPrefStore, so renaming one loses the setting saved under
// it.
constexpr const char* kInDevKey = "key_kAudioInDev";
constexpr const char* kOutDevKey = "key_kAudioOutDev";
constexpr const char* kVUspkKey = "kAudioVUspk";
constexpr const char* kVolumeKey = "kOutputVolume";
constexpr const char* kMuteKey = "kAudioMute";
constexpr const char* kVUmicKey = "kAudioVUmic";
constexpr const char* kGainKey = "kAudioMicGain";
constexpr const char* kMicLiveKey = "kAudioMicLive";
constexpr const char* kSquelchKey = "kAudioSquelch";
constexpr const char* kPttKey = "kAudioPTT";
constexpr const char* kCodecKey = "kAudioCodecSelect";
constexpr const char* kG723Key = "kAudioG723options";
// Beyond the original set: the microphone's cleaning.
constexpr const char* kEchoKey = "kAudioEchoCancel";
constexpr const char* kNoiseKey = "kAudioNoiseSuppress";
// The talk key, as Qt writes key sequences portably ("F8", "Ctrl+Space").
constexpr const char* kTalkKeyKey = "kAudioTalkKey";

// Control messages: each control's pane ID.
constexpr MessageT Msg(const char (&id)[5]) {
    // Takes a four-character literal (five chars with the terminator) and yields the same code
    // that SetPaneID receives, so a control's messages compare equal to its pane ID.
    return static_cast<MessageT>(FourCC(id));
}

// The codec popup is filled in this order, so menu item n (1-based) is kMenuCodecs[n-1]. For
// example, item 3 is kAudioCodecG729.
const int kMenuCodecs[] = {kAudioCodecG723_53, kAudioCodecG723_63, kAudioCodecG729, kAudioCodecAlaw,
                           kAudioCodecUlaw};

// The label's mnemonic moves focus to the buddy control.
QLabel* BuddyLabel(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// Items outside 1..5, including 0, give kAudioCodecNone.
int CAudioWind::menutocodec(int item) {
    if (item < 1 || item > int(std::size(kMenuCodecs)))
        return kAudioCodecNone;
    return kMenuCodecs[item - 1];
}

// The inverse of menutocodec. An id not in the menu gives 0, so LoadPreferences ends up calling
// setCurrentIndex(-1), which leaves the popup with no current item.
int CAudioWind::codectomenu(int id) {
    for (size_t i = 0; i < std::size(kMenuCodecs); ++i)
        if (kMenuCodecs[i] == id)
            return int(i) + 1;
    return 0;
}

CAudioWind* CAudioWind::GetAudioWind() {
    return gAudioWind;
}

void CAudioWind::CloseAudioWind() {
    delete gAudioWind;
}

// The constructor calls this only when the bandwidth dialog is not yet registered, so later
// windows do not register it twice.
void CAudioWind::Register(CWindowRegistry& registry) {
    registry.RegisterDialog(kBandwidthDialogID,
                            [](CCommander* super) { return new CBandwidthDialog(super); });
    registry.RegisterDialog(kG723OptionsDialogID,
                            [](CCommander* super) { return new CG723OptionsDialog(super); });
}

CAudioWind::CAudioWind(CCommander* superCommander, CPrefStore& store,
                       std::unique_ptr<IAudioBackend> backend)
    : CWindow(superCommander), fStore(store), fBackend(std::move(backend)) {
    // Set first, so that any code reached from the rest of construction already finds this window.
    gAudioWind = this;
    setWindowTitle(tr("Audio"));
    fStation = std::make_unique<CAudioStation>(
        *fBackend,
        [](int selection, const g723_options_t& options) {
            return MakeAudioEncoder(selection, options);
        },
        static_cast<IAudioBandwidthWarning&>(*this));
    if (!CWindowRegistry::Resources().HasDialog(kBandwidthDialogID))
        Register(CWindowRegistry::Resources());
    BuildPanes();
    AddListener(this);

    // Devices first, then the stored settings, then the codec.
    StopBroadcasting();
    FillDevicePopup(fInput, fInputLabel, kInDevKey, true);
    FillDevicePopup(fOutput, fOutputLabel, kOutDevKey, false);
    StartBroadcasting();
    StartSpeakers();
    StartMicrophone();
    LoadPreferences();
    StartTalkShortcut();
    DoStartRepeating(0.2);
}

CAudioWind::~CAudioWind() {
    // The repeater stops before anything is torn down, so DoSpendTime never runs on a
    // half-destroyed window. SavePreferences reads from fStation, so it has to run before the
    // station is reset.
    if (fGoing)
        fGoing();
    DoStopRepeating();
    SavePreferences();
    AttachConference(nullptr);
    fStation.reset();  // stops the speaker, the session, the microphone thread and the codec
    if (gAudioWind == this)
        gAudioWind = nullptr;
    // Runs last, after SavePreferences has written every key.
    fStore.Sync();
}

void CAudioWind::BuildPanes() {
    auto* layout = new QVBoxLayout(this);

    auto* devices = new QGridLayout;
    auto* input = new CDevicePopup;
    auto* output = new CDevicePopup;
    // Each popup re-scans the devices just before its list opens.
    input->SetAboutToShow([this] { RediscoverDevices(); });
    output->SetAboutToShow([this] { RediscoverDevices(); });
    fInput = input;
    SetPaneID(fInput, FourCC("AUIN"));
    fOutput = output;
    SetPaneID(fOutput, FourCC("AOUT"));
    fCodec = new QComboBox;
    SetPaneID(fCodec, FourCC("CDEC"));
    // Popup index i corresponds to menu item i+1.
    for (int id : kMenuCodecs)
        fCodec->addItem(QString::fromLatin1(GetKorvanaAudioDescription(id)));
    fOptions = new QPushButton(tr("&Options…"));
    SetPaneID(fOptions, FourCC("OPTN"));
    fInputLabel = BuddyLabel(tr("&Microphone:"), fInput);
    fOutputLabel = BuddyLabel(tr("&Speaker:"), fOutput);
    devices->addWidget(fInputLabel, 0, 0);
    devices->addWidget(fInput, 0, 1, 1, 2);
    devices->addWidget(fOutputLabel, 1, 0);
    devices->addWidget(fOutput, 1, 1, 1, 2);
    devices->addWidget(BuddyLabel(tr("Sen&ding codec:"), fCodec), 2, 0);
    devices->addWidget(fCodec, 2, 1);
    devices->addWidget(fOptions, 2, 2);
    layout->addLayout(devices);

    auto* talkRow = new QHBoxLayout;
    fTalk = new CBevelButton(tr("&Talk"));
    SetPaneID(fTalk, FourCC("MIKE"));
    fTalk->setMinimumHeight(36);
    fPttBox = new QCheckBox(tr("&Push to talk"));
    SetPaneID(fPttBox, FourCC("PTT_"));
    talkRow->addWidget(fTalk, 1);
    talkRow->addWidget(fPttBox);
    layout->addLayout(talkRow);

    auto* levels = new QHBoxLayout;
    auto* micBox = new QGroupBox(tr("Microphone"));
    auto* micGrid = new QGridLayout(micBox);
    fMicMeter = new CVUMeter;
    SetPaneID(fMicMeter, FourCC("MICL"));
    fMicMeter->setAccessibleName(tr("Microphone level"));
    fSquelch = new CSquelchControl;
    SetPaneID(fSquelch, FourCC("SQLC"));
    fSquelch->setAccessibleName(tr("Squelch"));
    fGain = new QSlider(Qt::Vertical);
    // Gain and volume both run from 0 to 100, and the same values are stored.
    fGain->setRange(0, 100);
    SetPaneID(fGain, FourCC("MICG"));
    fMicMeterBox = new QCheckBox(tr("&Level meter"));
    SetPaneID(fMicMeterBox, FourCC("MICC"));
    fEchoBox = new QCheckBox(tr("&Echo cancellation"));
    SetPaneID(fEchoBox, FourCC("AEC_"));
    fNoiseBox = new QCheckBox(tr("&Noise suppression"));
    SetPaneID(fNoiseBox, FourCC("NSUP"));
    micGrid->addWidget(fMicMeter, 0, 0);
    micGrid->addWidget(fSquelch, 0, 1);
    micGrid->addWidget(fGain, 0, 2);
    micGrid->addWidget(BuddyLabel(tr("&Gain"), fGain), 1, 2);
    micGrid->addWidget(fMicMeterBox, 2, 0, 1, 3);
    micGrid->addWidget(fEchoBox, 3, 0, 1, 3);
    micGrid->addWidget(fNoiseBox, 4, 0, 1, 3);
    levels->addWidget(micBox);

    auto* speakerBox = new QGroupBox(tr("Speaker"));
    auto* speakerGrid = new QGridLayout(speakerBox);
    fSpeakerMeter = new CVUMeter;
    SetPaneID(fSpeakerMeter, FourCC("SPKL"));
    fSpeakerMeter->setAccessibleName(tr("Speaker level"));
    fVolume = new QSlider(Qt::Vertical);
    fVolume->setRange(0, 100);
    SetPaneID(fVolume, FourCC("VOLC"));
    fSpeakerBox = new QCheckBox(tr("Spea&ker on"));
    SetPaneID(fSpeakerBox, FourCC("MUTE"));
    fSpeakerMeterBox = new QCheckBox(tr("Level mete&r"));
    SetPaneID(fSpeakerMeterBox, FourCC("SPKC"));
    speakerGrid->addWidget(fSpeakerMeter, 0, 0);
    speakerGrid->addWidget(fVolume, 0, 1);
    speakerGrid->addWidget(BuddyLabel(tr("&Volume"), fVolume), 1, 1);
    speakerGrid->addWidget(fSpeakerBox, 2, 0, 1, 2);
    speakerGrid->addWidget(fSpeakerMeterBox, 3, 0, 1, 2);
    levels->addWidget(speakerBox);
    layout->addLayout(levels);

    fUser = new QLabel;
    SetPaneID(fUser, FourCC("USER"));
    fUser->setTextFormat(Qt::PlainText);
    fUser->setAccessibleName(tr("Heard last"));
    layout->addWidget(fUser);
    fNotice = new QLabel;
    fNotice->setWordWrap(true);
    fNotice->setTextFormat(Qt::PlainText);
    fNotice->setAccessibleName(tr("Sound device notice"));
    fNotice->hide();
    layout->addWidget(fNotice);
    fKeyNotice = new QLabel;
    SetPaneID(fKeyNotice, FourCC("TKEY"));
    fKeyNotice->setTextFormat(Qt::PlainText);
    fKeyNotice->setAccessibleName(tr("Talk key notice"));
    fKeyNotice->hide();
    layout->addWidget(fKeyNotice);

    BindPopup(fInput, Msg("AUIN"));
    BindPopup(fOutput, Msg("AOUT"));
    BindPopup(fCodec, Msg("CDEC"));
    BindButton(fOptions, Msg("OPTN"));
    BindButton(fPttBox, Msg("PTT_"));
    BindSlider(fGain, Msg("MICG"));
    BindSlider(fSquelch, Msg("SQLC"));
    BindButton(fMicMeterBox, Msg("MICC"));
    BindSlider(fVolume, Msg("VOLC"));
    BindButton(fSpeakerBox, Msg("MUTE"));
    BindButton(fSpeakerMeterBox, Msg("SPKC"));
    BindButton(fEchoBox, Msg("AEC_"));
    BindButton(fNoiseBox, Msg("NSUP"));
    // The Talk button is connected directly rather than bound, and its value is sent as the MIKE
    // message. SetMicLive relies on this path to re-enter itself.
    connect(fTalk, &CBevelButton::ValueChanged, this,
            [this](int value) { BroadcastMessage(Msg("MIKE"), value); });
}

void CAudioWind::RediscoverDevices() {
    // Captured before the popups are cleared, so the same devices can be selected again
    // afterwards.
    const std::string input = SelectedName(fInput), output = SelectedName(fOutput);
    // When the station reports no change, the popups are left as they are.
    if (!fStation->RediscoverDevices())
        return;
    // The same choices stay selected while their devices are there; the lists change quietly.
    StopBroadcasting();
    FillDevicePopup(fInput, fInputLabel, kInDevKey, true, input);
    FillDevicePopup(fOutput, fOutputLabel, kOutDevKey, false, output);
    StartBroadcasting();
}

void CAudioWind::FillDevicePopup(QComboBox* popup, QLabel* label, const char* key, bool input,
                                 const std::string& current) {
    // When no devices are listed, the popup and its label stay hidden and empty.
    popup->hide();
    label->hide();
    popup->clear();
    std::vector<std::string> names;
    GetAudioDeviceList(*fBackend, names, input);
    if (names.empty())
        return;
    QStringList items;
    for (const std::string& name : names)
        items << QString::fromStdString(name);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names are sorted case-insensitively with QCollator, so the index of a name is not the
    // backend's index.
    std::sort(items.begin(), items.end(), collator);
    popup->addItems(items);
    // A non-empty current name is copied in, cut to 255 bytes so the buffer stays terminated.
    char stored[256] = {};
    int selected = 0;
    if (!current.empty())
        std::copy_n(current.data(), std::min(current.size(), sizeof stored - 1), stored);
    // The store is read only when no current name was given. If neither source has a name, or no
    // item matches, index 0 is chosen. Matching ignores case, and when several items match the
    // last one wins.
    if (!current.empty() || fStore.Read(key, stored, sizeof stored) == 0) {
        for (int i = 0; i < items.size(); ++i)
            if (items[i].compare(QString::fromUtf8(stored), Qt::CaseInsensitive) == 0)
                selected = i;
    }
    popup->setCurrentIndex(selected);
    popup->show();
    label->show();
}

std::string CAudioWind::SelectedName(QComboBox* popup) const {
    // Empty when nothing is selected, for example when the popup has no items.
    if (popup->currentIndex() < 0)
        return {};
    return popup->currentText().toStdString();
}

template <class Control, class Setter>
void CAudioWind::SetQuietly(Control* control, Setter set) {
    // The control's signals are blocked only for this scope, so showing the station's value does
    // not send a message back into the station.
    const QSignalBlocker blocker(control);
    set(control);
}

void CAudioWind::LoadPreferences() {
    int value = 0;
    // Read returns 0 on success. Each pair of steps applies the stored value when there is one,
    // then shows the value the station actually holds, which may differ from the stored one.
    if (fStore.Read(kVUspkKey, &value) == 0) {
        SetQuietly(fSpeakerMeterBox, [&](QCheckBox* box) { box->setChecked(value); });
        SetVUspk(value);
    }
    fSpeakerMeterBox->setChecked(fStation->GetSpeakerMeter());
    if (fStore.Read(kVolumeKey, &value) == 0)
        SetVolume(value);
    SetQuietly(fVolume, [&](QSlider* slider) { slider->setValue(fStation->GetVolume()); });
    if (fStore.Read(kMuteKey, &value) == 0)
        SetMute(value);
    SetQuietly(fSpeakerBox, [&](QCheckBox* box) { box->setChecked(fStation->IsSpeakerOn()); });
    if (fStore.Read(kVUmicKey, &value) == 0)
        SetVUmic(value);
    SetQuietly(fMicMeterBox, [&](QCheckBox* box) { box->setChecked(fStation->GetMicMeter()); });
    if (fStore.Read(kGainKey, &value) == 0)
        SetMicGain(value);
    SetQuietly(fGain, [&](QSlider* slider) { slider->setValue(fStation->GetMicGain()); });
    if (fStore.Read(kSquelchKey, &value) == 0)
        SetSquelch(value);
    SetQuietly(fSquelch,
               [&](CSquelchControl* control) { control->SetValue(fStation->GetSquelch()); });
    char key[64] = {};
    // Only the first key combination of the stored sequence is kept. If the key is missing or
    // empty, fTalkKey keeps its earlier value.
    if (fStore.Read(kTalkKeyKey, key, sizeof key) == 0) {
        const QKeySequence stored = QKeySequence::fromString(QString::fromUtf8(key));
        if (!stored.isEmpty())
            fTalkKey = QKeySequence(stored[0]);
    }
    if (fStore.Read(kPttKey, &value) == 0)
        fPushToTalk = value != 0;
    SetQuietly(fPttBox, [&](QCheckBox* box) { box->setChecked(fPushToTalk); });
    // Applies the button behaviour for the stored mode and leaves the microphone off.
    SetPushToTalk(fPushToTalk);

    // Echo cancellation is on unless the user turned it off: without it two computers on
    // speakers hear themselves.
    bool echo = true, noise = false;
    fStore.Read(kEchoKey, &echo);
    fStore.Read(kNoiseKey, &noise);
    fStation->Cleaner().SetEchoCancellation(echo);
    fStation->Cleaner().SetNoiseSuppression(noise);
    SetQuietly(fEchoBox, [&](QCheckBox* box) { box->setChecked(echo); });
    SetQuietly(fNoiseBox, [&](QCheckBox* box) { box->setChecked(noise); });

    // kAudioCodecG723_53 is used when no codec is stored. SelectCodec also decides whether the
    // Options button is shown.
    int selection = kAudioCodecG723_53;
    fStore.Read(kCodecKey, &selection);
    SetQuietly(fCodec,
               [&](QComboBox* popup) { popup->setCurrentIndex(codectomenu(selection) - 1); });
    SelectCodec(selection);
    std::vector<uint8_t> options;
    // The options are stored as raw bytes and are used only when the size matches the struct
    // exactly; any other size is ignored.
    if (fStore.Read(kG723Key, &options) == 0 && options.size() == sizeof(g723_options_t)) {
        g723_options_t stored;
        std::memcpy(&stored, options.data(), sizeof stored);
        fStation->SetG723Options(stored);
    }
}

void CAudioWind::SavePreferences() {
    // Device names are written only when a popup has entries, so a time with no devices listed
    // does not overwrite the stored choice.
    if (fInput->count() > 0)
        fStore.Write(kInDevKey, SelectedName(fInput).c_str());
    if (fOutput->count() > 0)
        fStore.Write(kOutDevKey, SelectedName(fOutput).c_str());
    fStore.Write(kVUspkKey, int(fStation->GetSpeakerMeter()));
    fStore.Write(kVolumeKey, fStation->GetVolume());
    // Stores 1 when the speaker is on, which is how SetMute reads the value back.
    fStore.Write(kMuteKey, int(fStation->IsSpeakerOn()));
    fStore.Write(kVUmicKey, int(fStation->GetMicMeter()));
    fStore.Write(kGainKey, fStation->GetMicGain());
    fStore.Write(kMicLiveKey, int(fStation->IsMicLive()));
    fStore.Write(kSquelchKey, fStation->GetSquelch());
    fStore.Write(kPttKey, int(fPushToTalk));
    fStore.Write(kCodecKey, fStation->GetCodecSelection());
    const g723_options_t& options = fStation->GetG723Options();
    fStore.Write(kG723Key, &options, sizeof options);
    fStore.Write(kEchoKey, fStation->Cleaner().GetEchoCancellation());
    fStore.Write(kNoiseKey, fStation->Cleaner().GetNoiseSuppression());
    // Written as portable text, which QKeySequence::fromString reads back by default in
    // LoadPreferences.
    fStore.Write(kTalkKeyKey, fTalkKey.toString(QKeySequence::PortableText).toUtf8().constData());
}

void CAudioWind::AttachConference(CConference* conference) {
    // The previous conference stops notifying this window before the new one is taken.
    if (fConference)
        fConference->RemoveObserver(this);
    fConference = conference;
    if (!fConference) {
        fStation->SetConnection(nullptr);
        return;
    }
    fConference->AddObserver(this);
    // If the conference already has a session, ConferenceCreated is called at once, since no
    // creation notice for it will come later.
    if (CConnection* session = fConference->Session())
        ConferenceCreated(*session);
}

void CAudioWind::ConferenceCreated(CConnection& session) {
    // The station receives a shared link that wraps the session. ConferenceClosing replaces it
    // with null.
    fStation->SetConnection(std::make_shared<CAudioSessionLink>(session));
}

void CAudioWind::ConferenceClosing(CConnection&) {
    fStation->SetConnection(nullptr);
}

void CAudioWind::StartSpeakers() {
    fStation->StartSpeakers(SelectedName(fOutput));
    // Choosing a device again clears any notice about a lost device.
    fDeviceNotice.clear();
    fNotice->hide();
}

void CAudioWind::StartMicrophone() {
    fStation->StartMicrophone(SelectedName(fInput));
    fDeviceNotice.clear();
    fNotice->hide();
}

void CAudioWind::SetMicLive(int value) {
    // Example: value 1 while the button shows 0. SetValue(1) re-enters with 1; if the station then
    // refuses, SetValue(0) re-enters with 0, which matches the button and calls SetMicLive(false)
    // on the station.
    if (fTalk->GetValue() != (value ? 1 : 0)) {
        // The button's own signal brings us back here with the same value.
        fTalk->SetValue(value);
        return;
    }
    if (!fStation->SetMicLive(value != 0))
        fTalk->SetValue(0);  // the warning said why: nothing would be sent
}

void CAudioWind::SetPushToTalk(int on) {
    // Switching mode resets the button to 0 and turns the microphone off, so a change of mode
    // never leaves the microphone live.
    fPushToTalk = on != 0;
    fTalk->SetBehaviour(fPushToTalk ? CBevelButton::kMomentary : CBevelButton::kToggle);
    fTalk->setText(fPushToTalk ? tr("Hold to &Talk") : tr("&Talk"));
    UpdateTalkTip();
    fTalk->SetValue(0);
    fStation->SetMicLive(false);
}

void CAudioWind::UpdateTalkTip() {
    // fGlobalTalkKey comes from TalkShortcutKnown, so the tip is rebuilt there once the portal
    // answers.
    const QString where = fGlobalTalkKey ? tr("anywhere") : tr("while this window is active");
    fTalk->setToolTip(fPushToTalk ? tr("Hold the button, or %1 %2").arg(TalkKeyText(), where)
                                  : tr("Click, or press %1 %2, to turn the microphone on or off")
                                        .arg(TalkKeyText(), where));
}

void CAudioWind::SetMicGain(int value) {
    fStation->SetMicGain(value);
}

void CAudioWind::SetVolume(int value) {
    fStation->SetVolume(value);
}

void CAudioWind::SetSquelch(int value) {
    fStation->SetSquelch(value);
}

void CAudioWind::SetMute(int value) {
    fStation->SetSpeakerOn(value != 0);
}

void CAudioWind::SetVUmic(int value) {
    fStation->SetMicMeter(value != 0);
}

void CAudioWind::SetVUspk(int value) {
    fStation->SetSpeakerMeter(value != 0);
}

void CAudioWind::SelectCodec(int id) {
    fStation->SelectCodec(id);
    // Read back from the station, which may keep a different selection than the one asked for.
    // Options are offered only for the two G.723 rates.
    const int selection = fStation->GetCodecSelection();
    fOptions->setVisible(selection == kAudioCodecG723_53 || selection == kAudioCodecG723_63);
}

void CAudioWind::DoG723Options() {
    // The dialog runs modally through the handler. Only an OK answer applies the options.
    CDialogHandler handler(kG723OptionsDialogID, this);
    auto* dialog = dynamic_cast<CG723OptionsDialog*>(handler.GetDialog());
    if (!dialog)
        return;
    dialog->SetOptions(fStation->GetG723Options());
    if (handler.RunUntilAnswered() != kMessageOK)
        return;
    fStation->SetG723Options(dialog->GetOptions());
    // Runs the station's SelectCodec again with the new options in place.
    SelectCodec(fStation->GetCodecSelection());
}

void CAudioWind::ShowBandwidthWarning(const audio_bandwidth_warning_t& warning) {
    CDialogHandler handler(kBandwidthDialogID, this);
    // The dialog is still run when the cast fails, just without the warning filled in.
    if (auto* dialog = dynamic_cast<CBandwidthDialog*>(handler.GetDialog()))
        dialog->SetWarning(warning);
    handler.RunUntilAnswered();
}

void CAudioWind::ListenToMessage(MessageT message, intptr_t parameter) {
    // The message parameter is narrowed to int.
    const int value = int(parameter);
    if (message == Msg("AUIN")) {
        StartMicrophone();
    } else if (message == Msg("AOUT")) {
        StartSpeakers();
    } else if (message == Msg("CDEC")) {
        SelectCodec(menutocodec(value));
        // The microphone restarts after the codec changes.
        StartMicrophone();
    } else if (message == Msg("OPTN")) {
        DoG723Options();
    } else if (message == Msg("MIKE")) {
        SetMicLive(value);
    } else if (message == Msg("PTT_")) {
        SetPushToTalk(value);
    } else if (message == Msg("MICG")) {
        SetMicGain(value);
    } else if (message == Msg("SQLC")) {
        SetSquelch(value);
    } else if (message == Msg("MICC")) {
        SetVUmic(value);
    } else if (message == Msg("VOLC")) {
        SetVolume(value);
    } else if (message == Msg("MUTE")) {
        SetMute(value);
    } else if (message == Msg("SPKC")) {
        SetVUspk(value);
    } else if (message == Msg("AEC_")) {
        fStation->Cleaner().SetEchoCancellation(value != 0);
    } else if (message == Msg("NSUP")) {
        fStation->Cleaner().SetNoiseSuppression(value != 0);
    }
}

void CAudioWind::CheckDevices(int64_t nowMs) {
    // The station says which devices were lost. The notice stays up until StartSpeakers or
    // StartMicrophone clears it.
    const int lost = fStation->CheckDevices(nowMs);
    if (lost == CAudioStation::kLostNone)
        return;
    const QString which = lost == CAudioStation::kLostMicrophone ? tr("microphone")
                          : lost == CAudioStation::kLostSpeaker  ? tr("speaker")
                                                                 : tr("microphone and speaker");
    fDeviceNotice = tr("The %1 stopped working (was it unplugged?). The conference goes on "
                       "without it; choose it again above once it is back.")
                        .arg(which);
    fNotice->setText(fDeviceNotice);
    fNotice->show();
    // The notice is also announced, so screen-reader users hear about the lost device.
    AnnounceAlert(fNotice);
}

QString CAudioWind::DeviceNotice() const {
    return fDeviceNotice;
}

void CAudioWind::DoSpendTime() {
    // Warnings, device checks and the last-heard label run even while the window is hidden; only
    // the meters wait for it to be visible.
    fStation->ShowPendingWarning();
    CheckDevices(NowMillis());
    const CAudioStation::levels_t levels = fStation->UpdateLevels();
    if (fLastHeard) {
        const QString name = MacRomanToQString(fLastHeard());
        // The label is set only when the name changes, not on every tick.
        if (fUser->text() != name)
            fUser->setText(name);
    }
    if (!isVisible())
        return;
    if (fSpeakerMeterActive)
        fSpeakerMeter->SetLevel(levels.speaker);
    if (fMicMeterActive)
        fMicMeter->SetLevel(levels.microphone);
    // A meter keeps being updated while it shows something, is set once more to show
    // silence, and is then left alone until a level shows again.
    fSpeakerMeterActive = fStation->GetSpeakerMeter() && levels.speaker > 0;
    fMicMeterActive = fStation->GetMicMeter() && levels.microphone > 0;
}

void CAudioWind::StartTalkShortcut() {
    // The shortcut is a child of this window. Availability is reported later through
    // AvailabilityKnown.
    fShortcut = new CPortalTalkShortcut(CPortalTalkShortcut::SessionBus(), this);
    connect(fShortcut, &ITalkShortcut::Pressed, this, &CAudioWind::TalkKeyDown);
    connect(fShortcut, &ITalkShortcut::Released, this, &CAudioWind::TalkKeyUp);
    connect(fShortcut, &ITalkShortcut::AvailabilityKnown, this, &CAudioWind::TalkShortcutKnown);
    // Binds the key loaded by LoadPreferences.
    fShortcut->Bind(fTalkKey);
}

void CAudioWind::TalkShortcutKnown(bool available, const QString& trigger) {
    fGlobalTalkKey = available;
    // When the portal offers no global shortcut, the notice explains that the key works only while
    // this window is active.
    if (available) {
        fKeyNotice->hide();
        fKeyNotice->clear();
    } else {
        fKeyNotice->setText(tr("%1 talks only while this window is active.").arg(TalkKeyText()));
        fKeyNotice->show();
    }
    if (available && !trigger.isEmpty())
        fTalk->setAccessibleDescription(tr("Also %1 anywhere").arg(trigger));
    UpdateTalkTip();
}

QString CAudioWind::TalkKeyNotice() const {
    // Empty while the notice is hidden.
    return fKeyNotice->isHidden() ? QString() : fKeyNotice->text();
}

QString CAudioWind::TalkKeyText() const {
    return fTalkKey.toString(QKeySequence::NativeText);
}

void CAudioWind::TalkKeyDown() {
    // In push-to-talk mode a press turns the button on; otherwise each press flips it.
    fTalk->SetValue(fPushToTalk ? 1 : (fTalk->GetValue() ? 0 : 1));
}

void CAudioWind::TalkKeyUp() {
    // A release matters only in push-to-talk mode; in toggle mode the press already did the work.
    if (fPushToTalk)
        fTalk->SetValue(0);
}

bool CAudioWind::IsTalkKey(const QKeyEvent* event, bool release) const {
    // Only the first key combination of the sequence is compared.
    if (fTalkKey.isEmpty() || event->key() != fTalkKey[0].key())
        return false;
    // Modifiers may be let go before the key.
    return release || (event->modifiers() & ~Qt::KeypadModifier) == fTalkKey[0].keyboardModifiers();
}

void CAudioWind::keyPressEvent(QKeyEvent* event) {
    if (!IsTalkKey(event, false)) {
        CWindow::keyPressEvent(event);
        return;
    }
    // Auto-repeat presses are swallowed, so holding the key neither flips the toggle again and
    // again nor reaches the base class.
    if (!event->isAutoRepeat())
        TalkKeyDown();
}

void CAudioWind::keyReleaseEvent(QKeyEvent* event) {
    if (!IsTalkKey(event, true)) {
        CWindow::keyReleaseEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        TalkKeyUp();
}

void CAudioWind::closeEvent(QCloseEvent* event) {
    CWindow::closeEvent(event);
    // Deletion waits for the event loop; the destructor then saves the settings and stops all
    // audio.
    if (event->isAccepted())
        deleteLater();  // no window, no audio
}
