/*
 * Runs the translation window. Chat lines enter through Add, and received ones go as requests to a
 * translator pool. A repeater polling every kCheckInterval seconds takes finished requests and
 * prints them, each followed by any notice, and the pool's wake callback nudges the main repeater
 * loop. The TRAN box, reported through ListenToMessage, switches the popups and the pool on or
 * off. Its state, the popups and the display font are restored at construction and written back by
 * SaveSettings.
 */
#include "chat/ui/CTranslateWind.h"
#include "chat/ui/PaneSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "chat/core/FontFamilies.h"
#include "chat/ui/CChatDisplay.h"
#include "chat/ui/IChatSettings.h"
#include "chat/ui/TranslateText.h"
#include "foundation/CRepeater.h"
#include "foundation/FourCC.h"
#include "framework/PaneID.h"

namespace {

constexpr MessageT kMessageTranslate = FourCC("TRAN");
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 96;

// Each setting has a property-list key and a legacy item code, and the legacy codes of the check
// box and popups match their pane IDs.
constexpr Setting kEnabled{"kTranslationEnabled", FourCC("TRAN")};
constexpr Setting kFrom{"kTranslationFrom", FourCC("SRCL")};
constexpr Setting kTo{"kTranslationTo", FourCC("DSTL")};
constexpr Setting kFontSize{"kTranslationFontSize", FourCC("TFNS")};
constexpr Setting kFont{"kTranslationFont", FourCC("TFNT")};

}  // namespace

CTranslateWind::CTranslateWind(CCommander* superCommander, ITranslator& translator,
                               IChatSettings* settings)
    : CWindow(superCommander),
      fSettings(settings),
      fPool(translator, kWorkers, [] { CRepeaterLoop::Main().Wake(); }) {
    SetHideOnClose(true);
    setWindowTitle(tr("Translation"));
    // The panes must exist before RestoreSettings reads them and before the window listens to its
    // own TRAN button.
    BuildPanes();
    AddListener(this);
    RestoreSettings();
    DoStartRepeating(kCheckInterval);
}

CTranslateWind::~CTranslateWind() {
    // Polling stops before the pool does, so DoSpendTime is not called while the workers are being
    // stopped.
    DoStopRepeating();
    fPool.Stop();
}

void CTranslateWind::BuildPanes() {
    fDisplay = Pane(new CChatDisplay(this), "CHAT");
    fDisplay->setAccessibleName(tr("Translated chat"));
    fDisplay->setTabChangesFocus(true);
    fTranslate = Pane(new QCheckBox(tr("&Translate received chat")), "TRAN");
    fSource = Pane(new QComboBox, "SRCL");
    fDestination = Pane(new QComboBox, "DSTL");
    FillTranslateLanguages(fSource);
    FillTranslateLanguages(fDestination);
    fSource->setAccessibleName(tr("Translate from"));
    fDestination->setAccessibleName(tr("Translate to"));
    auto* sourceCaption = new QLabel(tr("f&rom"));
    sourceCaption->setBuddy(fSource);
    auto* destinationCaption = new QLabel(tr("t&o"));
    destinationCaption->setBuddy(fDestination);
    fBusy = Pane(new QLabel(tr("Translating…")), "BUSY");
    fBusy->setAccessibleName(tr("Translating"));
    fBusy->hide();

    auto* controls = new QHBoxLayout;
    for (QWidget* pane : std::initializer_list<QWidget*>{fTranslate, sourceCaption, fSource,
                                                         destinationCaption, fDestination, fBusy})
        controls->addWidget(pane);
    controls->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fDisplay, 1);
    layout->addLayout(controls);
    setTabOrder(fTranslate, fSource);
    setTabOrder(fSource, fDestination);
    setTabOrder(fDestination, fDisplay);
    // Clicking the box sends kMessageTranslate, and ListenToMessage reads a non-zero parameter as
    // on.
    BindButton(fTranslate, kMessageTranslate);
    resize(480, 360);
}

void CTranslateWind::ShowWindow() {
    show();
    raise();
    activateWindow();
}

void CTranslateWind::ListenToMessage(MessageT message, intptr_t parameter) {
    if (message == kMessageTranslate)
        EnableTranslation(parameter != 0);
}

void CTranslateWind::EnableTranslation(bool on) {
    if (fTranslate->isChecked() != on) {
        // The blocker keeps the box from emitting signals while code sets it, so a change made
        // from outside does not come back as a second message.
        const QSignalBlocker quiet(fTranslate);
        fTranslate->setChecked(on);
    }
    fSource->setEnabled(on);
    fDestination->setEnabled(on);
    if (on)
        fPool.Start();
    else
        fPool.Stop();  // lines still waiting are dropped; a running child is killed
}

bool CTranslateWind::IsTranslating() const {
    return fTranslate->isChecked();
}

void CTranslateWind::Add(bool received, std::string_view name,
                         std::optional<std::string_view> target, const char* text,
                         std::size_t length) {
    // The popup indexes are the language numbers, because FillTranslateLanguages adds the
    // languages in that order.
    const int source = fSource->currentIndex();
    const int destination = fDestination->currentIndex();
    // The user's own lines, every line while translation is off, and a pair of equal languages
    // skip the pool and appear at once. Such lines can therefore show ahead of received lines that
    // are still being translated.
    if (!received || !fTranslate->isChecked() || source == destination) {
        fDisplay->AddChat(name, target, text, length);
        return;
    }
    translate_request_t request;
    request.source = source;
    request.destination = destination;
    request.name = std::string(name);
    if (target)
        request.target = std::string(*target);
    // The request holds its own copies, because the views and the buffer passed in need not
    // outlive this call.
    request.text.assign(text, length);
    fPool.Add(std::move(request));
}

void CTranslateWind::DoSpendTime() {
    fBusy->setVisible(fPool.Running() > 0);
    // Each finished request is shown in the order TakeFinished returns it, then may add a status
    // notice.
    for (const translate_request_t& request : fPool.TakeFinished()) {
        Show(request);
        Notice(request);
    }
}

void CTranslateWind::Show(const translate_request_t& request) {
    std::optional<std::string_view> target;
    if (request.target)
        target = *request.target;
    fDisplay->AddChat(request.name, target, request.translated.data(), request.translated.size());
}

void CTranslateWind::Notice(const translate_request_t& request) {
    const std::string notice = TranslateNotice(request);
    // The set lets each distinct notice text show once in the window's lifetime. The unsupported
    // notice names both languages, so each language pair gets its own notice.
    if (notice.empty() || !fNoticesShown.insert(notice).second)
        return;
    fDisplay->AddStatus(notice);
}

void CTranslateWind::RestoreSettings() {
    bool enabled = false;
    int value = 0;
    if (fSettings) {
        fSettings->ReadBool(kEnabled.key, kEnabled.legacy, &enabled);
        // Stored popup values are one-based, and a missing or out-of-range value leaves the popup
        // as built. For example, 3 selects index 2 only when the popup has at least three items.
        auto restorePopup = [&](const Setting& setting, QComboBox* popup) {
            if (fSettings->ReadInt(setting.key, setting.legacy, &value) && value >= 1 &&
                value <= popup->count())
                popup->setCurrentIndex(value - 1);
        };
        restorePopup(kFrom, fSource);
        restorePopup(kTo, fDestination);
        if (fSettings->ReadInt(kFontSize.key, kFontSize.legacy, &value) && value >= kMinFontSize &&
            value <= kMaxFontSize)
            fDisplay->SetFontSize(value);
        // Zero or a missing value keeps the display's current family. Otherwise the number is
        // mapped to a family name.
        if (fSettings->ReadInt(kFont.key, kFont.legacy, &value) && value > 0)
            fDisplay->SetFont(QString::fromLatin1(FontFamilyName(int16_t(value))));
    }
    // This runs even without settings, so the popups' enabled state and the pool always match the
    // box, which is off by default.
    EnableTranslation(enabled);
}

void CTranslateWind::SaveSettings() const {
    if (!fSettings)
        return;
    fSettings->WriteBool(kEnabled.key, kEnabled.legacy, fTranslate->isChecked());
    // One-based, mirroring RestoreSettings.
    fSettings->WriteInt(kFrom.key, kFrom.legacy, fSource->currentIndex() + 1);
    fSettings->WriteInt(kTo.key, kTo.legacy, fDestination->currentIndex() + 1);
    fSettings->WriteInt(kFontSize.key, kFontSize.legacy, fDisplay->GetFontSize());
    fSettings->WriteInt(kFont.key, kFont.legacy,
                        FontFamilyNumber(fDisplay->GetFont().toStdString()));
}
