#include "app/CReflectWind.h"

#include <arpa/inet.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/AppOptions.h"
#include "app/AppStrings.h"
#include "app/CAppAudio.h"
#include "app/CAppChat.h"
#include "app/CConnectDialog.h"
#include "app/CDirectoryUI.h"
#include "app/CMessageDialog.h"
#include "app/WindowPlacement.h"
#include "chat/core/CChatFilter.h"
#include "directory/CReflectListView.h"
#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "foundation/ResourceStrings.h"
#include "foundation/TimeUtils.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"
#include "participants/CClientList.h"
#include "session/engine/CConnection.h"
#include "settings/CPref.h"
#include "settings/CPreferences.h"
#include "settings/IPreferences.h"

namespace {

constexpr int kNicknameMax = 20;
constexpr int kNewEntrySend = 60;  // kbit/s for an entry made from the command line
constexpr int kNewEntryRecv = 200;
// Lets tests (and users with several addresses) choose the local address sessions bind to.
constexpr const char* kBindAddressVariable = "ZORVI_BIND_ADDRESS";

constexpr MessageT Msg(const char (&code)[5]) {
    return static_cast<MessageT>(FourCC(code));
}

const char* kKeyNickName = "kNickName";
const char* kKeyQuickConnect = "kQuickConnect";
const char* kKeyRefSortPopup = "kRefSortPopup";
constexpr uint32_t kLegacyNick = PrefCode("NICK");
constexpr uint32_t kLegacyQuick = PrefCode("QUIK");
constexpr uint32_t kLegacySort = PrefCode("RFSL");

QLineEdit* Field(PaneIDT id, int maxLength = -1) {
    auto* field = new QLineEdit;
    SetPaneID(field, id);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    return field;
}

QLabel* PlainLabel(PaneIDT id) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    SetPaneID(label, id);
    return label;
}

std::string StringFromList(int index) {
    return getrestring(CAppStrings::kList, index);
}

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

CReflectWind::CReflectWind(CCommander* superCommander, const IPreferences& preferences)
    : CWindow(superCommander),
      fDirectoryUI(std::make_unique<CDirectoryUI>(this, this)),
      fDirectory(this, fDirectoryUI.get()),
      fAudio(std::make_unique<CAppAudio>()),
      fPreferences(preferences) {
    setWindowTitle(QStringLiteral("Zorvi"));
    SetHideOnClose(true);
    BuildPanes();
    AddListener(this);
    fList->AddListener(this);

    GetSettings();
    LoadReflectors();
    DoStartRepeating(0.01);
}

CReflectWind::~CReflectWind() {
    DoStopRepeating();
    if (!fSettingsSaved)
        SaveSettings();
    fClosing = true;
    if (fSession)
        DoDisconnect(false);
    ReleaseDrained(true);
    delete fMessageDialog.data();
}

void CReflectWind::BuildPanes() {
    fNickname = Field(FourCC("NICK"), kNicknameMax);
    fList = new CReflectListView;
    SetPaneID(fList, FourCC("REFS"));
    fSortPopup = new QComboBox;
    SetPaneID(fSortPopup, FourCC("RFSL"));
    fSortPopup->addItems({tr("By Name"), tr("By Use"), tr("By Last Use")});

    fName = Field(FourCC("NAME"), int(kReflectorTextMax));
    fAddress = Field(FourCC("ADDR"), int(kReflectorTextMax));
    fConference = Field(FourCC("CONF"), 5);
    fMaxSend = Field(FourCC("TXMX"), 6);
    fMaxRecv = Field(FourCC("RXMX"), 6);
    fAccessCount = PlainLabel(FourCC("ACNT"));
    fAccessTime = PlainLabel(FourCC("ATIM"));
    fQuickConnect = new QCheckBox(tr("Quick connect"));
    SetPaneID(fQuickConnect, FourCC("QUIK"));

    auto* apply = new QPushButton(tr("Save Entry"));
    SetPaneID(apply, FourCC("APLY"));
    auto* remove = new QPushButton(tr("Delete Entry"));
    SetPaneID(remove, FourCC("REFD"));
    fConnect = new QPushButton(tr("Connect"));
    SetPaneID(fConnect, FourCC("CONN"));
    fConnect->setDefault(true);
    fDisconnect = new QPushButton(tr("Disconnect"));
    SetPaneID(fDisconnect, FourCC("DISC"));
    fDisconnect->hide();

    auto* nickRow = new QHBoxLayout;
    nickRow->addWidget(new QLabel(tr("Nickname:")));
    nickRow->addWidget(fNickname, 1);

    auto* details = new QFormLayout;
    details->addRow(tr("Description:"), fName);
    details->addRow(tr("Host:"), fAddress);
    details->addRow(tr("Conference ID:"), fConference);
    details->addRow(tr("Send at most (kbit/s):"), fMaxSend);
    details->addRow(tr("Receive at most (kbit/s):"), fMaxRecv);
    details->addRow(tr("Connections:"), fAccessCount);
    details->addRow(tr("Last connected:"), fAccessTime);
    auto* detailButtons = new QHBoxLayout;
    detailButtons->addWidget(apply);
    detailButtons->addWidget(remove);
    detailButtons->addStretch(1);
    details->addRow(detailButtons);
    auto* group = new QGroupBox(tr("Reflector"));
    SetPaneID(group, FourCC("CNTL"));
    group->setLayout(details);

    auto* connectRow = new QHBoxLayout;
    connectRow->addWidget(fQuickConnect);
    connectRow->addStretch(1);
    connectRow->addWidget(fConnect);
    connectRow->addWidget(fDisconnect);

    auto* directory = new QVBoxLayout;
    directory->addWidget(fSortPopup);
    directory->addWidget(fList, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(directory, 1);
    body->addWidget(group, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nickRow);
    layout->addLayout(body, 1);
    layout->addLayout(connectRow);
    resize(640, 360);

    BindButton(apply, Msg("APLY"));
    BindButton(remove, Msg("REFD"));
    BindButton(fConnect, Msg("CONN"));
    BindButton(fDisconnect, Msg("DISC"));
    BindPopup(fSortPopup, Msg("RFSL"));
    BindEditField(fMaxSend, Msg("TXMX"));
    BindEditField(fMaxRecv, Msg("RXMX"));
}

// Messages ----------------------------------------------------------------------------------

void CReflectWind::ListenToMessage(MessageT message, intptr_t parameter) {
    switch (message) {
        case Msg("APLY"):
            if (UpdateReflector())
                SaveSettings();
            break;
        case Msg("CONN"):
        case kMsgReflectorDoubleClick:
            DoConnection();
            break;
        case Msg("DISC"):
            DoDisconnect(true);
            break;
        case kMsgReflectorSelected:
            DisplayCurrentRef();
            break;
        case Msg("REFD"):
        case kMsgReflectorDelete:
            DoDeleteRef();
            break;
        case Msg("RFSL"):
            DoSortRefList();
            break;
        case Msg("TXMX"):
        case Msg("RXMX"):
            if (IsConnected())
                AdjustConnectionRates();
            break;
        case Msg("PREF"):
            fMaxPacketLength.SetMaxPacketLength(fPreferences.GetPacketSize());
            break;
        case kMessageOK:
        case kMessageCancel:
        case CMessageDialog::kMsgDismiss:
            // The reflector's message was read or timed out.
            if (fMessageDialog)
                fMessageDialog->deleteLater();
            break;
        default:
            (void)parameter;
            break;
    }
}

bool CReflectWind::ObeyCommand(CommandT command, void* parameter) {
    switch (command) {
        case kCommandShowMOTD:
            ShowMOTD();
            return true;
        case kCommandImport:
            fDirectory.Import();
            DoSortRefList();
            return true;
        case kCommandExport:
            fDirectory.Export();
            return true;
        default:
            return CWindow::ObeyCommand(command, parameter);
    }
}

void CReflectWind::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark,
                                     uint16_t& mark, std::string& name) {
    if (command == kCommandShowMOTD) {
        enabled = IsConnected();
        return;
    }
    if (command == kCommandImport || command == kCommandExport) {
        enabled = true;
        return;
    }
    CWindow::FindCommandStatus(command, enabled, usesMark, mark, name);
}

// Connecting --------------------------------------------------------------------------------

void CReflectWind::DoConnection() {
    if (fSession)
        return;
    if (!UpdateReflector())
        return;
    reflector_t record;
    if (GetReflectorFromIndex(&record) != 0)
        return;

    std::string nickname = QStringToMacRoman(fNickname->text().left(kNicknameMax));
    if (nickname.size() > size_t(kNicknameMax))
        nickname.resize(kNicknameMax);
    if (CheckNickName(nickname))
        return;
    StartConnection(record, nickname, fQuickConnect->isChecked());
}

void CReflectWind::ConnectTo(const std::string& host, uint16_t port, uint16_t conferenceId,
                             const std::string& nicknameUtf8) {
    if (fSession)
        return;
    const std::string address = port == kKorvanaPort ? host : host + ":" + std::to_string(port);
    reflector_t known;
    if (fDirectory.GetReflectorByName(address, &known) == 0) {
        fList->SelectByName(address);
        DisplayCurrentRef();
    } else {
        fName->setText(QString::fromStdString(address));
        fMaxSend->setText(QString::number(kNewEntrySend));
        fMaxRecv->setText(QString::number(kNewEntryRecv));
    }
    fAddress->setText(QString::fromStdString(address));
    fConference->setText(QString::number(conferenceId));
    if (!nicknameUtf8.empty())
        fNickname->setText(QString::fromStdString(nicknameUtf8));
    DoConnection();
}

bool CReflectWind::StartConnection(reflector_t record, const std::string& nickname, bool quick) {
    (void)quick;  // the conference-ID dialog comes with conference discovery
    session_target_t target;
    target.description = ReflectorName(record);
    target.conferenceId = record.conf_id;
    target.maxSend = record.max_send;
    target.maxRecv = record.max_recv;
    if (!SplitHostPort(record.address, &target.host, &target.port) || target.host.empty()) {
        RunNotice(tr("The host \"%1\" is not a host name or address with an optional port.")
                      .arg(MacRomanToQString(record.address)));
        return false;
    }

    ShowConnected(true);
    fSession = new CConnection(*this, *this, *this, *this, fMaxPacketLength, nickname, target);
    fSession->RefAdd();        // the window's, besides the session's own
    fSession->SetSendMode(0);  // no video source to send from yet
    fAudio->Start(*fSession);
    fRosterObservers = CRosterObservers();
    if (fAudio->IsPlaying())
        fRosterObservers.Add(fAudio->RosterObserver());
    if (fChat) {
        fRosterObservers.Add(fChat);
        fChat->SessionStarted(target.description, target.host, target.conferenceId);
    }
    fSession->Roster().SetObserver(&fRosterObservers);

    fConnecting = true;
    fCancelConnecting = false;
    fTimedOut = false;
    fPendingNotice.clear();
    fConnectTimeout = fPreferences.GetConnectionTimeout();
    fConnectHandler = std::make_unique<CDialogHandler>(CConnectDialog::kDialogID, this);
    if (auto* dialog = dynamic_cast<CConnectDialog*>(fConnectHandler->GetDialog()))
        dialog->SetUp(target.description, target.host, fConnectTimeout);
    fConnectStartMs = NowMillis();
    HiliteConnected(ReflectorName(record));

    const int result = fSession->StartSession(ConnectionIdler, this);
    fConnecting = false;
    const bool connected = result == 0 && fSession != nullptr;
    if (!connected) {
        DoDisconnect(true);
        if (fTimedOut)
            fPendingNotice = tr("The reflector \"%1\" did not answer within %2 seconds.")
                                 .arg(MacRomanToQString(target.description))
                                 .arg(fConnectTimeout);
    } else {
        fSeenPackets = fSession->GetNetStats().recvPackets;
        fLastReceiveMs = NowMillis();
        record.access_count += 1;
        record.last_access = static_cast<int32_t>(std::time(nullptr));
    }
    fDirectory.StoreReflector(record, true);
    DoSortRefList();
    fConnectHandler.reset();
    if (connected)
        fAudio->ShowProblem(this);

    if (!fPendingNotice.isEmpty()) {
        const QString notice = fPendingNotice;
        fPendingNotice.clear();
        RunNotice(notice);
    }
    return connected;
}

int CReflectWind::ConnectionIdler(void* self) {
    return static_cast<CReflectWind*>(self)->IdleWhileConnecting();
}

int CReflectWind::IdleWhileConnecting() {
    if (!fConnectHandler || fCancelConnecting)
        return 1;
    const MessageT message = fConnectHandler->DoDialog();
    if (message == kMessageCancel || !fSession || fCancelConnecting)
        return 1;
    const int seconds = int((NowMillis() - fConnectStartMs) / 1000);
    if (auto* dialog = dynamic_cast<CConnectDialog*>(fConnectHandler->GetDialog()))
        dialog->ShowElapsed(std::min(seconds, fConnectTimeout));
    if (seconds >= fConnectTimeout) {
        fTimedOut = true;
        return 1;
    }
    return 0;
}

void CReflectWind::DoDisconnect(bool tell) {
    if (CConnection* session = fSession) {
        fSession = nullptr;
        // A draining session's roster tells nobody any more: the next session has its own.
        session->Roster().SetObserver(nullptr);
        // Quitting waits for the drain, so no thread outlives the program's objects.
        const bool async = tell && !fClosing;
        session->Close(async);
        if (async)
            fDraining.push_back(session);
        else
            session->RefDel();
    }
    fAudio->Stop();
    if (fChat)
        fChat->SessionEnded();
    if (fClosing)
        return;
    HiliteConnected("");
    ShowConnected(false);
    fList->setFocus();
}

void CReflectWind::ShowConnected(bool connected) {
    fConnect->setVisible(!connected);
    fDisconnect->setVisible(connected);
}

bool CReflectWind::CheckNickName(std::string& name) {
    while (!name.empty() && IsBlank(name.back()))
        name.pop_back();
    size_t start = 0;
    while (start < name.size() && IsBlank(name[start]))
        ++start;
    const std::string shown = name.substr(start);
    int refusal = 0;
    if (shown.empty())
        refusal = CAppStrings::kEmptyNickname;
    else if (shown == StringFromList(CAppStrings::kDefaultNickname))
        refusal = CAppStrings::kDefaultNicknameRefused;
    if (refusal == 0)
        return false;
    RunNotice(QString::fromStdString(StringFromList(refusal)));
    return true;
}

void CReflectWind::RunNotice(const QString& text) {
    CDialogHandler handler(CMessageDialog::kNoticeDialogID, this);
    if (auto* dialog = dynamic_cast<CMessageDialog*>(handler.GetDialog()))
        dialog->SetUtf8Message(QStringLiteral("Zorvi"), text);
    handler.RunUntilAnswered();
}

void CReflectWind::ShowMOTD() {
    if (!fSession || !fSession->GetMessageOfTheDay())
        return;
    ShowMessage(EMessage::kMessageOfTheDay, *fSession->GetMessageOfTheDay());
}

// The session's host --------------------------------------------------------------------------

void CReflectWind::HostNotFound(std::string_view host) {
    fPendingNotice = tr("The reflector's host \"%1\" could not be found. Check its name and "
                        "your network connection.")
                         .arg(MacRomanToQString(host));
}

void CReflectWind::ShowMessage(EMessage kind, std::string_view text) {
    if (fMessageDialog)
        return;
    auto* dialog = dynamic_cast<CMessageDialog*>(
        CWindowRegistry::Resources().CreateDialog(CMessageDialog::kTimedDialogID, this));
    if (!dialog)
        return;
    const int titleString =
        kind == EMessage::kRefusal ? CAppStrings::kRefusalTitle : CAppStrings::kMotdTitle;
    std::string title = StringFromList(titleString);
    if (fSession)
        title += fSession->GetDesc();
    dialog->SetMessage(title, text);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->AddListener(this);
    dialog->DismissAfter(fPreferences.GetMOTDTimeout());
    fMessageDialog = dialog;
    dialog->show();
}

void CReflectWind::DisconnectSoon() {
    fDisconnectSoon = true;
    CRepeaterLoop::Main().Wake();
}

int CReflectWind::AskAddressMismatch(uint32_t, uint32_t) {
    // Repairing the address comes with the public-address work; keep ours meanwhile.
    return kMessageCancel;
}

void CReflectWind::Disconnected() {
    if (!fClosing)
        fList->setFocus();
}

void CReflectWind::ReleaseDrained(bool wait) {
    const int64_t deadline = NowMillis() + (CConnection::kDrainSeconds + 2) * 1000;
    while (wait && NowMillis() < deadline) {
        bool draining = false;
        for (CConnection* session : fDraining)
            draining = draining || session->GetRefCount() > 1;
        if (!draining)
            break;
        msleep(20);
    }
    std::erase_if(fDraining, [](CConnection* session) {
        if (session->GetRefCount() > 1)
            return false;
        session->RefDel();
        return true;
    });
}

bool CReflectWind::SessionTimedOut() {
    if (!fSession || fConnecting || !fSession->IsConnected())
        return false;
    const uint32_t packets = fSession->GetNetStats().recvPackets;
    const int64_t now = NowMillis();
    if (packets != fSeenPackets) {
        fSeenPackets = packets;
        fLastReceiveMs = now;
        return false;
    }
    // No time-out set means none: a zero must not end every session at once.
    const int32_t timeout = fPreferences.GetSessionTimeout();
    return timeout > 0 && now - fLastReceiveMs >= int64_t(timeout) * 1000;
}

void CReflectWind::DoSpendTime() {
    if (!fDraining.empty())
        ReleaseDrained(false);
    if (SessionTimedOut())
        DoDisconnect(true);
    if (fDisconnectSoon) {
        fDisconnectSoon = false;
        if (!fConnecting)
            DoDisconnect(true);
        else
            fCancelConnecting = true;
    }
}

// Settings the session and the roster read --------------------------------------------------

int CReflectWind::PacketSize() const {
    return fPreferences.GetPacketSize();
}

bool CReflectWind::FixAddressMismatch() const {
    return fPreferences.GetFixAddressMismatch();
}

bool CReflectWind::UseRTP() const {
    return fPreferences.GetUseRTP();
}

uint32_t CReflectWind::BindAddress() const {
    const char* address = std::getenv(kBindAddressVariable);
    in_addr parsed{};
    if (!address || inet_pton(AF_INET, address, &parsed) != 1)
        return 0;
    return parsed.s_addr;
}

int CReflectWind::ClientTTLSeconds() const {
    return fPreferences.GetClientTTL();
}

bool CReflectWind::AutoOpenVideo() const {
    return fPreferences.GetClientAutoOpen();
}

bool CReflectWind::AutoFilterChat() const {
    return fPreferences.GetAutoFilterChat();
}

bool CReflectWind::TypingIndicator() const {
    return fPreferences.GetTypingIndicator();
}

bool CReflectWind::IsChatFiltered(std::string_view name) const {
    return fChat && fChat->Filter().IsFiltered(name);
}

void CReflectWind::AddToChatFilter(std::string_view name) {
    if (fChat)
        fChat->Filter().Add(name);
}

bool CReflectWind::IsTypingTo(const CClient& client) const {
    return fChat && fChat->IsTypingTo(client);
}

void CReflectWind::ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                            std::string_view text) {
    if (fChat)
        fChat->ChatSent(sender, recipient, text);
}

void CReflectWind::ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                                std::string_view text) {
    if (fChat)
        fChat->ChatReceived(sender, recipient, text);
}

// Directory ---------------------------------------------------------------------------------

void CReflectWind::LoadReflectors() {
    fList->clear();
    fDirectory.LoadReflectors(CReflectList::DefaultDatabasePath().c_str());
    fDirectory.Sort(fList, fSortPopup->currentIndex() + 1);
    fList->SelectFirstRow();
    DisplayCurrentRef();
}

void CReflectWind::AddNewReflectorEntry(const reflector_t& record) {
    if (ReflectorName(record).empty())
        return;
    fDirectory.AddNewReflectorEntry(record);
    fList->AddReflector(ReflectorName(record));
}

int CReflectWind::GetReflectorFromIndex(reflector_t* record) {
    const int row = fList->currentRow();
    if (row < 0 || fList->selectedItems().isEmpty())
        return -1;
    return fDirectory.GetReflectorByName(fList->RowName(row), record);
}

void CReflectWind::DisplayCurrentRef() {
    reflector_t record;
    if (GetReflectorFromIndex(&record) != 0) {
        for (QLineEdit* field : {fName, fAddress, fConference, fMaxSend, fMaxRecv})
            field->clear();
        fAccessCount->setText(QStringLiteral("0"));
        fAccessTime->setText(QStringLiteral("0"));
        return;
    }
    fName->setText(MacRomanToQString(ReflectorName(record)));
    fAddress->setText(MacRomanToQString(record.address));
    fConference->setText(QString::number(record.conf_id));
    fMaxSend->setText(QString::number(record.max_send));
    fMaxRecv->setText(QString::number(record.max_recv));
    int32_t count = record.access_count;
    if (count > kHomeAccessBase - 1)
        count -= kHomeAccessBase;
    fAccessCount->setText(QString::number(count));
    if (record.last_access == 0) {
        fAccessTime->setText(QString::fromStdString(StringFromList(CAppStrings::kNeverAccessed)));
        return;
    }
    char when[64];
    DateTimeString(uint32_t(int64_t(uint32_t(record.last_access)) + kClassicEpochOffset), when,
                   sizeof(when));
    fAccessTime->setText(QString::fromLocal8Bit(when));
}

bool CReflectWind::ReadNumber(QLineEdit* field, long minimum, long maximum, long* value) {
    bool ok = false;
    *value = field->text().trimmed().toLong(&ok);
    if (ok && *value >= minimum && *value <= maximum)
        return true;
    RunNotice(
        tr("\"%1\" is not a number from %2 to %3.").arg(field->text()).arg(minimum).arg(maximum));
    field->setFocus();
    return false;
}

bool CReflectWind::UpdateReflector() {
    const std::string name = QStringToMacRoman(fName->text());
    reflector_t record;
    if (fDirectory.GetReflectorByName(name, &record) != 0)
        std::memset(&record, 0, sizeof(record));
    record.reserved1 = record.reserved2 = record.reserved3 = record.reserved4 = 1;
    SetReflectorText(record.name, name);
    SetReflectorText(record.address, QStringToMacRoman(fAddress->text().trimmed()));
    long conference = 0, maxSend = 0, maxRecv = 0;
    if (!ReadNumber(fConference, 0, 65535, &conference) ||
        !ReadNumber(fMaxSend, 0, 1000000, &maxSend) || !ReadNumber(fMaxRecv, 0, 1000000, &maxRecv))
        return false;
    record.conf_id = static_cast<uint16_t>(conference);
    record.max_send = static_cast<int32_t>(maxSend);
    record.max_recv = static_cast<int32_t>(maxRecv);
    if (fDirectory.StoreReflector(record, true) == 0)
        fList->SelectByName(ReflectorName(record));
    return true;
}

void CReflectWind::DoDeleteRef() {
    if (fSession)
        return;
    reflector_t record;
    if (GetReflectorFromIndex(&record) != 0)
        return;
    fList->DelSelectedRow();
    fDirectory.DeleteRef(record);
    fList->SelectFirstRow();
    DisplayCurrentRef();
}

void CReflectWind::DoSortRefList() {
    const std::string selected =
        fList->currentRow() >= 0 ? fList->RowName(fList->currentRow()) : std::string();
    fDirectory.Sort(fList, fSortPopup->currentIndex() + 1);
    fList->SelectByName(selected);
    if (fSession)
        HiliteConnected(fSession->GetDesc());
}

void CReflectWind::HiliteConnected(std::string_view name) {
    fList->SetConnectedCell(name);
}

void CReflectWind::AdjustConnectionRates() {
    if (!fSession)
        return;
    bool sendOk = false, recvOk = false;
    const double maxSend = fMaxSend->text().trimmed().toDouble(&sendOk);
    const double maxRecv = fMaxRecv->text().trimmed().toDouble(&recvOk);
    if (!sendOk || !recvOk)
        return;
    fSession->SetRates(1, maxSend, 1, maxRecv);
}

// Settings ----------------------------------------------------------------------------------

void CReflectWind::GetSettings() {
    CPreferences legacy;
    char nickname[256] = {};
    if (CPref::Read(kKeyNickName, nickname, sizeof(nickname)) == 0) {
        fNickname->setText(MacRomanToQString(nickname));
    } else {
        unsigned char stored[256] = {};
        size_t length = sizeof(stored) - 1;
        if (legacy.Read(kPrefClassString, kLegacyNick, stored, &length) == 0 && length > 0 &&
            stored[0] < length)
            fNickname->setText(PStringToQString(stored));
        else
            fNickname->setText(
                QString::fromStdString(StringFromList(CAppStrings::kDefaultNickname)));
    }

    bool quick = false;
    uint8_t quickByte = 0;
    size_t quickLength = 1;
    if (CPref::Read(kKeyQuickConnect, &quick) == 0)
        fQuickConnect->setChecked(quick);
    else if (legacy.Read(kPrefClassSetting, kLegacyQuick, &quickByte, &quickLength) == 0)
        fQuickConnect->setChecked(quickByte != 0);

    int sort = 0;
    int32_t legacySort = 0;
    size_t sortLength = sizeof(legacySort);
    if (CPref::Read(kKeyRefSortPopup, &sort) != 0 &&
        legacy.Read(kPrefClassSetting, kLegacySort, &legacySort, &sortLength) == 0)
        sort = legacySort;
    if (sort >= 1 && sort <= fSortPopup->count()) {
        StopBroadcasting();
        fSortPopup->setCurrentIndex(sort - 1);
        StartBroadcasting();
    }
    RestoreWindowPosition(this, kWindowID, false);
}

void CReflectWind::PrepareToQuit() {
    SaveSettings();
    fSettingsSaved = true;
    hide();
}

void CReflectWind::SaveSettings() {
    CPreferences legacy;
    const std::string nickname = QStringToMacRoman(fNickname->text().left(kNicknameMax));
    CPref::Write(kKeyNickName, nickname.c_str());
    if (!nickname.empty()) {
        unsigned char stored[256];
        QStringToPString(fNickname->text().left(kNicknameMax), stored);
        legacy.Delete(kPrefClassString, kLegacyNick);
        legacy.Write(kPrefClassString, kLegacyNick, stored, size_t(stored[0]) + 1);
    }
    const uint8_t quick = fQuickConnect->isChecked() ? 1 : 0;
    CPref::Write(kKeyQuickConnect, quick != 0);
    legacy.Write(kPrefClassSetting, kLegacyQuick, &quick, 1);
    const int32_t sort = fSortPopup->currentIndex() + 1;
    CPref::Write(kKeyRefSortPopup, int(sort));
    legacy.Write(kPrefClassSetting, kLegacySort, &sort, sizeof(sort));
    SaveWindowPosition(this, kWindowID);
    CPref::Sync();
}
