#pragma once

#include <QPointer>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/CPeriodical.h"
#include "framework/LListener.h"
#include "participants/IParticipantVideo.h"
#include "participants/IRosterObserver.h"
#include "participants/IVideoFrameObserver.h"
#include "session/engine/IConferenceObserver.h"
#include "video/ui/CClientWind.h"
#include "video/ui/CWindLocator.h"

class CCommander;
class CColorBalance;
class CConference;
class CClientList;
class CConnection;
class IPreferences;

// The participants' video windows of the running session: a window opens when a watched
// participant's first picture is decoded (the viewing wish starts as the auto-open
// preference) or when the user asks for it, at the video-size preference and in the
// locator's next free slot; it draws every decoded frame; closing it clears the viewing wish,
// so our next record asks that participant for no more video. While our own video is the
// placeholder every window says that others send video only to those who send their own.
// Main thread only.
class CVideoWindows : public IParticipantVideo,
                      public LListener,
                      private CPeriodical,
                      private IVideoFrameObserver,
                      private IConferenceObserver,
                      private IRosterObserver,
                      private IClientWindHost {
public:
    // `superCommander` is above every window (the application); `preferences` outlive this.
    CVideoWindows(CCommander* superCommander, const IPreferences& preferences, bool extendedMode);
    ~CVideoWindows() override;
    CVideoWindows(const CVideoWindows&) = delete;
    CVideoWindows& operator=(const CVideoWindows&) = delete;

    // Follows the conference's sessions; null detaches (every window goes).
    void AttachConference(CConference* conference);
    // Shows `roster`'s participants' video (null: none, every window goes). The conference
    // does this itself; tests hand a roster directly, and then also make this its observer.
    void AttachRoster(CClientList* roster);
    IRosterObserver& RosterObserver() { return *this; }
    // The colour-balance window a click in a video window points at this participant.
    void SetColorBalance(CColorBalance* balance) { fColorBalance = balance; }
    // A video window was clicked ('CWCL'): the participant list selects the participant.
    void SetClickedHandler(std::function<void(CClient&)> handler) { fClicked = std::move(handler); }
    // Each new window, for the program to watch its keys.
    void SetWindowMade(std::function<void(QWidget*)> made) { fMade = std::move(made); }
    // Snapshots go here instead of the user's Pictures folder (tests).
    void SetPicturesFolder(std::string folder) { fPicturesFolder = std::move(folder); }

    CClientWind* WindowOf(const CClient& client) const;
    std::vector<CClientWind*> Windows() const;
    CWindLocator& Locator() { return fLocator; }

    // IParticipantVideo
    void ShowVideo(CClient& client) override;
    void HideVideo(CClient& client) override;
    void ShowAllVideo(bool show) override;

    // 'VIDS' from the application: show (nonzero) or hide every participant's video.
    void ListenToMessage(MessageT message, intptr_t parameter) override;
    // Once a second: the own-video notice follows the conference.
    void DoSpendTime() override;

    // The codec's name as a window shows it ("Motion JPEG", "H.263", "H.264", else the code).
    static QString CodecName(uint32_t wireCode);

private:
    // IVideoFrameObserver
    void VideoFrameDecoded(CClient& client, const CGWorld& image) override;
    bool VideoWindowWanted(CClient& client) override;
    void VideoImageChanged(CClient& client, CGWorld* image) override;

    // IConferenceObserver
    void ConferenceCreated(CConnection& session) override;
    void ConferenceClosing(CConnection& session) override;

    // IRosterObserver
    void ClientArrived(CClient&) override {}
    void ClientChanged(CClient& client) override;
    void ClientLeaving(CClient& client, ELeave reason) override;

    // IClientWindHost
    void ClientWindClosing(CClient& client) override;
    void ClientWindClicked(CClient& client) override;
    void ToggleCloseMyVideo(CClient& client) override;
    bool ExtendedMode() const override { return fExtendedMode; }
    std::string PicturesFolder() const override;

    CClientWind* Open(CClient& client);
    // Takes the window away without telling the participant (it is leaving).
    void Discard(CClient& client, bool fromItsClose = false);
    bool OwnVideoNeeded() const;

    CCommander* fSuperCommander;
    const IPreferences& fPreferences;
    const bool fExtendedMode;
    CConference* fConference = nullptr;
    CClientList* fRoster = nullptr;
    CColorBalance* fColorBalance = nullptr;
    std::function<void(CClient&)> fClicked;
    std::function<void(QWidget*)> fMade;
    std::string fPicturesFolder;
    CWindLocator fLocator;
    std::unordered_map<const CClient*, QPointer<CClientWind>> fWindows;
};
