/*
 * Builds and runs the chat window: a transcript above an input pane in a vertical splitter, a
 * connection header, and two rows of addressing and writing controls whose clicks arrive as
 * four-character messages in ListenToMessage. Services come in one struct. When it brings no
 * typing state, the window makes and owns one, and missing speech or translator services disable
 * their controls. While connected, a repeating timer drains the translation queue on every tick
 * and, at most once a second, refreshes the elapsed time and the periodic chat marker. Saved
 * settings are applied at construction and written back by SaveSettings.
 */
#include "chat/ui/CChatWind.h"
#include "chat/ui/PaneSetting.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdio>

#include "chat/core/ChatServices.h"
#include "chat/ui/CChatDisplay.h"
#include "chat/ui/CChatInput.h"
#include "chat/ui/CFontHandler.h"
#include "chat/ui/CTypingState.h"
#include "chat/ui/IChatSettings.h"
#include "chat/ui/TranslateText.h"
#include "foundation/CClock.h"
#include "foundation/FourCC.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"

namespace {

// ListenToMessage acts only on PMEN, CLRC, SPEL and SMIL. Any other listener added through
// LinkMainWind hears these messages as well.
constexpr MessageT kMessageTarget = FourCC("PMEN");
constexpr MessageT kMessageClear = FourCC("CLRC");
constexpr MessageT kMessageSpelling = FourCC("SPEL");
constexpr MessageT kMessageSpeech = FourCC("SPCH");
constexpr MessageT kMessageSmileys = FourCC("SMIL");
constexpr MessageT kMessageEmoticons = FourCC("EMOT");
constexpr MessageT kMessageTranslate = FourCC("TRIN");

// Seconds between DoSpendTime calls while connected. The header itself refreshes at most once per
// whole second.
constexpr double kHeaderInterval = 0.01;
constexpr int kDefaultChatMarker = 15;
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 96;

// Each setting pairs its property-list key with its legacy-file code, the two arguments every
// IChatSettings call takes.
constexpr Setting kChatFontSize{"kChatFontSize", FourCC("CHFS")};
constexpr Setting kChatFont{"kChatFont", FourCC("CFON")};
constexpr Setting kSpellingCheck{"kSpellingCheck", FourCC("SPEL")};
constexpr Setting kSpeechCheck{"kSpeechCheck", FourCC("SPCH")};
constexpr Setting kTranslateInput{"kTranslateInput", FourCC("TRIN")};
constexpr Setting kTranslateInputSrc{"kTranslateInputSrc", FourCC("TSRC")};
constexpr Setting kTranslateInputDst{"kTranslateInputDst", FourCC("TDST")};
constexpr Setting kEmoticon{"kEmoticon", FourCC("SMIL")};

// Plain text, so a reflector name or other received text is never read as rich text.
QLabel* Label(const QString& text, const char (&id)[5]) {
    auto* label = Pane(new QLabel(text), id);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QCheckBox* CheckBox(const QString& text, const char (&id)[5]) {
    return Pane(new QCheckBox(text), id);
}

}  // namespace

CChatWind::CChatWind(CCommander* superCommander, const CChatWindServices& services)
    : CWindow(superCommander), fServices(services) {
    // The input holds a typing state by reference, so one is made here when the services bring
    // none, and it lives as long as the window.
    if (!fServices.typing) {
        fOwnTyping = std::make_unique<CTypingState>();
        fServices.typing = fOwnTyping.get();
    }
    SetHideOnClose(true);
    setWindowTitle(tr("Chat"));
    BuildPanes();
    AddListener(this);
    fLastMarker = NowSeconds();
    // Starts in the disconnected look with no addressee. RestoreSettings runs last because it
    // needs the panes BuildPanes made.
    HideConnName();
    SetChatTarget(std::nullopt);
    RestoreSettings();
}

CChatWind::~CChatWind() = default;

void CChatWind::BuildPanes() {
    fDisplay = Pane(new CChatDisplay(this), "CHAT");
    fDisplay->SetServices(fServices.filter, fServices.keywordStyles, fServices.emoticons);
    fDisplay->SetLinkOpener(fServices.openLink);
    fInput = Pane(new CChatInput(this, *fServices.typing), "CHIN");
    fInput->SetSpellService(fServices.spelling);
    fInput->SetDialogSource(fServices.dialogs, fServices.repeaters);
    if (fServices.fontHandler) {
        fServices.fontHandler->Register(fDisplay);
        fServices.fontHandler->Register(fInput);
    }
    fSeparator = Pane(new QSplitter(Qt::Vertical), "SEPV");
    fSeparator->addWidget(fDisplay);
    fSeparator->addWidget(fInput);
    // When the splitter shares out height, the transcript gets four parts for the input's one.
    fSeparator->setStretchFactor(0, 4);
    fSeparator->setStretchFactor(1, 1);

    fConnected = Label(QStringLiteral("\u25CF"), "CONN");
    fReflector = Label(QString(), "REFN");
    fConferenceCaption = Label(tr("Conference:"), "CID_");
    fConference = Label(QString(), "CIDN");
    fTimeCaption = Label(tr("Time:"), "TIME");
    fElapsed = Label(QString(), "LAPS");
    fSponsor = Label(QString(), "SPNS");
    fIcon = Label(QString(), "ICON");
    fIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    auto* header = new QHBoxLayout;
    for (QWidget* pane :
         std::initializer_list<QWidget*>{fIcon, fConnected, fReflector, fConferenceCaption,
                                         fConference, fTimeCaption, fElapsed})
        header->addWidget(pane);
    header->addStretch();
    header->addWidget(fSponsor);

    fTargetPopup = Pane(new QComboBox, "PMEN");
    // Item 1 (index 0) is Everyone and index 1 is a separator, with participants after them. Item
    // numbers throughout this file are the popup index plus one.
    fTargetPopup->addItem(tr("Everyone"));
    fTargetPopup->insertSeparator(1);
    fPublic = Label(tr("Public"), "PUBL");
    fPrivate = Label(tr("Private to"), "GEEK");
    fNick = Label(QString(), "NICK");
    // A long name is cut, never widening the window: the popup beside it names the target.
    fNick->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fNick->setMinimumWidth(0);
    // "Public" and "Private to" take the same room, so changing target moves nothing.
    const int captionWidth = std::max(fPublic->sizeHint().width(), fPrivate->sizeHint().width());
    fPublic->setMinimumWidth(captionWidth);
    fPrivate->setMinimumWidth(captionWidth);
    fClear = Pane(new QPushButton(tr("C&lear")), "CLRC");
    fSpelling = CheckBox(tr("S&pelling"), "SPEL");
    fSpeech = CheckBox(tr("Spea&k"), "SPCH");
    fSmileys = CheckBox(tr("&Emoticons"), "SMIL");
    // On by default. RestoreSettings may turn it off.
    fSmileys->setChecked(true);
    fEmoticons = Pane(new QPushButton(tr("E&moticons…")), "EMOT");
    fTranslate = CheckBox(tr("&Translate"), "TRIN");
    fSource = Pane(new QComboBox, "TSRC");
    fDestination = Pane(new QComboBox, "TDST");
    FillTranslateLanguages(fSource);
    FillTranslateLanguages(fDestination);
    fBusy = Label(tr("Translating…"), "BUSY");
    NameControls();
    // Without a voice or a translator behind them, these controls say so instead of taking
    // clicks that do nothing.
    if (!fServices.speak) {
        fSpeech->setEnabled(false);
        fSpeech->setToolTip(tr("Reading chat aloud needs the speech synthesizer."));
    }
    if (fServices.translator) {
        // The input calls back for the languages on every line, so later changes to the check box
        // or popups apply without setting the translator again.
        fInput->SetTranslator(fServices.translator, [this](int* source, int* destination) {
            return TranslateInputChat(source, destination);
        });
    } else {
        for (QWidget* pane : std::initializer_list<QWidget*>{fTranslate, fSource, fDestination}) {
            pane->setEnabled(false);
            pane->setToolTip(tr("Translation needs the translation script."));
        }
    }

    // Captions a screen reader reads with the popups (on Linux it names a popup by its
    // value and finds what it is for through the caption).
    auto* targetCaption = new QLabel(tr("Se&nd to:"));
    targetCaption->setBuddy(fTargetPopup);
    auto* sourceCaption = new QLabel(tr("f&rom"));
    sourceCaption->setBuddy(fSource);
    sourceCaption->setAccessibleName(tr("Translate from"));
    auto* destinationCaption = new QLabel(tr("t&o"));
    destinationCaption->setBuddy(fDestination);
    destinationCaption->setAccessibleName(tr("Translate to"));
    // Two rows: whom the line goes to, then how it is written, so the window fits beside
    // the main window on a common screen.
    auto* addressing = new QHBoxLayout;
    for (QWidget* pane :
         std::initializer_list<QWidget*>{targetCaption, fTargetPopup, fPublic, fPrivate, fNick})
        addressing->addWidget(pane);
    addressing->addWidget(fClear);
    auto* writing = new QHBoxLayout;
    for (QWidget* pane : std::initializer_list<QWidget*>{fSpelling, fSpeech, fSmileys, fEmoticons,
                                                         fTranslate, sourceCaption, fSource,
                                                         destinationCaption, fDestination, fBusy})
        writing->addWidget(pane);
    writing->addStretch();
    auto* controls = new QVBoxLayout;
    controls->addLayout(addressing);
    controls->addLayout(writing);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(fSeparator, 1);
    layout->addLayout(controls);

    SetTabOrder();
    // Bound controls broadcast these messages, and AddListener(this) in the constructor makes the
    // window hear them.
    BindPopup(fTargetPopup, kMessageTarget);
    BindButton(fClear, kMessageClear);
    BindButton(fSpelling, kMessageSpelling);
    BindButton(fSpeech, kMessageSpeech);
    BindButton(fSmileys, kMessageSmileys);
    BindButton(fEmoticons, kMessageEmoticons);
    BindButton(fTranslate, kMessageTranslate);
    resize(560, 420);
}

void CChatWind::NameControls() {
    // What a screen reader says for controls whose caption is missing or only their value.
    fDisplay->setAccessibleName(tr("Chat transcript"));
    fInput->setAccessibleName(tr("Chat message"));
    fInput->setAccessibleDescription(
        tr("Return sends; Tab completes a participant's name, otherwise moves on"));
    fTargetPopup->setAccessibleName(tr("Send to"));
    fSource->setAccessibleName(tr("Translate from"));
    fDestination->setAccessibleName(tr("Translate to"));
    fClear->setAccessibleDescription(tr("Empties the chat transcript"));
    fEmoticons->setAccessibleDescription(tr("Picks an emoticon to insert in the message"));
    fConnected->setAccessibleName(tr("Connected"));
}

void CChatWind::SetTabOrder() {
    // The input first, since the window opens there; the transcript last, so Tab leaves the
    // input for the controls below it.
    fDisplay->setTabChangesFocus(true);
    const std::initializer_list<QWidget*> order{fInput,  fTargetPopup, fClear,     fSpelling,
                                                fSpeech, fSmileys,     fEmoticons, fTranslate,
                                                fSource, fDestination, fDisplay};
    QWidget* previous = nullptr;
    for (QWidget* pane : order) {
        if (previous)
            setTabOrder(previous, pane);
        previous = pane;
    }
    fInput->setFocus();
}

void CChatWind::showEvent(QShowEvent* event) {
    CWindow::showEvent(event);
    // Whoever opens the chat window means to type.
    fInput->setFocus(Qt::ActiveWindowFocusReason);
}

// The input gets the same host. A null listener links the host alone.
void CChatWind::LinkMainWind(IChatHost* host, LListener* listener) {
    fHost = host;
    fInput->LinkMainWind(host);
    if (listener)
        AddListener(listener);
}

void CChatWind::ListenToMessage(MessageT message, intptr_t parameter) {
    switch (message) {
        case kMessageTarget:
            ChooseTarget(static_cast<int>(parameter));
            break;
        case kMessageClear:
            ClearChat();
            break;
        case kMessageSpelling:
            fInput->SetSpellingOn(fSpelling->isChecked());
            break;
        case kMessageSmileys:
            fDisplay->SetShowEmoticons(fSmileys->isChecked());
            break;
        default:
            break;
    }
}

void CChatWind::ChooseTarget(int item) {
    // Everyone: the host and this window both go back to public.
    if (item == 1) {
        if (fHost)
            fHost->SetChatTarget(std::nullopt);
        SetChatTarget(std::nullopt);
        return;
    }
    // The separator, any other item before the first participant, and items past the end are
    // ignored.
    if (item < kFirstParticipantItem || item > fTargetPopup->count())
        return;
    // Choosing the current target again keeps it.
    const std::string name = QStringToMacRoman(fTargetPopup->itemText(item - 1));
    if (fHost)
        fHost->SetChatTarget(std::string_view(name));
    SetChatTarget(std::string_view(name));
}

void CChatWind::AddChat(std::string_view name, std::optional<std::string_view> target,
                        const char* text, std::size_t length) {
    fDisplay->AddChat(name, target, text, length);
    // With Speak checked, each line added is spoken. With it unchecked, the next line added stops
    // any speech still running.
    if (fSpeech->isChecked()) {
        if (fServices.speak)
            fServices.speak(name, std::string_view(text, length));
    } else if (fServices.stopSpeech) {
        fServices.stopSpeech();
    }
}

void CChatWind::Connection(std::string_view host, uint32_t address, int conferenceID,
                           bool connected) {
    // The address goes no further than ShowConnName, which ignores it.
    fDisplay->Connection(host, conferenceID, connected);
    if (!connected) {
        HideConnName();
        return;
    }
    // The chat marker counts from the moment of connecting, not from the window's creation.
    fLastMarker = NowSeconds();
    ShowConnName(host, address, conferenceID);
}

void CChatWind::AddStatus(std::string_view text) {
    fDisplay->AddStatus(text);
}

void CChatWind::ShowConnName(std::string_view host, uint32_t /*address*/, int conferenceID) {
    // The application points the banner in SPNS at the reflector's address.
    fSponsor->show();
    fIcon->hide();
    fReflector->setText(MacRomanToQString(host));
    fConference->setText(QString::number(conferenceID));
    fConnectionStart = NowSeconds();
    // Set to the start time, so the next header refresh waits for the second count to move on.
    fLastRefresh = fConnectionStart;
    ShowElapsed();
    for (QWidget* pane : std::initializer_list<QWidget*>{fConnected, fReflector, fConferenceCaption,
                                                         fConference, fTimeCaption, fElapsed})
        pane->show();
    // The timer runs only while connected, and HideConnName stops it. Translation results and the
    // busy label therefore update only while connected.
    DoStartRepeating(kHeaderInterval);
}

void CChatWind::HideConnName() {
    fIcon->show();
    for (QWidget* pane :
         std::initializer_list<QWidget*>{fSponsor, fBusy, fConnected, fReflector,
                                         fConferenceCaption, fConference, fTimeCaption, fElapsed})
        pane->hide();
    DoStopRepeating();
}

void CChatWind::DoSpendTime() {
    // Runs on every tick, about every 10 ms, so translated lines go out soon after the worker
    // finishes. The header work below is throttled.
    fInput->StartTranslate(fTranslate->isChecked());
    for (const std::string& notice : fInput->CheckTranslateQueue())
        fDisplay->AddStatus(notice);
    fBusy->setVisible(fInput->Translating());
    const int64_t now = NowSeconds();
    // Whole seconds: with a last refresh at 100, the check passes once NowSeconds reaches 101.
    if (now - fLastRefresh < 1)
        return;
    fLastRefresh = now;
    ShowElapsed();
    CheckChatMarker();
}

void CChatWind::ShowElapsed() {
    // For example, 3725 s gives 1:02:05. Hours don't wrap, so 90000 s shows 25:00:00.
    const long elapsed = static_cast<long>(NowSeconds() - fConnectionStart);
    char text[64];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", elapsed / 3600, (elapsed / 60) % 60,
                  elapsed % 60);
    fElapsed->setText(QString::fromLatin1(text));
}

void CChatWind::CheckChatMarker() {
    const int minutes =
        fServices.settings ? fServices.settings->ChatMarkerMinutes() : kDefaultChatMarker;
    // Zero or a negative interval turns the markers off.
    if (minutes <= 0)
        return;
    const int64_t now = NowSeconds();
    // With 15 minutes and the last marker at 1000 s, the next is added on the first refresh at
    // 1900 s or later. The count then restarts from that moment.
    if (now < fLastMarker + 60 * static_cast<int64_t>(minutes))
        return;
    fDisplay->AddChatMarker();
    fLastMarker = now;
}

int64_t CChatWind::NowSeconds() {
    // Intervals only, so the program's clock (a fake one in tests) serves.
    return NowMicros() / 1'000'000;
}

void CChatWind::SetChatTarget(std::optional<std::string_view> name) {
    // Guards against re-entry, in case the setCurrentIndex calls below broadcast PMEN, which leads
    // back here through ChooseTarget.
    if (fSettingTarget)
        return;
    fSettingTarget = true;
    if (name) {
        const QString text = MacRomanToQString(*name);
        fPublic->hide();
        fNick->setText(text);
        fPrivate->show();
        // A name missing from the popup leaves its selection as it was, while the caption still
        // names the target.
        for (int item = kFirstParticipantItem; item <= fTargetPopup->count(); ++item) {
            if (fTargetPopup->itemText(item - 1) == text) {
                fTargetPopup->setCurrentIndex(item - 1);
                break;
            }
        }
    } else {
        fPrivate->hide();
        fNick->clear();
        fPublic->show();
        fTargetPopup->setCurrentIndex(0);
    }
    fSettingTarget = false;
}

void CChatWind::ClearPopupMenu() {
    // Removes participants from the first participant index onwards, keeping Everyone and the
    // separator.
    while (fTargetPopup->count() >= kFirstParticipantItem)
        fTargetPopup->removeItem(kFirstParticipantItem - 1);
}

// Keeps participants in case-insensitive collation order. Adding bob to Alice, Carol inserts it
// before Carol. A name that already matches, ignoring case, is not added twice, and removing an
// absent name does nothing.
void CChatWind::MaintainPopup(std::string_view name, bool add) {
    const QString text = MacRomanToQString(name);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (int index = kFirstParticipantItem - 1; index < fTargetPopup->count(); ++index) {
        const int order = collator.compare(fTargetPopup->itemText(index), text);
        if (order == 0) {
            if (!add)
                fTargetPopup->removeItem(index);
            return;
        }
        if (add && order > 0) {
            fTargetPopup->insertItem(index, text);
            return;
        }
    }
    if (add)
        fTargetPopup->addItem(text);
}

// Both panes always get the same family and size, so the getters read them from the display alone.
void CChatWind::SetFont(const QString& family) {
    fDisplay->SetFont(family);
    fInput->SetFont(family);
}

void CChatWind::SetFontSize(int size) {
    fDisplay->SetFontSize(size);
    fInput->SetFontSize(size);
}

QString CChatWind::GetFont() const {
    return fDisplay->GetFont();
}

int CChatWind::GetFontSize() const {
    return fDisplay->GetFontSize();
}

void CChatWind::ClearChat() {
    fDisplay->ClearText();
}

void CChatWind::SpellCheck() {
    fInput->SetSpellingOn(fSpelling->isChecked());
}

bool CChatWind::UseEmoticons() const {
    return fSmileys->isChecked();
}

bool CChatWind::GetSpellingCheck() const {
    return fSpelling->isChecked();
}

bool CChatWind::TranslateInputChat(int* source, int* destination) const {
    *source = fSource->currentIndex();
    *destination = fDestination->currentIndex();
    return fTranslate->isChecked();
}

void CChatWind::InsertInput(std::string_view text) {
    fInput->InsertText(text.data(), text.size());
    // Focus returns to the input so typing carries on after the inserted text.
    fInput->setFocus();
}

void CChatWind::RestoreSettings() {
    IChatSettings* settings = fServices.settings;
    if (!settings)
        return;
    int value = 0;
    std::string family;
    // An empty family is ignored, so the panes keep their current font.
    if (settings->ReadText(kChatFont.key, kChatFont.legacy, &family) && !family.empty())
        SetFont(MacRomanToQString(family));
    // A damaged store must not ask for an absurd size.
    if (settings->ReadInt(kChatFontSize.key, kChatFontSize.legacy, &value) &&
        value >= kMinFontSize && value <= kMaxFontSize)
        SetFontSize(value);
    auto restoreBox = [&](const Setting& setting, QCheckBox* box) {
        bool checked = false;
        if (settings->ReadBool(setting.key, setting.legacy, &checked))
            box->setChecked(checked);
    };
    restoreBox(kSpellingCheck, fSpelling);
    restoreBox(kSpeechCheck, fSpeech);
    restoreBox(kTranslateInput, fTranslate);
    restoreBox(kEmoticon, fSmileys);
    auto restorePopup = [&](const Setting& setting, QComboBox* popup) {
        // Stored indexes are 1-based: 1 selects index 0. A stored 0, or a value above the item
        // count, is ignored.
        if (settings->ReadInt(setting.key, setting.legacy, &value) && value >= 1 &&
            value <= popup->count())
            popup->setCurrentIndex(value - 1);
    };
    restorePopup(kTranslateInputSrc, fSource);
    restorePopup(kTranslateInputDst, fDestination);
    // Applied here, so the display and the input follow the restored boxes whether or not
    // setChecked reached ListenToMessage.
    fDisplay->SetShowEmoticons(fSmileys->isChecked());
    fInput->SetSpellingOn(fSpelling->isChecked());
}

// Writes back each setting RestoreSettings reads. Popup indexes are stored plus one, to pass
// restorePopup's range check.
void CChatWind::SaveSettings() const {
    IChatSettings* settings = fServices.settings;
    if (!settings)
        return;
    settings->WriteText(kChatFont.key, kChatFont.legacy, QStringToMacRoman(GetFont()));
    settings->WriteInt(kChatFontSize.key, kChatFontSize.legacy, GetFontSize());
    settings->WriteBool(kSpellingCheck.key, kSpellingCheck.legacy, fSpelling->isChecked());
    settings->WriteBool(kSpeechCheck.key, kSpeechCheck.legacy, fSpeech->isChecked());
    settings->WriteBool(kTranslateInput.key, kTranslateInput.legacy, fTranslate->isChecked());
    settings->WriteBool(kEmoticon.key, kEmoticon.legacy, fSmileys->isChecked());
    settings->WriteInt(kTranslateInputSrc.key, kTranslateInputSrc.legacy,
                       fSource->currentIndex() + 1);
    settings->WriteInt(kTranslateInputDst.key, kTranslateInputDst.legacy,
                       fDestination->currentIndex() + 1);
}
