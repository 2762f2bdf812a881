/*
 * Builds the program's windows around one conference object, sends menu and key commands to them,
 * and takes everything down again at quit. Initialize runs once after construction. It wires chat,
 * audio and video to the conference, makes the main, chat, participant and video windows, shows
 * them, and restores the audio window as it was left. ObeyCommand and FindCommandStatus try, in
 * order, the fixed commands, then the chat-target and video menu items, then chat's own commands,
 * then the base class. DoQuit and the destructor release observers, windows and the conference in
 * a set order, because each part holds references into the conference's core, audio and video.
 */
#include "app/CAppearanceApp.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLayout>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QLabel>
#include "app/AppMenus.h"
#include "app/AppResources.h"
#include "app/CAboutBox.h"
#include "app/CAppAudio.h"
#include "app/CAppChat.h"
#include "app/CAppConference.h"
#include "app/CAppDirectCalls.h"
#include "app/CAppSpeech.h"
#include "app/CAppSponsors.h"
#include "app/CAppVideo.h"
#include "app/CMainVideoControls.h"
#include "app/CMessageDialog.h"
#include "app/CReflectWind.h"
#include "app/CVersionCheck.h"
#include "app/MakerAddresses.h"
#include "app/StartupTime.h"
#include "app/WindowPlacement.h"
#include "app/desktop/Desktop.h"
#include "app/prefs/CPrefDialog.h"
#include "app/prefs/CPrefWind.h"
#include "audio/CMemoryAudioBackend.h"
#include "audio/ui/CAudioWind.h"
#include "chat/ui/CChatWind.h"
#include "chat/ui/CTranslateWind.h"
#include "directory/CSponsorView.h"
#include "foundation/AppPaths.h"
#include "foundation/Bundle.h"
#include "foundation/MacRoman.h"
#include "framework/CDialogHandler.h"
#include "framework/CMenuCommands.h"
#include "framework/CWindow.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/LListener.h"
#include "framework/PaneID.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/ui/CClientListView.h"
#include "participants/ui/CClientListWind.h"
#include "participants/ui/CInfoWindow.h"
#include "participants/ui/CParticipantMenus.h"
#include "participants/ui/CParticipantWindowStores.h"
#include "session/engine/CConnection.h"
#include "settings/CPref.h"
#include "settings/CPrefBlock.h"
#include "settings/CPreferences.h"
#include "video/pictures/CFlagCatalogue.h"
#include "video/ui/CColorBalance.h"
#include "video/ui/CFlagChooser.h"
#include "video/ui/CImageControl.h"
#include "video/ui/CLocalVidWind.h"
#include "video/ui/CVideoOverlay.h"
#include "video/ui/CVideoWindows.h"

namespace {

// Whether the audio window was open when the program quit.
constexpr const char* kAudioWindVisibleKey = "kAudioWindVisible";
// Older setting store key for the same flag: read only when the newer key is missing, and written
// next to it at quit.
constexpr uint32_t kLegacyAudioVisible = PrefCode("AUDV");

// Broadcast after the preferences dialog reports a change.
constexpr MessageT kMsgPreferencesChanged = static_cast<MessageT>(FourCC("PREF"));
// Broadcast with 1 to show all video or 0 to hide it.
constexpr MessageT kMsgShowAllVideo = static_cast<MessageT>(FourCC("VIDS"));
// Broadcast after chat obeys a filter toggle or edit.
constexpr MessageT kMsgFilterChanged = static_cast<MessageT>(FourCC("FILT"));
// Delay, in milliseconds, before checking again whether a connection attempt still starting has
// given up; used by JoinLink and DoQuit.
constexpr int kQuitRetryMs = 20;

// The desktop's icon theme has it once installed; the program's resources in the build tree.
QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        std::string path;
        const std::string relative =
            "Contents:Resources:Icons:zorvi-" + std::to_string(size) + ".png";
        // Only sizes whose path resolves (return 0) are added, so a partial set still gives an
        // icon for the sizes found.
        if (GetFSpFromApp(relative.c_str(), &path) == 0)
            icon.addFile(QString::fromStdString(path), QSize(size, size));
    }
    // fromTheme returns the built icon when the theme has no entry of that name.
    return QIcon::fromTheme(QStringLiteral("zorvi"), icon);
}

// Each long-lived window carries the menu bar.
void AddMenuBar(QWidget* window, CMenuCommands& commands) {
    // A window without a layout gets no menu bar.
    if (QLayout* layout = window->layout())
        layout->setMenuBar(BuildMenuBar(commands));
}

// One of the program's windows on screen (minimised counts). Dialogs and notices keep
// nothing: they go with the program.
bool AnyWindowShown() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Only CWindow top-levels count, so a notice or dialog left open never holds the program
        // up.
        if (qobject_cast<CWindow*>(window) && window->isVisible())
            return true;
    }
    return false;
}

// Hears every window close (the long-lived windows only hide, so Qt's own last-window quit
// never fires) and calls `lastClosed` once none is left on screen.
class CLastWindowWatch : public QObject {
public:
    explicit CLastWindowWatch(std::function<void()> lastClosed)
        : fLastClosed(std::move(lastClosed)) {
        // Filtering on qApp sees the events of every object in the program, so one watch covers
        // windows made later too.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            // Looked at once the close is done: the window may refuse it or only hide.
            QTimer::singleShot(0, this, [this] {
                if (!AnyWindowShown())
                    fLastClosed();
            });
        }
        // The filter only observes: the close goes on to its window untouched.
        return false;
    }

private:
    std::function<void()> fLastClosed;
};

// A notice that waits for nobody: OK or closing it takes it away.
class CPassingNotice final : public CMessageDialog, private LListener {
public:
    explicit CPassingNotice(CCommander* superCommander) : CMessageDialog(superCommander) {
        // The dialog listens to its own buttons.
        AddListener(this);
    }

private:
    void ListenToMessage(MessageT message, intptr_t) override {
        if (message == kMessageOK || message == kMessageCancel)
            deleteLater();
    }
};

}  // namespace

CAppearanceApp::CAppearanceApp(CRepeaterLoop& repeaters, CPrefBlock& preferences,
                               app_options_t options)
    : CApplication(repeaters),
      fPreferences(preferences),
      fOptions(std::move(options)),
      fConference(std::make_unique<CAppConference>(preferences)) {
    // Only window kinds are registered here; the windows themselves are made in Initialize.
    RegisterAppWindows();
    SetSleepTime(2);
}

CAppearanceApp::~CAppearanceApp() {
    // Direct calls were handed the conference core, so they go before the windows and the
    // conference.
    fDirectCalls.reset();
    // The windows observing the conference go first, the chat it feeds last.
    CloseParticipantWindows();
    CAudioWind::CloseAudioWind();  // its station plays through the conference's audio
    CImageControl::CloseImageControl();
    // The main window was built on the conference core, so it goes before fConference.
    fMainWind.reset();
    fConference.reset();
    // Deleting a null pointer does nothing, so this holds when no notice is left.
    delete fLinkNotice.data();
}

CChatWind* CAppearanceApp::GetChatWind() const {
    // Null before Initialize makes the chat and after DoQuit resets it.
    return fChat ? fChat->Window() : nullptr;
}

void CAppearanceApp::Initialize() {
    QApplication::setWindowIcon(ApplicationIcon());
    // Chat gets a getter, not a session, so it always sees the session the core holds at that
    // moment, or null.
    fChat = std::make_unique<CAppChat>(this, fPreferences,
                                       [this] { return fConference->Core().Session(); });
    // The link runs both ways; DoQuit breaks it with SetChat(nullptr) before chat is reset.
    fConference->SetChat(fChat.get());
    // Spoken chat plays through the conference audio, held by pointer; DoQuit clears this speaker
    // before fChat goes.
    fChat->Speech().SetSpeaker([audio = &fConference->Audio()](const int16_t* samples, int bytes) {
        return audio->PlaySpeech(samples, bytes);
    });
    AddListener(fConference.get());
    CAppVideo& video = fConference->Video();
    // Video notices appear as chat session status, converted from UTF-8; they are dropped once
    // chat is gone.
    video.SetNoticeHandler([this](const std::string& text) {
        if (fChat)
            fChat->SessionStatus(Utf8ToMacRoman(text));
    });
    video.SetSourceOverride(fOptions.videoSource);
    video.SetOverlayEditor([this, &video](OverlayData_t& settings) {
        // The overlay dialog belongs to the main window when there is one, otherwise to the
        // application.
        CCommander* owner = fMainWind ? static_cast<CCommander*>(fMainWind.get()) : this;
        return CVideoOverlay::SetupVideoOverlay(
            owner, [&video](IOverlayPreview* dialog) { video.SetOverlayDialog(dialog); },
            &settings);
    });
    // Runs after the override is set, so the chosen source is used from the start.
    video.DoVideoSource();
    // Escape, when it hides the program, leaves watchers a still picture rather than a blank.
    SetOwnVideoFreezer([&video] {
        // Only freezes: a picture already frozen is left frozen, never thawed here.
        if (!video.IsFrozen())
            video.FreezeVideo(true);
    });
    fFlags = std::make_unique<CFlagCatalogue>(AppFolderPath(AppFolder::kConfig) + "/flags.db");
    CPrefDialog::SetFlagChooser([this](std::string* name, std::string* description) {
        return CFlagChooser::Choose(this, *fFlags, name, description);
    });
    CChatWind* chatWind = fChat->Window();
    SetWindowID(chatWind, CChatWind::kWindowID);
    // True when a saved place was found and applied.
    const bool chatPlaced = RestoreWindowPosition(chatWind, CChatWind::kWindowID, false);
    CTranslateWind* translation = fChat->TranslateWindow();
    SetWindowID(translation, CTranslateWind::kWindowID);
    RestoreWindowPosition(translation, CTranslateWind::kWindowID, false);

    // Counts as a first start only when neither the chat window nor the main window has a saved
    // place; tested before the main window exists.
    const bool firstStart = !chatPlaced && !HasSavedWindowPosition(CReflectWind::kWindowID);
    fMainWind = std::make_unique<CReflectWind>(this, fPreferences, fConference->Core());
    auto* videoControls = new CMainVideoControls(fConference->Video());
    // Commands from the video controls go to the main window.
    videoControls->SetCommander(fMainWind.get());
    fMainWind->SetVideoControls(videoControls);
    // Lays the two new windows out together when there is no saved place to restore.
    if (firstStart)
        ArrangeFirstStart(fMainWind.get(), chatWind);
    SetWindowID(fMainWind.get(), CReflectWind::kWindowID);
    AddListener(fMainWind.get());

    for (QWidget* window :
         {static_cast<QWidget*>(fMainWind.get()), static_cast<QWidget*>(chatWind)}) {
        AddMenuBar(window, GetMenuCommands());
        GetKeyCommands().Watch(window);
    }

    // Must follow the main and chat windows: it looks for participant menus in their menu bars,
    // and it also makes the video windows.
    MakeParticipantWindows();
    fSponsors = std::make_unique<CAppSponsors>([this]() -> uint32_t {
        CConnection* session = fConference->Core().Session();
        // Reports 0 whenever there is no session or it is not connected.
        return session && fConference->Core().IsConnected() ? session->GetRefAddress() : 0;
    });
    // Two views of the same sponsors: a banner in the main window and one in the chat window's
    // sponsor pane.
    fMainWind->AddBanner(fSponsors->MakeView(nullptr));
    fSponsors->MakeView(chatWind->GetSponsorPane());
    fDirectCalls = std::make_unique<CAppDirectCalls>(
        this, fPreferences, fConference->Core(), fChat->DenyList(),
        [this] { return fMainWind ? fMainWind->GetNickName() : std::string(); },
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });

    fMainWind->show();
    chatWind->show();
    // The audio window comes back as it was left; a first start shows it.
    int audioVisible = 1;
    // A nonzero return means the newer key was not read; the older store is tried next. Its value
    // counts only if exactly four bytes come back. With neither present, audioVisible stays 1 and
    // the window shows.
    if (CPref::Read(kAudioWindVisibleKey, &audioVisible) != 0) {
        CPreferences legacy;
        int32_t stored = 1;
        size_t length = sizeof stored;
        if (legacy.Read(kPrefClassSetting, kLegacyAudioVisible, &stored, &length) == 0 &&
            length == sizeof stored)
            audioVisible = stored;
    }
    if (audioVisible)
        MakeAudioWindow()->show();
    ReportStartupTime();
    const std::string versionUrl =
        fOptions.versionUrl.empty() ? maker::VersionAddress() : fOptions.versionUrl;
    CVersionCheck::StartChecking(fPreferences.GetUpdateCheck(), versionUrl,
                                 [this](uint32_t latest) { OfferNewerVersion(latest); });

    // Any parse error is already shown by OpenLink, so its returned text is not needed here.
    if (const std::string link = StartLink(fOptions); !link.empty())
        OpenLink(link, fOptions.nickname);
    // Installed last, once every window is up, so the check cannot find an empty screen during
    // setup.
    fLastWindowWatch = std::make_unique<CLastWindowWatch>([this] { SendQuitRequest(); });
}

// Returns error text for the caller, or an empty string on success or when there is no link.
std::string CAppearanceApp::OpenLink(const std::string& link, const std::string& nicknameUtf8) {
    // fMainWind is null once DoQuit has run.
    if (!fMainWind)
        return "Zorvi is quitting: start it again in a moment.";
    // Even an empty link brings the program forward.
    ShowAndSelect(fMainWind.get());
    MakeMeTheFrontProcess();
    if (link.empty())
        return {};
    const link_parse_t parsed = ParseKorvanaLink(link);
    if (!parsed.link) {
        std::fprintf(stderr, "zorvi: %s\n", parsed.error.c_str());
        std::fflush(stderr);
        ShowLinkNotice(QString::fromStdString(parsed.error));
        return parsed.error;
    }
    // Once the loop runs: the caller has its answer, and the windows are up while the
    // connection starts.
    QTimer::singleShot(0, fMainWind.get(), [this, target = *parsed.link, nicknameUtf8] {
        JoinLink(target, nicknameUtf8);
    });
    return {};
}

void CAppearanceApp::JoinLink(const korvana_link_t& link, const std::string& nicknameUtf8) {
    CConference& core = fConference->Core();
    // Cancelling and coming back every kQuitRetryMs repeats until IsStarting is false; only then
    // is the old conference closed and the new one joined.
    if (core.IsStarting()) {
        // The attempt in progress turns the loop itself: let it give up first.
        core.Cancel();
        QTimer::singleShot(kQuitRetryMs, fMainWind.get(),
                           [this, link, nicknameUtf8] { JoinLink(link, nicknameUtf8); });
        return;
    }
    std::fprintf(stderr, "zorvi: joining %s\n", KorvanaLinkText(link).c_str());
    std::fflush(stderr);
    core.Close(EConferenceEnd::kClosedByUser);  // the link's conference takes its place
    fMainWind->ConnectTo(link.host, link.port, link.conferenceId, nicknameUtf8);
}

void CAppearanceApp::ShowLinkNotice(const QString& text) {
    // One notice is reused while it lasts; a new one is made only after the last was dismissed.
    if (!fLinkNotice) {
        fLinkNotice = new CPassingNotice(this);
        fLinkNotice->setObjectName(QStringLiteral("LinkNotice"));
    }
    // A second error replaces the text of a notice still on screen.
    fLinkNotice->SetUtf8Message(QStringLiteral("Zorvi"), text);
    fLinkNotice->show();
    fLinkNotice->raise();
    fLinkNotice->activateWindow();
}

void CAppearanceApp::OfferNewerVersion(uint32_t latest) {
    CDialogHandler handler(kNewerVersionDialogID, this);
    // If the dialog is not a CMessageDialog it still runs, but without this text or these buttons.
    if (auto* dialog = dynamic_cast<CMessageDialog*>(handler.GetDialog())) {
        dialog->SetUtf8Message(QStringLiteral("Zorvi"),
                               QStringLiteral("A newer version of Zorvi (%1) is available. "
                                              "Open the download page?")
                                   .arg(latest));
        dialog->AddCancelButton(QStringLiteral("&Download"), QStringLiteral("&Later"));
    }
    // Blocks until answered; only Download (OK) opens the download page, and Later does nothing.
    if (handler.RunUntilAnswered() == kMessageOK)
        open_url(maker::DownloadAddress().c_str());
}

void CAppearanceApp::MakeParticipantWindows() {
    // Kept as a member because the window stores are built on it, so it must outlive
    // fParticipantSettings.
    fParticipantLegacy = std::make_unique<CPreferences>();
    fParticipantSettings = std::make_unique<CParticipantWindowStores>(
        CPref::Store(), *fParticipantLegacy, fPreferences);
    // Made before the client list, which is given this info window.
    fInfoWind = std::make_unique<CInfoWindow>(this, *fParticipantSettings);
    SetWindowID(fInfoWind.get(), CInfoWindow::kWindowID);
    RestoreWindowPosition(fInfoWind.get(), CInfoWindow::kWindowID, false);
    fInfoWind->AttachConference(&fConference->Core());
    fClientListWind =
        std::make_unique<CClientListWind>(this, *fParticipantSettings, fInfoWind.get());
    SetWindowID(fClientListWind.get(), CClientListWind::kWindowID);
    // A default place is used only when no saved one exists.
    if (!RestoreWindowPosition(fClientListWind.get(), CClientListWind::kWindowID, false))
        SetDefaultWindowLocation(fClientListWind.get(), CClientListWind::kWindowID);
    fClientListWind->AttachConference(&fConference->Core());
    AddMenuBar(fClientListWind.get(), GetMenuCommands());
    GetKeyCommands().Watch(fClientListWind.get());
    GetKeyCommands().Watch(fInfoWind.get());

    fParticipantMenus = std::make_unique<CParticipantMenus>();
    // One menu object fills the chat-target menu in all three windows from the conference's
    // observer and roster updates.
    for (QWidget* window :
         {static_cast<QWidget*>(fMainWind.get()), static_cast<QWidget*>(GetChatWind()),
          static_cast<QWidget*>(fClientListWind.get())}) {
        fParticipantMenus->AddMenu(
            CMenuCommands::FindMenuByID(window, CParticipantMenus::kChatTargetMenuID));
    }
    fConference->Core().AddObserver(fParticipantMenus.get());
    fConference->Core().AddRosterObserver(fParticipantMenus.get());
    // Video windows need the participant settings and client list made above.
    MakeVideoWindows();
}

void CAppearanceApp::MakeVideoWindows() {
    fColorBalance = std::make_unique<CColorBalance>(this);
    SetWindowID(fColorBalance.get(), CColorBalance::kWindowID);
    // Unlike the other windows here, this one passes true.
    RestoreWindowPosition(fColorBalance.get(), CColorBalance::kWindowID, true);
    GetKeyCommands().Watch(fColorBalance.get());
    fVideoWindows =
        std::make_unique<CVideoWindows>(this, fPreferences, fParticipantSettings->ExtendedMode());
    fVideoWindows->SetColorBalance(fColorBalance.get());
    fVideoWindows->SetClickedHandler(
        [this](CClient& client) { fClientListWind->ListView().SelectClient(&client); });
    // Each video window made later also gets key commands.
    fVideoWindows->SetWindowMade([this](QWidget* window) { GetKeyCommands().Watch(window); });
    fVideoWindows->AttachConference(&fConference->Core());
    // Hears the show or hide all video broadcast from ObeyCommand.
    AddListener(fVideoWindows.get());  // VIDS
    fClientListWind->SetVideo(fVideoWindows.get());

    fVideoMenus = std::make_unique<CParticipantMenus>();
    for (QWidget* window :
         {static_cast<QWidget*>(fMainWind.get()), static_cast<QWidget*>(GetChatWind()),
          static_cast<QWidget*>(fClientListWind.get())}) {
        fVideoMenus->AddMenu(CMenuCommands::FindMenuByID(window, CParticipantMenus::kVideoMenuID));
    }
    fConference->Core().AddObserver(fVideoMenus.get());
    fConference->Core().AddRosterObserver(fVideoMenus.get());
}

CLocalVidWind* CAppearanceApp::MakeLocalVidWind() {
    // Made once, on first request; null while the video windows do not exist.
    if (fLocalVidWind || !fVideoWindows)
        return fLocalVidWind.get();
    int width = 0, height = 0;
    fPreferences.GetVideoSize(&width, &height);
    fLocalVidWind = std::make_unique<CLocalVidWind>(this, fConference->Video(),
                                                    fVideoWindows->Locator(), QSize(width, height));
    SetWindowID(fLocalVidWind.get(), CLocalVidWind::kWindowID);
    GetKeyCommands().Watch(fLocalVidWind.get());
    return fLocalVidWind.get();
}

void CAppearanceApp::CloseVideoWindows() {
    // Each step checks its member, so a second call (DoQuit, then the destructor) does nothing.
    if (fVideoMenus) {
        fConference->Core().RemoveObserver(fVideoMenus.get());
        fConference->Core().RemoveRosterObserver(fVideoMenus.get());
        fVideoMenus.reset();
    }
    if (fClientListWind)
        fClientListWind->SetVideo(nullptr);
    // The local window was built from the video windows' locator, so it goes first.
    fLocalVidWind.reset();
    fVideoWindows.reset();
    if (fColorBalance) {
        SaveWindowPosition(fColorBalance.get(), CColorBalance::kWindowID);
        fColorBalance.reset();
    }
}

void CAppearanceApp::CloseParticipantWindows() {
    // Video windows go first, since the client list and the participant settings they were given
    // must still exist.
    CloseVideoWindows();
    if (fParticipantMenus) {
        fConference->Core().RemoveObserver(fParticipantMenus.get());
        fConference->Core().RemoveRosterObserver(fParticipantMenus.get());
        fParticipantMenus.reset();
    }
    if (fClientListWind) {
        SaveWindowPosition(fClientListWind.get(), CClientListWind::kWindowID);
        fClientListWind.reset();
    }
    if (fInfoWind) {
        SaveWindowPosition(fInfoWind.get(), CInfoWindow::kWindowID);
        fInfoWind.reset();
    }
}

std::optional<std::string> CAppearanceApp::ChatTargetItemName(CommandT command) const {
    ResIDT menuID = 0;
    int16_t item = 0;
    // A synthetic command carries a menu ID and an item number; only the chat-target menu's items
    // are answered, and only while its menu and chat exist.
    if (!CCommander::IsSyntheticCommand(command, menuID, item) ||
        menuID != CParticipantMenus::kChatTargetMenuID || !fParticipantMenus || !fChat)
        return std::nullopt;
    return fParticipantMenus->NameAt(item);
}

bool CAppearanceApp::ObeyChatTargetItem(CommandT command) {
    const std::optional<std::string> name = ChatTargetItemName(command);
    if (!name)
        return false;
    // A length-prefixed string: the first byte holds the length, and a name longer than 255 bytes
    // is cut to 255. For "ann" it is {3,'a','n','n'}.
    unsigned char prefixed[256] = {uint8_t(std::min<size_t>(name->size(), 255))};
    std::copy_n(name->begin(), prefixed[0], prefixed + 1);
    return fChat->ObeyCommand(CAppChat::kCommandChatTarget, prefixed);
}

bool CAppearanceApp::FindChatTargetItemStatus(CommandT command, bool& enabled, bool& usesMark,
                                              uint16_t& mark) {
    const std::optional<std::string> name = ChatTargetItemName(command);
    if (!name)
        return false;
    enabled = true;
    usesMark = true;
    // The item naming the current chat target gets the check mark.
    mark = fChat->GetChatTarget() == name ? kCheckMark : kNoMark;
    return true;
}

CClient* CAppearanceApp::VideoItemClient(CommandT command) const {
    ResIDT menuID = 0;
    int16_t item = 0;
    if (!CCommander::IsSyntheticCommand(command, menuID, item) ||
        menuID != CParticipantMenus::kVideoMenuID || !fVideoMenus)
        return nullptr;
    const std::optional<std::string> name = fVideoMenus->NameAt(item);
    CConnection* session = fConference->Core().Session();
    if (!name || !session)
        return nullptr;
    // Null when the name is no longer in the roster.
    return session->Roster().FindByName(*name);
}

bool CAppearanceApp::ObeyVideoItem(CommandT command) {
    CClient* client = VideoItemClient(command);
    if (!client)
        return false;
    // A client is found only while fVideoMenus exists, and that is made after fVideoWindows and
    // reset before it, so fVideoWindows is set here.
    fVideoWindows->ShowVideo(*client);
    return true;
}

bool CAppearanceApp::FindVideoItemStatus(CommandT command, bool& enabled, bool& usesMark,
                                         uint16_t& mark) {
    const CClient* client = VideoItemClient(command);
    if (!client)
        return false;
    enabled = true;
    usesMark = true;
    // Checked when the client already has a video window.
    mark = client->HasVideoWindow() ? kCheckMark : kNoMark;
    return true;
}

bool CAppearanceApp::IsConnected() const {
    return fConference->Core().IsConnected();
}

void CAppearanceApp::ShowAndSelect(QWidget* window) {
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

bool CAppearanceApp::ObeyCommand(CommandT command, void* parameter) {
    // Every fixed command counts as handled even when its window is missing.
    switch (command) {
        case kCommandNoAction:
            return true;
        case kCommandShowMOTD:
            if (fMainWind)
                fMainWind->ShowMOTD();
            return true;
        case kCommandShowAllVideo:
        case kCommandHideAllVideo:
            BroadcastMessage(kMsgShowAllVideo, command == kCommandShowAllVideo ? 1 : 0);
            return true;
        case kCommandShowClientList:
            if (fClientListWind)
                fClientListWind->ShowList();
            return true;
        case kCommandShowInfo:
            if (fInfoWind)
                fInfoWind->ShowInfo();
            return true;
        case kCommandShowMainWindow:
            ShowAndSelect(fMainWind.get());
            return true;
        case kCommandShowChatWindow:
            ShowAndSelect(GetChatWind());
            return true;
        case kCommandShowAudioWindow:
            ShowAndSelect(MakeAudioWindow());
            return true;
        case kCommandBringToFront:
            MakeMeTheFrontProcess();
            return true;
        case kCommandFreezeVideo:
            // Toggles freezing; sending is toggled the same way below.
            fConference->Video().FreezeVideo(!fConference->Video().IsFrozen());
            return true;
        case kCommandSendVideo:
            fConference->Video().SendVideo(!fConference->Video().IsSendingVideo());
            return true;
        case kCommandSwitchLayout:
            if (fMainWind)
                fMainWind->DoShowDetails(!fMainWind->IsShowingDetails());
            return true;
        case kCommandShowColorBalance:
            ShowAndSelect(fColorBalance.get());
            return true;
        case kCommandVideoOverlay:
            fConference->Video().SetupVideoOverlay(true);
            return true;
        case kCommandShowImageControl:
            CImageControl::ShowImageControl(this);
            return true;
        case kCommandShowLocalVideo:
            if (CLocalVidWind* window = MakeLocalVidWind())
                window->ShowLocal();
            return true;
        case kCommandOpenFAQ:
            open_url(maker::FAQAddress().c_str());
            return true;
        case kCommandOpenDocumentation:
            open_url(maker::DocumentationAddress().c_str());
            return true;
        default:
            break;
    }
    // Menu items built from the roster are tried before chat's own commands.
    if (ObeyChatTargetItem(command) || ObeyVideoItem(command))
        return true;
    if (fChat && fChat->ObeyCommand(command, parameter)) {
        // Filter changes are broadcast only after chat has obeyed them.
        if (command == CAppChat::kCommandToggleFilter || command == CAppChat::kCommandEditFilter)
            BroadcastMessage(kMsgFilterChanged, 0);
        return true;
    }
    return CApplication::ObeyCommand(command, parameter);
}

void CAppearanceApp::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark,
                                       uint16_t& mark, std::string& name) {
    switch (command) {
        case kCommandShowMOTD:
        case kCommandShowAllVideo:
        case kCommandHideAllVideo:
        case kCommandShowClientList:
            // These act on the session, so they are enabled only while connected.
            enabled = IsConnected();
            return;
        case kCommandNoAction:
        case kCommandShowInfo:
        case kCommandShowMainWindow:
        case kCommandShowChatWindow:
        case kCommandShowAudioWindow:
        case kCommandBringToFront:
        case kCommandShowColorBalance:
        case kCommandShowImageControl:
        case kCommandShowLocalVideo:
        case kCommandOpenFAQ:
        case kCommandOpenDocumentation:
            enabled = true;
            return;
        case kCommandVideoOverlay:
            enabled = fConference->Video().IsCameraSource();
            return;
        case kCommandFreezeVideo:
            enabled = fConference->Video().Source() != nullptr;
            // The menu text follows the current state; & marks the mnemonic key.
            name = fConference->Video().IsFrozen() ? "Un&freeze Video" : "&Freeze Video";
            return;
        case kCommandSendVideo:
            enabled = fConference->Video().Source() != nullptr;
            name = fConference->Video().IsSendingVideo() ? "Stop Sending Vid&eo" : "Send Vid&eo";
            return;
        case kCommandSwitchLayout:
            enabled = fMainWind != nullptr;
            name = fMainWind && !fMainWind->IsShowingDetails() ? "Detailed &Layout"
                                                               : "Compact &Layout";
            return;
        case CAppChat::kCommandViewChatLog:
        case CAppChat::kCommandShowFonts:
        case CAppChat::kCommandPublicChat:
        case CAppChat::kCommandEditFilter:
        case CAppChat::kCommandEditStyles:
        case CAppChat::kCommandEditDenyList:
        case CAppChat::kCommandShowTranslation:
        case CAppChat::kCommandEditVoices:
            enabled = true;
            return;
        default:
            // Anything else is tried as a roster menu item before the base class.
            if (FindChatTargetItemStatus(command, enabled, usesMark, mark) ||
                FindVideoItemStatus(command, enabled, usesMark, mark))
                return;
            CApplication::FindCommandStatus(command, enabled, usesMark, mark, name);
    }
}

bool CAppearanceApp::HandleKeyPress(const CKeyPress& keyPress) {
    // Other keys, and Escape with the setting off, go to the base class.
    if (keyPress.key != Qt::Key_Escape || !fPreferences.GetESCHidesZorvi())
        return CApplication::HandleKeyPress(keyPress);
    HideProcess();
    // Whoever is watching us sees a still picture while we are away.
    if (fFreezeOwnVideo)
        fFreezeOwnVideo();
    return true;
}

void CAppearanceApp::ShowAboutBox() {
    CAboutBox::ShowAboutBox(this);
}

CAudioWind* CAppearanceApp::MakeAudioWindow() {
    // Only one audio window exists; a later request returns it.
    if (CAudioWind* existing = CAudioWind::GetAudioWind())
        return existing;
    std::unique_ptr<IAudioBackend> backend = fConference->Audio().MakeBackend();
    if (!backend)
        backend = std::make_unique<CMemoryAudioBackend>(std::vector<audio_device_info_t>{});
    auto* window = new CAudioWind(this, CPref::Store(), std::move(backend));
    SetWindowID(window, CAudioWind::kWindowID);
    RestoreWindowPosition(window, CAudioWind::kWindowID, false);
    AddMenuBar(window, GetMenuCommands());
    GetKeyCommands().Watch(window);
    CAppAudio& audio = fConference->Audio();
    window->SetLastHeardSource([&audio] { return audio.LastHeard(); });
    // On its way out, the window saves its place and unhooks its station, so audio stops playing
    // into it.
    window->SetGoingHandler([&audio, window] {
        SaveWindowPosition(window, CAudioWind::kWindowID);
        audio.SetStation(nullptr);
    });
    // Audio plays through this window's station until the going handler clears it.
    audio.SetStation(&window->Station());
    window->AttachConference(&fConference->Core());
    return window;
}

void CAppearanceApp::DoPreferences() {
    // The broadcast goes out only when the dialog reports a change.
    if (CPrefWind::DoPreferences(this, fPreferences))
        BroadcastMessage(kMsgPreferencesChanged, 0);
}

void CAppearanceApp::DoQuit() {
    fLastWindowWatch.reset();  // the windows go now, and quitting is under way
    delete fLinkNotice.data();
    // A connection attempt turns the loop itself: let it give up first, then quit.
    if (fConference->Core().IsStarting()) {
        fConference->Core().Cancel();
        // The whole quit runs again later; by then the watch and the notice are already gone.
        QTimer::singleShot(kQuitRetryMs, [this] { DoQuit(); });
        return;
    }
    {
        // Recorded before the audio window closes, and written to both stores so either reader
        // finds it.
        const int32_t audioVisible = CAudioWind::GetAudioWind() ? 1 : 0;
        CPref::Write(kAudioWindVisibleKey, int(audioVisible));
        CPreferences legacy;
        legacy.Write(kPrefClassSetting, kLegacyAudioVisible, &audioVisible, sizeof audioVisible);
    }
    CAudioWind::CloseAudioWind();
    fDirectCalls.reset();
    // Observers come off the core before it is shut down below.
    CloseParticipantWindows();
    if (fMainWind) {
        fMainWind->PrepareToQuit();  // settings and place saved, then out of sight
        fMainWind.reset();
    }
    fConference->Core().Shutdown();  // the close records go out; the drain ends
    // Chat is unhooked from the conference before fChat is reset.
    fConference->SetChat(nullptr);
    fSponsors.reset();  // its loader's thread ends here
    if (fChat) {
        fChat->Speech().SetSpeaker({});  // speech never outlives the speaker it plays into
        // The settings first: saving the place writes the store to disk.
        fChat->SaveSettings();
        SaveWindowPosition(fChat->Window(), CChatWind::kWindowID);
        // A translation window never shown has no place of its own: keep the one saved.
        CTranslateWind* translation = fChat->TranslateWindow();
        // Only a window whose native window was created has a place to save.
        if (translation->testAttribute(Qt::WA_WState_Created))
            SaveWindowPosition(translation, CTranslateWind::kWindowID);
        fChat.reset();
    }
    // The base quit runs last, once everything here has been released.
    CApplication::DoQuit();
}
