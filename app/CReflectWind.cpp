/*
 * Runs the reflector window: a sortable list of stored reflector entries, a detail form for the
 * selected entry, a nickname field, and connect and disconnect buttons. Messages from the bound
 * controls and the list arrive in ListenToMessage. They become form checks (UpdateReflector),
 * directory changes through fDirectory, or calls on the CConference core. The window is that
 * core's host and observer, so the core calls back during a start (IdleWhileStarting,
 * ChooseConference) and reports notices and the end of a session. Settings are read from the
 * current preference store, falling back to the legacy store, and are written to both.
 */
#include "app/CReflectWind.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cctype>
#include <cstring>
#include <ctime>

#include "app/AppOptions.h"
#include "app/AppStrings.h"
#include "app/CAddressMismatchDialog.h"
#include "app/CConfID.h"
#include "app/CConnectDialog.h"
#include "app/CDirectoryUI.h"
#include "app/CMessageDialog.h"
#include "app/ConferenceEndText.h"
#include "app/WindowPlacement.h"
#include "directory/CReflectListView.h"
#include "foundation/ResourceStrings.h"
#include "foundation/TimeUtils.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"
#include "session/OpenContinue.h"
#include "session/engine/CConference.h"
#include "settings/CPref.h"
#include "settings/CPreferences.h"
#include "settings/IPreferences.h"

namespace {

// What the open record carries; a longer name would be cut on the wire.
constexpr int kNicknameMax = int(kMaxNameLength);
// ConnectTo writes these rates into the form for a host the directory does not know.
// DoConnection's UpdateReflector then stores them with the new entry.
constexpr int kNewEntrySend = 60;  // kbit/s for an entry made from the command line
constexpr int kNewEntryRecv = 200;

// Turns a four-character literal into a message at compile time, so Msg("APLY") can serve as a
// case label in ListenToMessage.
constexpr MessageT Msg(const char (&code)[5]) {
    return static_cast<MessageT>(FourCC(code));
}

// Keys in the current preference store. Each one has a legacy code below that GetSettings falls
// back to and SaveSettings also writes.
const char* kKeyNickName = "kNickName";
const char* kKeyQuickConnect = "kQuickConnect";
const char* kKeyShowRefDetail = "kShowRefDetail";
const char* kKeyRefSortPopup = "kRefSortPopup";
constexpr uint32_t kLegacyNick = PrefCode("NICK");
constexpr uint32_t kLegacyQuick = PrefCode("QUIK");
constexpr uint32_t kLegacySort = PrefCode("RFSL");

// A maxLength of 0 or less keeps QLineEdit's default limit.
QLineEdit* Field(PaneIDT id, int maxLength = -1) {
    auto* field = new QLineEdit;
    SetPaneID(field, id);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    return field;
}

std::string StringFromList(int index) {
    return getrestring(CAppStrings::kList, index);
}

// The cast keeps bytes above 127, such as Mac Roman letters, from reaching isspace as negative
// values, which the C library does not allow.
bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// The order matters. BuildPanes creates every widget before listeners are attached and before
// GetSettings fills the fields. GetSettings sets the sort pop-up that LoadReflectors then sorts
// by. The core gets this window as host and observer only once the panes exist.
CReflectWind::CReflectWind(CCommander* superCommander, const IPreferences& preferences,
                           CConference& conference)
    : CWindow(superCommander),
      fCore(conference),
      fDirectoryUI(std::make_unique<CDirectoryUI>(this, this)),
      fDirectory(this, fDirectoryUI.get()),
      fPreferences(preferences) {
    setWindowTitle(QStringLiteral("Zorvi"));
    SetHideOnClose(true);
    BuildPanes();
    // The window listens to its own broadcasts and to the list's, so both the bound controls and
    // the list's selection, double-click and delete messages reach ListenToMessage.
    AddListener(this);
    fList->AddListener(this);

    GetSettings();
    LoadReflectors();
    fCore.SetHost(this);
    fCore.AddObserver(this);
}

// Detaches from the core before anything else is torn down. Settings are saved here only when
// PrepareToQuit has not already saved them.
CReflectWind::~CReflectWind() {
    fCore.RemoveObserver(this);
    fCore.SetHost(nullptr);
    if (!fSettingsSaved)
        SaveSettings();
    delete fMessageDialog.data();
    delete fEndNotice.data();
}

CConnection* CReflectWind::GetConnection() const {
    return fCore.Session();
}

bool CReflectWind::IsConnected() const {
    return fCore.IsConnected();
}

bool CReflectWind::IsConnecting() const {
    return fCore.IsStarting();
}

void CReflectWind::CancelConnecting() {
    fCore.Cancel();
}

// Creates the widgets, lays them out and binds them to messages. Only the widgets that later code
// reads or changes are kept in members.
void CReflectWind::BuildPanes() {
    fNickname = Field(FourCC("NICK"), kNicknameMax);
    fList = new CReflectListView;
    SetPaneID(fList, FourCC("REFS"));
    fSortPopup = new QComboBox;
    SetPaneID(fSortPopup, FourCC("RFSL"));
    fSortPopup->addItems({tr("By Name"), tr("By Use"), tr("By Last Use")});
    // Neither has a caption of its own: say what they are.
    fSortPopup->setAccessibleName(tr("Sort reflectors"));
    fList->setAccessibleName(tr("Reflectors"));
    fList->setAccessibleDescription(tr("Return connects to the selected reflector"));

    fName = Field(FourCC("NAME"), int(kReflectorTextMax));
    fAddress = Field(FourCC("ADDR"), int(kReflectorTextMax));
    // The conference field allows 5 characters, enough for 65535, the highest ID UpdateReflector
    // accepts.
    fConference = Field(FourCC("CONF"), 5);
    fMaxSend = Field(FourCC("TXMX"), 6);
    fMaxRecv = Field(FourCC("RXMX"), 6);
    fAccessCount = MakePlainLabel(FourCC("ACNT"));
    fAccessTime = MakePlainLabel(FourCC("ATIM"));
    fQuickConnect = new QCheckBox(tr("&Quick connect"));
    SetPaneID(fQuickConnect, FourCC("QUIK"));

    auto* apply = new QPushButton(tr("&Save Entry"));
    SetPaneID(apply, FourCC("APLY"));
    auto* remove = new QPushButton(tr("De&lete Entry"));
    SetPaneID(remove, FourCC("REFD"));
    // Kept so that ShowConnected can disable deletion during a session.
    fDelete = remove;
    fConnect = new QPushButton(tr("C&onnect"));
    SetPaneID(fConnect, FourCC("CONN"));
    // As the default button, Connect is triggered by Return in the form.
    fConnect->setDefault(true);
    fDisconnect = new QPushButton(tr("&Disconnect"));
    SetPaneID(fDisconnect, FourCC("DISC"));
    // Stays hidden until ShowConnected(true) swaps it with Connect.
    fDisconnect->hide();

    auto* nickRow = new QHBoxLayout;
    auto* nickCaption = new QLabel(tr("&Nickname:"));
    nickCaption->setBuddy(fNickname);
    nickRow->addWidget(nickCaption);
    nickRow->addWidget(fNickname, 1);

    auto* details = new QFormLayout;
    details->addRow(tr("Desc&ription:"), fName);
    details->addRow(tr("Hos&t:"), fAddress);
    details->addRow(tr("Conference &ID:"), fConference);
    details->addRow(tr("S&end at most (kbit/s):"), fMaxSend);
    details->addRow(tr("Recei&ve at most (kbit/s):"), fMaxRecv);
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
    fDetails = group;
    fShowDetails = new QPushButton(tr("Detailed Layout"));
    SetPaneID(fShowDetails, FourCC("SLTD"));
    // "Detailed Layout" is shown only in the compact layout; DoShowDetails swaps the two buttons.
    fShowDetails->hide();
    fHideDetails = new QPushButton(tr("Co&mpact Layout"));
    SetPaneID(fHideDetails, FourCC("HLTD"));

    auto* connectRow = new QHBoxLayout;
    connectRow->addWidget(fQuickConnect);
    connectRow->addWidget(fShowDetails);
    connectRow->addWidget(fHideDetails);
    connectRow->addStretch(1);
    connectRow->addWidget(fConnect);
    connectRow->addWidget(fDisconnect);

    auto* sortRow = new QHBoxLayout;
    auto* sortCaption = new QLabel(tr("Sort &by:"));
    sortCaption->setBuddy(fSortPopup);
    sortCaption->setAccessibleName(tr("Sort reflectors"));
    sortRow->addWidget(sortCaption);
    sortRow->addWidget(fSortPopup, 1);
    auto* directory = new QVBoxLayout;
    directory->addLayout(sortRow);
    directory->addWidget(fList, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(directory, 1);
    body->addWidget(group, 1);
    // Kept so SetVideoControls can add the video group as a third column.
    fBody = body;

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nickRow);
    layout->addLayout(body, 1);
    layout->addLayout(connectRow);
    resize(640, 360);

    // Each control broadcasts the same four-character code as its pane ID, and ListenToMessage
    // dispatches on that code.
    BindButton(apply, Msg("APLY"));
    BindButton(remove, Msg("REFD"));
    BindButton(fConnect, Msg("CONN"));
    BindButton(fDisconnect, Msg("DISC"));
    BindButton(fShowDetails, Msg("SLTD"));
    BindButton(fHideDetails, Msg("HLTD"));
    BindPopup(fSortPopup, Msg("RFSL"));
    BindEditField(fMaxSend, Msg("TXMX"));
    BindEditField(fMaxRecv, Msg("RXMX"));
}

// Adds the banner centred below the existing rows. Nothing happens if the top layout is not a
// vertical one.
void CReflectWind::AddBanner(QWidget* banner) {
    if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
        column->addWidget(banner, 0, Qt::AlignHCenter);
}

// Messages ----------------------------------------------------------------------------------

void CReflectWind::ListenToMessage(MessageT message, intptr_t parameter) {
    switch (message) {
        case Msg("APLY"):
            // Settings are saved only when every number in the form passed ReadNumber.
            if (UpdateReflector())
                SaveSettings();
            break;
        case Msg("CONN"):
        case kMsgReflectorDoubleClick:
            DoConnection();
            break;
        case Msg("DISC"):
            DoDisconnect();
            break;
        case Msg("SLTD"):
        case Msg("HLTD"):
            // SLTD shows the details and HLTD hides them. The choice is written at once;
            // SetVideoControls reads it on the next launch.
            DoShowDetails(message == Msg("SLTD"));
            CPref::Write(kKeyShowRefDetail, fDetailsShown);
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
            // While disconnected, rate edits only wait in the form. They are stored when the entry
            // is saved or a connection starts.
            if (IsConnected())
                AdjustConnectionRates();
            break;
        case kMessageOK:
        case kMessageCancel:
        // Covers both the buttons of the reflector message dialog and its time-out. deleteLater
        // defers deletion until the dialog has finished broadcasting this message.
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
            // Sorting again refills the list from the directory, so the imported entries appear.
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
    // The message of the day is available only while connected; import and export are always
    // available.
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

void CReflectWind::DoConnection(bool conferenceNamed) {
    // Nothing happens while any session exists, including one this window did not start. The form
    // is then saved, so the attempt uses exactly what the form shows; the selected entry is read
    // back from the directory.
    if (fCore.HasSession())
        return;
    if (!UpdateReflector())
        return;
    reflector_t record;
    if (GetReflectorFromIndex(&record) != 0)
        return;

    // The nickname is cut once as text and once as converted bytes, so it never exceeds the length
    // of the open record.
    std::string nickname = QStringToMacRoman(fNickname->text().left(kNicknameMax));
    if (nickname.size() > size_t(kNicknameMax))
        nickname.resize(kNicknameMax);
    // CheckNickName also strips trailing blanks from nickname in place; a refusal has already been
    // shown to the user.
    if (CheckNickName(nickname))
        return;
    StartConnection(record, nickname, conferenceNamed || fQuickConnect->isChecked());
}

// The address is the bare host on the default port and host plus ":" and the port number
// otherwise.
void CReflectWind::ConnectTo(const std::string& host, uint16_t port, uint16_t conferenceId,
                             const std::string& nicknameUtf8) {
    if (fCore.HasSession())
        return;
    const std::string address = port == kKorvanaPort ? host : host + ":" + std::to_string(port);
    reflector_t known;
    // A known entry named by that address is selected and shown. Otherwise the form gets a new
    // entry named after the address, with the default rates. In both cases the address and the
    // conference ID are then overwritten, so DoConnection stores them.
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
    // A link or the command line names the conference: nothing to choose.
    DoConnection(true);
}

// Copies the entry into a session target and shows the progress dialog. The whole attempt then
// runs inside fCore.Start, which calls IdleWhileStarting and the observer methods before it
// returns. The record is taken by value so its counters can be raised before it is stored.
bool CReflectWind::StartConnection(reflector_t record, const std::string& nickname, bool quick) {
    session_target_t target;
    target.quick = quick;
    target.description = ReflectorName(record);
    target.conferenceId = record.conf_id;
    target.maxSend = record.max_send;
    target.maxRecv = record.max_recv;
    // An address that does not split into a host and port, or that gives an empty host, is refused
    // before anything on screen changes.
    if (!SplitHostPort(record.address, &target.host, &target.port) || target.host.empty()) {
        RunNotice(tr("The host \"%1\" is not a host name or address with an optional port.")
                      .arg(MacRomanToQString(record.address)));
        return false;
    }

    // Switches to the connected buttons before Start, so Disconnect is available during the
    // attempt; ConferenceFailed switches them back.
    ShowConnected(true);
    fSessionName = target.description;
    fSessionHost = target.host;
    // Clearing it ensures no notice from an earlier attempt is shown for this one.
    fPendingNotice.clear();
    fConnectTimeout = fPreferences.GetConnectionTimeout();
    fConnectHandler = std::make_unique<CDialogHandler>(CConnectDialog::kDialogID, this);
    if (auto* dialog = dynamic_cast<CConnectDialog*>(fConnectHandler->GetDialog()))
        dialog->SetUp(target.description, target.host, fConnectTimeout);
    HiliteConnected(ReflectorName(record));

    // A return of 0 from Start means success, and only success counts as an access. The entry is
    // stored and the list re-sorted after a failure too.
    const bool connected = fCore.Start(nickname, target) == 0;
    if (connected) {
        record.access_count += 1;
        // The current time in seconds since the epoch, stored as 32 bits.
        record.last_access = static_cast<int32_t>(std::time(nullptr));
    }
    fDirectory.StoreReflector(record, true);
    DoSortRefList();
    // The progress dialog is closed before any pending notice is shown, so the two never overlap.
    fConnectHandler.reset();

    if (!fPendingNotice.isEmpty()) {
        const QString notice = fPendingNotice;
        fPendingNotice.clear();
        RunNotice(notice);
    }
    return connected;
}

// Called by the core during the attempt. Returns 1 to stop, when there is no progress dialog or
// the user cancelled it, and 0 to continue after showing the elapsed seconds.
int CReflectWind::IdleWhileStarting(int elapsedSeconds, int) {
    if (!fConnectHandler)
        return 1;
    if (fConnectHandler->DoDialog() == kMessageCancel)
        return 1;
    if (auto* dialog = dynamic_cast<CConnectDialog*>(fConnectHandler->GetDialog()))
        dialog->ShowElapsed(elapsedSeconds);
    return 0;
}

int CReflectWind::ChooseConference(uint32_t address, uint16_t port, uint32_t bindAddress,
                                   uint16_t* conferenceId, idle_func_t idle, void* argument) {
    // Forwards to the free function of the same name, with this window as parent.
    return ::ChooseConference(this, address, port, bindAddress, conferenceId, idle, argument);
}

void CReflectWind::ConferenceStarting(const session_target_t& target) {
    // Also for a session this window did not start (an accepted direct call).
    fSessionName = target.description;
    fSessionHost = target.host;
    ShowConnected(true);
}

// Applies the same trimming as DoConnection, without the blank and default-name check.
std::string CReflectWind::GetNickName() const {
    std::string nickname = QStringToMacRoman(fNickname->text().left(kNicknameMax));
    if (nickname.size() > size_t(kNicknameMax))
        nickname.resize(kNicknameMax);
    return nickname;
}

void CReflectWind::DoDisconnect() {
    fCore.Close(EConferenceEnd::kClosedByUser);
}

// Clears the connected mark, swaps the buttons back, and returns focus to the list so Return can
// connect again.
void CReflectWind::ShowDisconnected() {
    HiliteConnected("");
    ShowConnected(false);
    fList->setFocus();
}

void CReflectWind::ShowConnected(bool connected) {
    fConnect->setVisible(!connected);
    fDisconnect->setVisible(connected);
    // The entry in use stays while its session runs.
    fDelete->setEnabled(!connected);
    // The tooltip explains why Delete is disabled, using the same text as the notice DoDeleteRef
    // shows.
    fDelete->setToolTip(connected ? DeleteWhileConnectedText() : QString());
}

// Strips trailing blanks from name in place but checks only the copy without leading blanks, so
// leading blanks remain in the name that is sent. Returns true after showing the refusal: "   "
// becomes empty and is refused, and so is a name equal to the default nickname string.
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
    // The dialog is modal: this returns only after the user answers.
    handler.RunUntilAnswered();
}

void CReflectWind::ShowMOTD() {
    // Without a message of the day nothing is shown. Otherwise the notice dialog is reused.
    if (const std::optional<std::string> motd = fCore.MessageOfTheDay())
        ConferenceNotice(ENotice::kMessageOfTheDay, *motd);
}

// The conference's host and observer ---------------------------------------------------------

int CReflectWind::AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress,
                                     std::string_view reflectorDescription) {
    CDialogHandler handler(CAddressMismatchDialog::kDialogID, this);
    if (auto* dialog = dynamic_cast<CAddressMismatchDialog*>(handler.GetDialog()))
        dialog->SetUp(publicAddress, reportedAddress, reflectorDescription);
    // Returns the dialog's answer as the core's decision.
    return handler.RunUntilAnswered();
}

void CReflectWind::ConferenceNotice(ENotice kind, std::string_view text) {
    // At most one such dialog exists at a time, and a notice that arrives while one is open is
    // dropped. The dialog is shown without being modal, so the session keeps running.
    if (fMessageDialog)
        return;
    auto* dialog = dynamic_cast<CMessageDialog*>(
        CWindowRegistry::Resources().CreateDialog(CMessageDialog::kTimedDialogID, this));
    if (!dialog)
        return;
    const int titleString =
        kind == ENotice::kRefusal ? CAppStrings::kRefusalTitle : CAppStrings::kMotdTitle;
    dialog->SetMessage(StringFromList(titleString) + fSessionName, text);
    // It is deleted instead in ListenToMessage (deleteLater) or in the destructor.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->AddListener(this);
    // A time-out of 0 or less keeps the dialog open until it is answered, because DismissAfter
    // ignores it.
    dialog->DismissAfter(fPreferences.GetMOTDTimeout());
    fMessageDialog = dialog;
    dialog->show();
}

// An empty result means this end needs no notice; ConferenceClosed then shows nothing.
QString CReflectWind::EndText(EConferenceEnd reason, std::string_view detail) const {
    return ConferenceEndAlert(
        reason, detail,
        {fSessionName, fSessionHost, fConnectTimeout, fPreferences.GetSessionTimeout()});
}

void CReflectWind::ConferenceFailed(EConferenceEnd reason, std::string_view detail) {
    // Told once the attempt is over, by StartConnection: no dialog inside the attempt.
    fPendingNotice = EndText(reason, detail);
    ShowDisconnected();
}

void CReflectWind::ConferenceClosed(EConferenceEnd reason, std::string_view detail) {
    // The buttons and the highlight are reset before the notice appears.
    ShowDisconnected();
    if (const QString text = EndText(reason, detail); !text.isEmpty())
        ShowEndNotice(text);
}

void CReflectWind::ShowEndNotice(const QString& text) {
    // A single modeless notice is reused: a later end replaces its text instead of opening another
    // window.
    if (!fEndNotice) {
        fEndNotice = new CMessageDialog(this);
        fEndNotice->setObjectName(QStringLiteral("SessionEndNotice"));
    }
    fEndNotice->SetUtf8Message(QStringLiteral("Zorvi"), text);
    fEndNotice->show();
}

// Directory ---------------------------------------------------------------------------------

void CReflectWind::LoadReflectors() {
    fList->clear();
    fDirectory.LoadReflectors(CReflectList::DefaultDatabasePath().c_str());
    // Sort's order is 1-based, while the pop-up's index is 0-based.
    fDirectory.Sort(fList, fSortPopup->currentIndex() + 1);
    fList->SelectFirstRow();
    DisplayCurrentRef();
}

void CReflectWind::AddNewReflectorEntry(const reflector_t& record) {
    // Unnamed entries are skipped, since both the list and the directory look entries up by name.
    if (ReflectorName(record).empty())
        return;
    fDirectory.AddNewReflectorEntry(record);
    fList->AddReflector(ReflectorName(record));
}

int CReflectWind::GetReflectorFromIndex(reflector_t* record) {
    const int row = fList->currentRow();
    // Returns -1 when no row is current or nothing is selected. Otherwise it returns the
    // directory's lookup result for that row's name, which is 0 when found.
    if (row < 0 || fList->selectedItems().isEmpty())
        return -1;
    return fDirectory.GetReflectorByName(fList->RowName(row), record);
}

void CReflectWind::DisplayCurrentRef() {
    reflector_t record;
    if (GetReflectorFromIndex(&record) != 0) {
        // With no entry selected the form is emptied and both counters read 0.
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
    // A count of kHomeAccessBase or more marks the home entry. Subtracting the base gives its real
    // count, so kHomeAccessBase + 3 shows 3.
    if (count > kHomeAccessBase - 1)
        count -= kHomeAccessBase;
    fAccessCount->setText(QString::number(count));
    // The home entry's time is renewed at every start to keep it first by last use; an
    // entry never connected to says so whatever its time.
    if (record.last_access == 0 || count == 0) {
        fAccessTime->setText(QString::fromStdString(StringFromList(CAppStrings::kNeverAccessed)));
        return;
    }
    // Read through uint32_t, so a stored value with the top bit set becomes a later time instead
    // of a negative one.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(uint32_t(record.last_access));
    fAccessTime->setText(QLocale::system().toString(when, QLocale::ShortFormat));
}

// Blanks around the number are accepted, so " 300 " reads as 300. A non-number or out-of-range
// value shows a notice quoting the raw text, focuses the field and returns false.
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
    // Starting from the stored entry of the same name keeps its counters and access time; a new
    // name starts from zeros. Editing the description therefore stores a new entry, not a renamed
    // one.
    if (fDirectory.GetReflectorByName(name, &record) != 0)
        std::memset(&record, 0, sizeof(record));
    record.reserved1 = record.reserved2 = record.reserved3 = record.reserved4 = 1;
    SetReflectorText(record.name, name);
    SetReflectorText(record.address, QStringToMacRoman(fAddress->text().trimmed()));
    long conference = 0, maxSend = 0, maxRecv = 0;
    // Stops at the first invalid number, and then nothing is stored.
    if (!ReadNumber(fConference, 0, 65535, &conference) ||
        !ReadNumber(fMaxSend, 0, 1000000, &maxSend) || !ReadNumber(fMaxRecv, 0, 1000000, &maxRecv))
        return false;
    record.conf_id = static_cast<uint16_t>(conference);
    record.max_send = static_cast<int32_t>(maxSend);
    record.max_recv = static_cast<int32_t>(maxRecv);
    // The stored entry is selected only when storing succeeded. The return value reports only the
    // number checks.
    if (fDirectory.StoreReflector(record, true) == 0)
        fList->SelectByName(ReflectorName(record));
    return true;
}

void CReflectWind::DoDeleteRef() {
    // Deleting during any session is refused with a notice.
    if (fCore.HasSession()) {
        RunNotice(DeleteWhileConnectedText());
        return;
    }
    reflector_t record;
    if (GetReflectorFromIndex(&record) != 0)
        return;
    if (!ConfirmDelete(MacRomanToQString(ReflectorName(record))))
        return;
    // After deletion the first row becomes current and its details fill the form.
    fList->DelSelectedRow();
    fDirectory.DeleteRef(record);
    fList->SelectFirstRow();
    DisplayCurrentRef();
}

QString CReflectWind::DeleteWhileConnectedText() {
    return tr("Disconnect before you delete a reflector entry.");
}

bool CReflectWind::ConfirmDelete(const QString& name) {
    CDialogHandler handler(CMessageDialog::kNoticeDialogID, this);
    if (auto* dialog = dynamic_cast<CMessageDialog*>(handler.GetDialog())) {
        dialog->SetUtf8Message(
            QStringLiteral("Zorvi"),
            tr("Delete the reflector entry \"%1\"? This cannot be undone.").arg(name));
        // OK is relabelled Delete. Only that button confirms; Cancel does not.
        dialog->AddCancelButton(tr("Delete"), tr("Cancel"));
    }
    return handler.RunUntilAnswered() == kMessageOK;
}

void CReflectWind::DoSortRefList() {
    // The current entry's name is kept, so it stays selected after the re-sort. The connected mark
    // is then set again from the session's description.
    const std::string selected =
        fList->currentRow() >= 0 ? fList->RowName(fList->currentRow()) : std::string();
    fDirectory.Sort(fList, fSortPopup->currentIndex() + 1);
    fList->SelectByName(selected);
    if (CConnection* session = fCore.Session())
        HiliteConnected(session->GetDesc());
}

void CReflectWind::HiliteConnected(std::string_view name) {
    fList->SetConnectedCell(name);
}

void CReflectWind::AdjustConnectionRates() {
    CConnection* session = fCore.Session();
    if (!session)
        return;
    bool sendOk = false, recvOk = false;
    const double maxSend = fMaxSend->text().trimmed().toDouble(&sendOk);
    const double maxRecv = fMaxRecv->text().trimmed().toDouble(&recvOk);
    // Both rates are read as doubles and applied only when both parse.
    if (!sendOk || !recvOk)
        return;
    session->SetRates(1, maxSend, 1, maxRecv);
}

// Settings ----------------------------------------------------------------------------------

void CReflectWind::SetVideoControls(QWidget* controls) {
    fVideoControls = controls;
    // The video group becomes the third column. The window grows to at least 900 by 460, and the
    // stored layout choice, shown by default, is applied; the compact layout hides the video
    // controls too.
    fBody->addWidget(controls, 1);
    bool shown = true;
    CPref::Read(kKeyShowRefDetail, &shown);
    resize(std::max(width(), 900), std::max(height(), 460));
    DoShowDetails(shown);
}

void CReflectWind::DoShowDetails(bool show) {
    // The detailed size is remembered when switching to compact, so switching back restores it.
    // The compact layout is a fixed 184 by 300; before any detailed size is recorded, showing
    // details keeps the current size.
    if (!show && fDetailsShown)
        fDetailedSize = size();
    fDetailsShown = show;
    fDetails->setVisible(show);
    if (fVideoControls)
        fVideoControls->setVisible(show);
    fShowDetails->setVisible(!show);
    fHideDetails->setVisible(show);
    if (show && fDetailedSize.isValid())
        resize(fDetailedSize);
    else if (!show)
        resize(184, 300);
}

void CReflectWind::GetSettings() {
    CPreferences legacy;
    char nickname[256] = {};
    // Each setting comes from the current store first and the legacy store second. The nickname
    // falls back to the default nickname string.
    if (CPref::Read(kKeyNickName, nickname, sizeof(nickname)) == 0) {
        fNickname->setText(MacRomanToQString(nickname));
    } else {
        unsigned char stored[256] = {};
        size_t length = sizeof(stored) - 1;
        // The legacy nickname is a length-prefixed string whose first byte must be less than the
        // bytes read. For example, 6 bytes hold a length byte of 5 and five characters.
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
    // Only 1 to count is accepted. Broadcasting is stopped so that the index change is not
    // broadcast as 'RFSL' while settings load.
    if (sort >= 1 && sort <= fSortPopup->count()) {
        StopBroadcasting();
        fSortPopup->setCurrentIndex(sort - 1);
        StartBroadcasting();
    }
    RestoreWindowPosition(this, kWindowID, false);
}

void CReflectWind::PrepareToQuit() {
    SaveSettings();
    // Marked as done, so the destructor does not save a second time.
    fSettingsSaved = true;
    hide();
}

void CReflectWind::SaveSettings() {
    CPreferences legacy;
    const std::string nickname = QStringToMacRoman(fNickname->text().left(kNicknameMax));
    CPref::Write(kKeyNickName, nickname.c_str());
    // The legacy nickname is written only when not empty, as a length-prefixed string of its
    // length plus one bytes, after the old value is deleted.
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
