/*
 * Builds the participant window: the list view over its model, the sort radio buttons and the
 * own-video notice, all tied to whichever session roster the conference has. Attaching a roster
 * first stops the previous one from reporting to the model, then empties the model, then gives the
 * new roster the current sort order and the model as its view. The conference's created and
 * closing calls drive this. A one-second timer refreshes the title count, the times column and the
 * notice. A sort choice arrives as a button message, goes to the roster and is saved to the
 * settings.
 */
#include "participants/ui/CClientListWind.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"
#include "participants/CClientList.h"
#include "participants/ClientCompare.h"
#include "participants/ui/CClientListModel.h"
#include "participants/ui/CClientListView.h"
#include "participants/ui/CInfoWindow.h"
#include "participants/ui/IParticipantWindowSettings.h"
#include "participants/ui/OwnVideoNotice.h"
#include "session/engine/CConference.h"

namespace {

// The stored order, when it is one this window offers; else the name order.
uint32_t UsableOrder(std::optional<uint32_t> stored, bool extendedMode) {
    // A code with no compare function falls back to name order. The address order is refused
    // outside extended mode because its button is hidden there; for example, a stored kSortAddress
    // with extendedMode false gives kSortName.
    if (!stored || !CompareFunctionFor(*stored))
        return kSortName;
    if (*stored == kSortAddress && !extendedMode)
        return kSortName;
    return *stored;
}

}  // namespace

CClientListWind::CClientListWind(CCommander* superCommander, IParticipantWindowSettings& settings,
                                 CInfoWindow* info)
    : CWindow(superCommander),
      fSettings(settings),
      fInfo(info),
      fSortOrder(UsableOrder(settings.LoadSortOrder(), settings.ExtendedMode())) {
    setWindowTitle(tr("Participants"));
    // The model has to exist before BuildPanes, which hands it to the view.
    fModel = std::make_unique<CClientListModel>(settings);
    BuildPanes();
    // The window hears its own broadcasts: each sort button bound in AddSortButton reports to
    // ListenToMessage.
    AddListener(this);
    // The info window reads the selection through this callback. The destructor removes it, so the
    // info window never calls into a destroyed list.
    if (fInfo)
        fInfo->SetClientSource(
            [this] { return static_cast<const CClient*>(fView->GetSelectedClient()); });
    DoStartRepeating(1.0);
}

// The order matters: the timer stops, the info window is unhooked, and the window leaves the
// conference and the roster, whose view is set to null. Only after all that does the view lose its
// model.
CClientListWind::~CClientListWind() {
    DoStopRepeating();
    if (fInfo)
        fInfo->SetClientSource(nullptr);
    AttachConference(nullptr);
    AttachRoster(nullptr, {});
    fView->setModel(nullptr);
}

QRadioButton* CClientListWind::AddSortButton(uint32_t code, const QString& text) {
    // The pane ID and the message are both the sort code. SetSortOrder can therefore find the
    // button with FindPaneByID, and ListenToMessage can read the order straight from the message.
    auto* button = new QRadioButton(text);
    SetPaneID(button, code);
    fSortGroup->addButton(button);
    BindButton(button, MessageT(code));
    return button;
}

void CClientListWind::BuildPanes() {
    auto* layout = new QVBoxLayout(this);
    fView = new CClientListView(this, *fModel, fSettings.ExtendedMode());
    layout->addWidget(fView, 1);

    auto* sortBox = new QGroupBox(tr("Sort by"));
    SetPaneID(sortBox, FourCC("RDGR"));
    auto* sortRow = new QHBoxLayout(sortBox);
    fSortGroup = new QButtonGroup(this);
    fSortGroup->setExclusive(true);
    const std::pair<uint32_t, QString> buttons[] = {
        // Mnemonics clear of the menu bar's (F, C, H, W).
        {kSortName, tr("&Name")},        {kSortAddress, tr("A&ddress")},
        {kSortCodec, tr("C&odec")},      {kSortViewers, tr("&Viewers")},
        {kSortElapsed, tr("&Time")},     {kSortVersion, tr("V&ersion")},
        {kSortFilters, tr("Fi&ltered")},
    };
    for (const auto& [code, text] : buttons) {
        QRadioButton* button = AddSortButton(code, text);
        sortRow->addWidget(button);
        // Addresses are shown, and sorted by, in extended mode only.
        if (code == kSortAddress)
            button->setVisible(fSettings.ExtendedMode());
        // fSortOrder has passed UsableOrder, so the address button is checked only when it is also
        // visible.
        if (code == fSortOrder)
            button->setChecked(true);
    }
    layout->addWidget(sortBox);

    fNotice = MakeOwnVideoNotice(false, [this] { ObeyCommand(kCommandChooseSource, nullptr); });
    layout->addWidget(fNotice);

    // Every selection change refreshes the info window, which does nothing while it is hidden.
    connect(fView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (fInfo)
            fInfo->ShowClientInfo();
    });
    fView->setFocus();
    resize(560, 320);
}

void CClientListWind::AttachConference(CConference* conference) {
    // Both observer registrations are removed before the switch. If the new conference already has
    // a session, its roster is attached at once instead of waiting for ConferenceCreated.
    if (fConference) {
        fConference->RemoveObserver(this);
        fConference->RemoveRosterObserver(this);
    }
    fConference = conference;
    if (!fConference)
        return;
    fConference->AddObserver(this);
    fConference->AddRosterObserver(this);
    if (CConnection* session = fConference->Session())
        ConferenceCreated(*session);
}

void CClientListWind::AttachRoster(CClientList* roster, const std::string& title) {
    // Attaching the same roster again does nothing, so the model's rows stay as they are.
    if (roster == fRoster)
        return;
    if (fRoster)
        fRoster->SetView(nullptr);
    fModel->Clear();
    fRoster = roster;
    fTitle = title;
    fView->SetRoster(roster);
    if (fRoster) {
        fRoster->SetSortOrder(fSortOrder);
        fRoster->SetView(fModel.get());
    }
    UpdateTitle();
    UpdateNotice();
    if (fInfo)
        fInfo->ShowClientInfo();
}

void CClientListWind::ConferenceCreated(CConnection& session) {
    AttachRoster(&session.Roster(), session.GetDesc());
}

void CClientListWind::ConferenceClosing(CConnection& session) {
    // Only the roster this window shows is detached, and only then is the window hidden; another
    // session closing changes nothing here.
    if (fRoster != &session.Roster())
        return;
    AttachRoster(nullptr, {});
    hide();
}

void CClientListWind::ClientChanged(CClient& client) {
    fModel->ClientChanged(client);
    // The info window is refreshed only when the changed participant is the selected one.
    if (fInfo && &client == fView->GetSelectedClient())
        fInfo->ShowClientInfo();
}

void CClientListWind::SetVideo(IParticipantVideo* video) {
    fView->SetVideo(video);
}

bool CClientListWind::ShowsOwnVideoNotice() const {
    return fNotice->isVisibleTo(this);
}

void CClientListWind::UpdateNotice() {
    // The notice shows only while both a roster and a conference are attached and our own source
    // is the default. setVisible is called only when that changes.
    const bool needed = fRoster && fConference && fConference->OwnSourceIsDefault();
    if (needed != fNotice->isVisibleTo(this))
        fNotice->setVisible(needed);
}

void CClientListWind::ShowList() {
    show();
    raise();
    activateWindow();
    fView->setFocus();
}

void CClientListWind::SetSortOrder(uint32_t order) {
    // Codes with no compare function are ignored. Broadcasting stops while the button is checked,
    // so the group's message does not come back through ListenToMessage into this method a second
    // time. The order is saved even when no roster is attached.
    if (!CompareFunctionFor(order))
        return;
    fSortOrder = order;
    if (auto* button = FindPaneByID<QRadioButton>(this, order); button && !button->isChecked()) {
        StopBroadcasting();
        button->setChecked(true);
        StartBroadcasting();
    }
    if (fRoster)
        fRoster->SetSortOrder(order);
    fSettings.SaveSortOrder(order);
}

QString CClientListWind::TitleText() const {
    // For example, a title "Lab" with 4 participants gives "Lab (4)". With no roster the count
    // reads 0.
    const size_t count = fRoster ? fRoster->Count() : 0;
    return QStringLiteral("%1 (%2)").arg(MacRomanToQString(fTitle)).arg(count);
}

void CClientListWind::UpdateTitle() {
    setWindowTitle(fRoster ? TitleText() : tr("Participants"));
}

void CClientListWind::ListenToMessage(MessageT message, intptr_t parameter) {
    // A sort button turned on.
    if (parameter != 0 && CompareFunctionFor(uint32_t(message)))
        SetSortOrder(uint32_t(message));
}

void CClientListWind::DoSpendTime() {
    // The notice is updated even without a roster, so it hides once the session goes. The title
    // and the times are updated only while a roster is shown.
    UpdateNotice();
    if (!fRoster)
        return;
    UpdateTitle();
    fModel->RefreshTimes();
}

void CClientListWind::closeEvent(QCloseEvent* event) {
    // The list is the session's: closing it leaves the conference.
    event->ignore();
    hide();
    Disconnect();
}

void CClientListWind::Disconnect() {
    // Only a conference that still has a session is closed, with the user given as the reason.
    if (fConference && fConference->HasSession())
        fConference->Close(EConferenceEnd::kClosedByUser);
}
