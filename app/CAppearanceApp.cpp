#include "app/CAppearanceApp.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMenuBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/AppMenus.h"
#include "app/AppResources.h"
#include "app/CAboutBox.h"
#include "app/CAppChat.h"
#include "app/CAppConference.h"
#include "app/CMessageDialog.h"
#include "app/CReflectWind.h"
#include "app/CVersionCheck.h"
#include "app/MakerAddresses.h"
#include "app/StartupTime.h"
#include "app/WindowPlacement.h"
#include "app/desktop/Desktop.h"
#include "app/prefs/CPrefWind.h"
#include "chat/ui/CChatWind.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindow.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/LListener.h"
#include "framework/PaneID.h"
#include "settings/CPrefBlock.h"

namespace {

constexpr MessageT kMsgPreferencesChanged = static_cast<MessageT>(FourCC("PREF"));
constexpr MessageT kMsgShowAllVideo = static_cast<MessageT>(FourCC("VIDS"));
constexpr MessageT kMsgFilterChanged = static_cast<MessageT>(FourCC("FILT"));
constexpr int kQuitRetryMs = 20;

// Each long-lived window carries the menu bar.
void AddMenuBar(QWidget* window, CMenuCommands& commands) {
    if (QLayout* layout = window->layout())
        layout->setMenuBar(BuildMenuBar(commands));
}

// One of the program's windows on screen (minimised counts). Dialogs and notices keep
// nothing: they go with the program.
bool AnyWindowShown() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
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
        return false;
    }

private:
    std::function<void()> fLastClosed;
};

// A notice that waits for nobody: OK or closing it takes it away.
class CPassingNotice final : public CMessageDialog, private LListener {
public:
    explicit CPassingNotice(CCommander* superCommander) : CMessageDialog(superCommander) {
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
    RegisterAppWindows();
    SetSleepTime(2);
}

CAppearanceApp::~CAppearanceApp() {
    // The window observing the conference goes first, the chat it feeds last.
    fMainWind.reset();
    fConference.reset();
    delete fLinkNotice.data();
}

CChatWind* CAppearanceApp::GetChatWind() const {
    return fChat ? fChat->Window() : nullptr;
}

void CAppearanceApp::Initialize() {
    fChat = std::make_unique<CAppChat>(this, fPreferences,
                                       [this] { return fConference->Core().Session(); });
    fConference->SetChat(fChat.get());
    AddListener(fConference.get());
    CChatWind* chatWind = fChat->Window();
    SetWindowID(chatWind, CChatWind::kWindowID);
    RestoreWindowPosition(chatWind, CChatWind::kWindowID, false);

    fMainWind = std::make_unique<CReflectWind>(this, fPreferences, fConference->Core());
    // The speaker's notices belong to the main window and go with it.
    fConference->SetNoticeOwner(fMainWind.get());
    SetWindowID(fMainWind.get(), CReflectWind::kWindowID);
    AddListener(fMainWind.get());

    for (QWidget* window :
         {static_cast<QWidget*>(fMainWind.get()), static_cast<QWidget*>(chatWind)}) {
        AddMenuBar(window, GetMenuCommands());
        GetKeyCommands().Watch(window);
    }

    fMainWind->show();
    chatWind->show();
    ReportStartupTime();
    const std::string versionUrl =
        fOptions.versionUrl.empty() ? maker::VersionAddress() : fOptions.versionUrl;
    CVersionCheck::StartChecking(fPreferences.GetUpdateCheck(), versionUrl,
                                 [this](uint32_t latest) { OfferNewerVersion(latest); });

    if (const std::string link = StartLink(fOptions); !link.empty())
        OpenLink(link, fOptions.nickname);
    fLastWindowWatch = std::make_unique<CLastWindowWatch>([this] { SendQuitRequest(); });
}

std::string CAppearanceApp::OpenLink(const std::string& link, const std::string& nicknameUtf8) {
    if (!fMainWind)
        return "Zorvi is quitting: start it again in a moment.";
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
    if (!fLinkNotice) {
        fLinkNotice = new CPassingNotice(this);
        fLinkNotice->setObjectName(QStringLiteral("LinkNotice"));
    }
    fLinkNotice->SetUtf8Message(QStringLiteral("Zorvi"), text);
    fLinkNotice->show();
    fLinkNotice->raise();
    fLinkNotice->activateWindow();
}

void CAppearanceApp::OfferNewerVersion(uint32_t latest) {
    CDialogHandler handler(kNewerVersionDialogID, this);
    if (auto* dialog = dynamic_cast<CMessageDialog*>(handler.GetDialog())) {
        dialog->SetUtf8Message(QStringLiteral("Zorvi"),
                               QStringLiteral("A newer version of Zorvi (%1) is available. "
                                              "Open the download page?")
                                   .arg(latest));
        dialog->AddCancelButton(QStringLiteral("Download"), QStringLiteral("Later"));
    }
    if (handler.RunUntilAnswered() == kMessageOK)
        open_url(maker::DownloadAddress().c_str());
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
            // The participant list arrives with its window.
            return true;
        case kCommandShowMainWindow:
            ShowAndSelect(fMainWind.get());
            return true;
        case kCommandShowChatWindow:
            ShowAndSelect(GetChatWind());
            return true;
        case kCommandBringToFront:
            MakeMeTheFrontProcess();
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
    if (fChat && fChat->ObeyCommand(command, parameter)) {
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
            enabled = IsConnected();
            return;
        case kCommandNoAction:
        case kCommandShowMainWindow:
        case kCommandShowChatWindow:
        case kCommandBringToFront:
        case kCommandOpenFAQ:
        case kCommandOpenDocumentation:
            enabled = true;
            return;
        case CAppChat::kCommandViewChatLog:
        case CAppChat::kCommandShowFonts:
        case CAppChat::kCommandPublicChat:
        case CAppChat::kCommandEditFilter:
        case CAppChat::kCommandEditStyles:
        case CAppChat::kCommandEditDenyList:
            enabled = true;
            return;
        default:
            CApplication::FindCommandStatus(command, enabled, usesMark, mark, name);
    }
}

bool CAppearanceApp::HandleKeyPress(const CKeyPress& keyPress) {
    if (keyPress.key != Qt::Key_Escape || !fPreferences.GetESCHidesZorvi())
        return CApplication::HandleKeyPress(keyPress);
    // Freezing own video comes with the video source.
    HideProcess();
    return true;
}

void CAppearanceApp::ShowAboutBox() {
    CAboutBox::ShowAboutBox(this);
}

void CAppearanceApp::DoPreferences() {
    if (CPrefWind::DoPreferences(this, fPreferences))
        BroadcastMessage(kMsgPreferencesChanged, 0);
}

void CAppearanceApp::DoQuit() {
    fLastWindowWatch.reset();  // the windows go now, and quitting is under way
    delete fLinkNotice.data();
    // A connection attempt turns the loop itself: let it give up first, then quit.
    if (fConference->Core().IsStarting()) {
        fConference->Core().Cancel();
        QTimer::singleShot(kQuitRetryMs, [this] { DoQuit(); });
        return;
    }
    if (fMainWind) {
        fMainWind->PrepareToQuit();  // settings and place saved, then out of sight
        fConference->SetNoticeOwner(nullptr);
        fMainWind.reset();
    }
    fConference->Core().Shutdown();  // the close records go out; the drain ends
    fConference->SetChat(nullptr);
    if (fChat) {
        // The settings first: saving the place writes the store to disk.
        fChat->SaveSettings();
        SaveWindowPosition(fChat->Window(), CChatWind::kWindowID);
        fChat.reset();
    }
    CApplication::DoQuit();
}
