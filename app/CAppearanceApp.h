#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/AppOptions.h"
#include "app/KorvanaLink.h"
#include "framework/CApplication.h"

class CAppChat;
class CClient;
class CAppConference;
class CFlagCatalogue;
class CAppDirectCalls;
class CChatWind;
class CClientListWind;
class CColorBalance;
class CLocalVidWind;
class CInfoWindow;
class CMessageDialog;
class CParticipantMenus;
class CParticipantWindowStores;
class CPreferences;
class CPrefBlock;
class CReflectWind;
class CVideoWindows;

// The application: creates the long-lived windows, obeys the application-wide commands,
// handles Escape, broadcasts application-wide messages (PREF, VIDS, FILT) and tears the
// windows down in a fixed order at quit.
class CAppearanceApp : public CApplication {
public:
    // The offer of a newer version.
    static constexpr ResIDT kNewerVersionDialogID = 152;

    // Commands the application obeys besides the framework's.
    enum : CommandT {
        kCommandNoAction = 2,
        kCommandShowInfo = 1024,
        kCommandShowMOTD = 1028,
        kCommandShowAllVideo = 10002,
        kCommandHideAllVideo = 10003,
        kCommandShowClientList = 10004,
        kCommandShowLocalVideo = 10005,
        kCommandShowMainWindow = 10000,
        kCommandShowChatWindow = 10001,
        kCommandFreezeVideo = 10006,
        kCommandSendVideo = 10007,
        kCommandBringToFront = 10008,
        kCommandShowAudioWindow = 10009,
        kCommandOpenFAQ = 10011,
        kCommandOpenDocumentation = 10012,
        kCommandSwitchLayout = 10013,
        kCommandShowColorBalance = 10010,
        kCommandVideoOverlay = 10014,
        kCommandShowImageControl = 10015,
    };

    // `preferences` is the program's one preference block, loaded by the caller; it outlives
    // the application, which hands it to its windows and lets the preferences dialog edit it.
    CAppearanceApp(CRepeaterLoop& repeaters, CPrefBlock& preferences, app_options_t options = {});
    ~CAppearanceApp() override;

    CReflectWind* GetMainWind() const { return fMainWind.get(); }
    CClientListWind* GetClientListWind() const { return fClientListWind.get(); }
    CInfoWindow* GetInfoWind() const { return fInfoWind.get(); }
    CChatWind* GetChatWind() const;
    CAppChat* GetChat() const { return fChat.get(); }
    CAppConference& GetConference() const { return *fConference; }
    CAppDirectCalls* GetDirectCalls() const { return fDirectCalls.get(); }
    CVideoWindows* GetVideoWindows() const { return fVideoWindows.get(); }
    CColorBalance* GetColorBalance() const { return fColorBalance.get(); }
    // Our own picture's window (143), made on first use.
    CLocalVidWind* MakeLocalVidWind();
    // The audio window, made if needed (window 153).
    class CAudioWind* MakeAudioWindow();

    // A korvana:// link from the command line or a later start ("" for none): the program
    // comes to the front and, once the loop runs, leaves its conference and joins the
    // link's. A bad link is told in a notice that waits for nobody and changes nothing; the
    // answer is then that notice's text, else "".
    std::string OpenLink(const std::string& link, const std::string& nicknameUtf8);

    // What Escape does to our own video when it hides the program (with the option on): the
    // video source freezes it unless it is frozen already. Unset, Escape only hides.
    void SetOwnVideoFreezer(std::function<void()> freeze) { fFreezeOwnVideo = std::move(freeze); }

    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                           std::string& name) override;
    bool HandleKeyPress(const CKeyPress& keyPress) override;

protected:
    void Initialize() override;
    void ShowAboutBox() override;
    void DoPreferences() override;
    void DoQuit() override;

private:
    // Dialog 152: a newer version exists; OK opens the download page.
    void OfferNewerVersion(uint32_t latest);
    bool IsConnected() const;
    void ShowAndSelect(QWidget* window);
    void MakeParticipantWindows();
    void CloseParticipantWindows();
    // The participant a synthetic command of menu 134 names, if it is one.
    std::optional<std::string> ChatTargetItemName(CommandT command) const;
    // Items of menu 134 that name a participant: chat with it privately (toggling).
    bool ObeyChatTargetItem(CommandT command);
    bool FindChatTargetItemStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark);
    // Items of menu 133 that name a participant: show its video.
    CClient* VideoItemClient(CommandT command) const;
    bool ObeyVideoItem(CommandT command);
    bool FindVideoItemStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark);
    void MakeVideoWindows();
    void CloseVideoWindows();
    void JoinLink(const korvana_link_t& link, const std::string& nicknameUtf8);
    void ShowLinkNotice(const QString& text);

    CPrefBlock& fPreferences;
    app_options_t fOptions;
    // The conference outlives the windows that observe it, and closes before the chat goes.
    std::unique_ptr<CAppChat> fChat;
    std::unique_ptr<class CAppSponsors> fSponsors;
    std::unique_ptr<CAppConference> fConference;
    std::unique_ptr<CFlagCatalogue> fFlags;  // the flag chooser's pictures and flags.db
    std::unique_ptr<CReflectWind> fMainWind;
    // The participant list and the info window, over their own settings.
    std::unique_ptr<CPreferences> fParticipantLegacy;
    std::unique_ptr<CParticipantWindowStores> fParticipantSettings;
    std::unique_ptr<CInfoWindow> fInfoWind;
    std::unique_ptr<CClientListWind> fClientListWind;
    std::unique_ptr<CParticipantMenus> fParticipantMenus;  // menu 134's names
    std::unique_ptr<CParticipantMenus> fVideoMenus;        // menu 133's names
    // The participants' video windows and the colour balance, which follows their clicks.
    std::unique_ptr<CColorBalance> fColorBalance;
    std::unique_ptr<CVideoWindows> fVideoWindows;
    std::unique_ptr<CLocalVidWind> fLocalVidWind;  // placed in fVideoWindows' grid
    // Direct calls answer with the main window's name and refuse through the chat's deny
    // list: they go before either.
    std::unique_ptr<CAppDirectCalls> fDirectCalls;
    // Quits once the last window is closed: no tray icon keeps the program.
    std::unique_ptr<QObject> fLastWindowWatch;
    QPointer<CMessageDialog> fLinkNotice;  // why the last link was refused, until read
    std::function<void()> fFreezeOwnVideo;
};
