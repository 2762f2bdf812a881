/*
 * Lets the user give each chat sender a voice. EditUsers opens the dialog through CDialogHandler
 * and Initialise fills the voice popup and a sorted name column with no duplicates. Each control
 * message then goes to HandleMessage until OK or Cancel, and only OK replaces the caller's list
 * with GetList. fList and the rows of fNames are kept parallel, index for index, so a selected row
 * is also an index into fList. Popup item 0 is the default voice and item i is fVoices[i - 1].
 */
#include "chat/dialogs/CChatSpeechWind.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chat/dialogs/CNavTextColumn.h"
#include "chat/speech/CChatSpeech.h"
#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"

namespace {

constexpr int kMaxNameLength = 255;

// Strips only spaces and tabs at both ends; spaces inside the name stay part of it.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

CChatSpeechWind::CChatSpeechWind(CCommander* superCommander)
    : CDialogBox(superCommander),
      fNames(new CNavTextColumn(this)),
      fText(new QLineEdit(this)),
      fUser(new QLabel(this)),
      fVoice(new QComboBox(this)),
      fSample(new QLineEdit(tr("Hello, this is how I sound."), this)) {
    setWindowTitle(tr("Speech Voices"));
    // The list, the popup and the buttons carry the IDs of the messages that HandleMessage
    // dispatches on.
    SetPaneID(fNames, kListMessage);
    SetPaneID(fText, FourCC("TEXT"));
    SetPaneID(fUser, FourCC("USER"));
    SetPaneID(fVoice, kVoiceMessage);
    SetPaneID(fSample, FourCC("SMPL"));
    fText->setMaxLength(kMaxNameLength);
    // Plain text, so a name containing markup characters is shown literally.
    fUser->setTextFormat(Qt::PlainText);
    fNames->setAccessibleName(tr("Participants with a voice"));
    fUser->setAccessibleName(tr("Selected participant"));

    auto* add = new QPushButton(tr("&Add"), this);
    SetPaneID(add, kAddMessage);
    auto* remove = new QPushButton(tr("&Delete"), this);
    SetPaneID(remove, kDeleteMessage);
    auto* play = new QPushButton(tr("Pla&y"), this);
    SetPaneID(play, kPlayMessage);
    BindButton(add, kAddMessage);
    BindButton(remove, kDeleteMessage);
    BindButton(play, kPlayMessage);
    BindPopup(fVoice, kVoiceMessage);
    // Every selection change, made by the user or by the code, is broadcast as kListMessage, which
    // HandleMessage passes to ShowSelected.
    connect(fNames, &QListWidget::itemSelectionChanged, this,
            [this] { BroadcastMessage(kListMessage, 0); });

    auto* title = new QLabel(tr("&Participants:"), this);
    title->setBuddy(fNames);
    auto* entry = new QHBoxLayout;
    auto* textCaption = new QLabel(tr("&Name:"), this);
    textCaption->setBuddy(fText);
    entry->addWidget(textCaption);
    entry->addWidget(fText, 1);
    entry->addWidget(add);
    entry->addWidget(remove);
    auto* details = new QFormLayout;
    details->addRow(tr("Selected:"), fUser);
    auto* voiceCaption = new QLabel(tr("&Voice:"), this);
    voiceCaption->setBuddy(fVoice);
    details->addRow(voiceCaption, fVoice);
    auto* sampleRow = new QHBoxLayout;
    sampleRow->addWidget(fSample, 1);
    sampleRow->addWidget(play);
    auto* sampleCaption = new QLabel(tr("&Sample:"), this);
    sampleCaption->setBuddy(fSample);
    details->addRow(sampleCaption, sampleRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(fNames, 1);
    layout->addLayout(entry);
    layout->addLayout(details);
    layout->addWidget(MakeOkCancelButtons());
}

void CChatSpeechWind::Register(CWindowRegistry& registry) {
    registry.RegisterDialog(kDialogID,
                            [](CCommander* super) { return new CChatSpeechWind(super); });
}

bool CChatSpeechWind::EditUsers(CChatSpeech& speech, std::vector<user_speech_t>* list,
                                CCommander* superCommander) {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    // The shared registry gets the dialog's factory only on first use.
    if (!registry.HasDialog(kDialogID))
        Register(registry);
    return EditUsers(speech, list, superCommander, registry, CRepeaterLoop::Main());
}

bool CChatSpeechWind::EditUsers(CChatSpeech& speech, std::vector<user_speech_t>* list,
                                CCommander* superCommander, const CWindowRegistry& registry,
                                CRepeaterLoop& repeaters) {
    // A null list is refused before any dialog is made.
    if (!list)
        return false;
    CDialogHandler handler(kDialogID, superCommander, registry, repeaters);
    auto* dialog = dynamic_cast<CChatSpeechWind*>(handler.GetDialog());
    // If the registry builds something other than a CChatSpeechWind for id 165, there is nothing
    // to run.
    if (!dialog)
        return false;
    dialog->Initialise(*list, speech.Engine().getvoices(), &speech);
    // Cancel, or any answer other than OK, leaves the caller's list as it was.
    if (handler.RunUntilAnswered([dialog](MessageT message) { dialog->HandleMessage(message); }) !=
        kMessageOK)
        return false;
    *list = dialog->GetList();
    return true;
}

void CChatSpeechWind::Initialise(const std::vector<user_speech_t>& list,
                                 const std::vector<speech_voice_t>& voices, CChatSpeech* speech) {
    fSpeech = speech;
    fVoices = voices;
    {
        // The popup's signals are blocked while it is refilled, so the new items report no change.
        const QSignalBlocker quiet(fVoice);
        fVoice->clear();
        fVoice->addItem(tr("Picked from the name"));
        for (const speech_voice_t& voice : fVoices)
            fVoice->addItem(QString::fromStdString(voice.title));
    }
    // fList is emptied before the rows, so a selection signal during fNames->clear() finds no
    // entry through SelectedEntry.
    fList.clear();
    fNames->clear();
    for (const user_speech_t& entry : list) {
        int row = 0;
        const std::string_view name = UserSpeechName(entry);
        // A linear insertion keeps the rows ascending by CompareNames; an entry that sorts before
        // every listed name goes in at row 0.
        while (row < fNames->RowCount() &&
               CChatSpeech::CompareNames(fNames->RowText(row), name) < 0)
            ++row;
        // An entry that compares equal to a listed name is skipped, so the first of such
        // duplicates in `list` keeps its voice.
        if (row < fNames->RowCount() && CChatSpeech::CompareNames(fNames->RowText(row), name) == 0)
            continue;
        fNames->InsertRow(row, name);
        fList.insert(fList.begin() + row, entry);
    }
    fText->clear();
}

void CChatSpeechWind::HandleMessage(MessageT message) {
    switch (message) {
        case kAddMessage:
            AddName();
            break;
        case kDeleteMessage:
            DeleteName();
            break;
        case kListMessage:
            ShowSelected();
            break;
        case kVoiceMessage:
            StoreVoice();
            break;
        case kPlayMessage:
            PlaySample();
            break;
        default:
            break;
    }
}

int CChatSpeechWind::SelectedEntry() const {
    const int row = fNames->SelectedRow();
    // The row is checked against fList as well as the rows, because the two are changed one after
    // the other and may briefly differ in length.
    return row >= 0 && row < int(fList.size()) ? row : -1;
}

VoiceSpec CChatSpeechWind::ChosenVoice() const {
    const int item = fVoice->currentIndex();
    // Item 0 ("Picked from the name") and -1 (no item) both give the default VoiceSpec; item 2
    // gives fVoices[1].
    if (item <= 0 || item > int(fVoices.size()))
        return VoiceSpec{};
    return fVoices[size_t(item - 1)].voice;
}

void CChatSpeechWind::AddName() {
    const std::string typed = QStringToMacRoman(fText->text());
    // The text is converted to Mac Roman before trimming, so the stored name uses the same bytes
    // as chat names.
    const std::string_view name = Trimmed(typed);
    if (name.empty())
        return;
    int row = 0;
    while (row < fNames->RowCount() && CChatSpeech::CompareNames(fNames->RowText(row), name) < 0)
        ++row;
    // A name already listed keeps its row; it takes the voice chosen now.
    if (row < fNames->RowCount() && CChatSpeech::CompareNames(fNames->RowText(row), name) == 0) {
        fList[size_t(row)].voice = ChosenVoice();
    } else {
        // The row and the entry go in at the same index to keep fList parallel to the rows; the
        // new row is not selected.
        fNames->InsertRow(row, name);
        fList.insert(fList.begin() + row, MakeUserSpeech(name, ChosenVoice()));
    }
    // The field is cleared in both cases, ready for the next name.
    fText->clear();
}

void CChatSpeechWind::DeleteName() {
    const int row = SelectedEntry();
    if (row < 0)
        return;
    // fUser is cleared, but the popup keeps showing the removed entry's voice.
    fNames->RemoveRow(row);
    fList.erase(fList.begin() + row);
    fUser->clear();
}

void CChatSpeechWind::ShowSelected() {
    const int row = SelectedEntry();
    // With no selection, the previous name and voice stay on show.
    if (row < 0)
        return;
    const user_speech_t& entry = fList[size_t(row)];
    fUser->setText(MacRomanToQString(UserSpeechName(entry)));
    int item = 0;
    // A default voice leaves item 0. Otherwise the last matching voice wins, and a voice not among
    // fVoices also shows as item 0.
    for (size_t i = 0; i < fVoices.size() && !isdefault(entry.voice); ++i) {
        if (voice_equal(fVoices[i].voice, entry.voice))
            item = int(i) + 1;
    }
    // The popup's signals are blocked while it is set, so showing an entry's voice sends no change
    // signal from the popup.
    const QSignalBlocker quiet(fVoice);
    fVoice->setCurrentIndex(item);
}

void CChatSpeechWind::StoreVoice() {
    const int row = SelectedEntry();
    // With no selection, the chosen voice only waits in the popup for the next Add.
    if (row >= 0)
        fList[size_t(row)].voice = ChosenVoice();
}

void CChatSpeechWind::PlaySample() {
    // Without the speech object passed to Initialise, there is nothing to play through.
    if (!fSpeech)
        return;
    const std::string sample = QStringToMacRoman(fSample->text());
    const int row = SelectedEntry();
    VoiceSpec voice = ChosenVoice();
    // "Picked from the name" sounds like the selected name does in chat.
    if (isdefault(voice) && row >= 0)
        voice = fSpeech->VoiceFor(UserSpeechName(fList[size_t(row)]));
    // With no selected row, the default voice is passed as it is.
    fSpeech->SpeakVoice(sample, voice);
}
