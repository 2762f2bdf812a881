/*
 * Keeps one video window per participant in a map keyed by the participant, and discards it when
 * the participant leaves, the followed roster goes or the window closes. AttachConference hooks
 * this to the conference and follows its session's roster. AttachRoster makes this that roster's
 * video observer, so decoded frames, image changes and window requests arrive here and reach the
 * matching window. Open places each new window through the locator, and Discard frees its slot. A
 * once-a-second tick resets every window's own-video notice.
 */
#include "video/ui/CVideoWindows.h"

#include <QDir>
#include <QStandardPaths>

#include "foundation/CMutex.h"
#include "framework/FourCharCode.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/CClientVideoLink.h"
#include "session/OpenContinue.h"
#include "session/engine/CConference.h"
#include "session/engine/CConnection.h"
#include "settings/IPreferences.h"
#include "video/CodecCodes.h"
#include "video/ui/CColorBalance.h"

namespace {

constexpr MessageT kMsgShowAllVideo = MessageT(FourCC("VIDS"));

// True when the participant's stored info has the close-video flag set; ShowVideo then hides
// instead of opening, and ClientChanged closes an open window.
bool AsksToCloseVideo(const CClient& client) {
    return (client.GetStoredInfo().flags & kInfoCloseVideo) != 0;
}

}  // namespace

CVideoWindows::CVideoWindows(CCommander* superCommander, const IPreferences& preferences,
                             bool extendedMode)
    : fSuperCommander(superCommander), fPreferences(preferences), fExtendedMode(extendedMode) {
    // The destructor stops this tick first, so no DoSpendTime runs while windows are being
    // discarded.
    DoStartRepeating(1.0);
}

CVideoWindows::~CVideoWindows() {
    DoStopRepeating();
    // With a conference attached, this unhooks its observers and drops the followed roster,
    // discarding those participants' windows.
    AttachConference(nullptr);
}

void CVideoWindows::AttachConference(CConference* conference) {
    if (fConference) {
        // The old roster is dropped before the conference is unhooked, which clears its
        // participants' video observers and takes their windows.
        AttachRoster(nullptr);
        fConference->RemoveObserver(this);
        fConference->RemoveRosterObserver(this);
    }
    fConference = conference;
    if (!fConference)
        return;
    fConference->AddObserver(this);
    fConference->AddRosterObserver(this);
    // A session that already exists is picked up at once, the same way ConferenceCreated does
    // later.
    if (CConnection* session = fConference->Session())
        ConferenceCreated(*session);
}

void CVideoWindows::ConferenceCreated(CConnection& session) {
    AttachRoster(&session.Roster());
}

void CVideoWindows::ConferenceClosing(CConnection& session) {
    // Only the roster being followed is dropped; a closing session with another roster leaves the
    // windows alone.
    if (&session.Roster() == fRoster)
        AttachRoster(nullptr);
}

void CVideoWindows::AttachRoster(CClientList* roster) {
    // The same roster again does nothing, so its windows are not discarded and reopened.
    if (roster == fRoster)
        return;
    if (fRoster) {
        fRoster->SetVideoObserver(nullptr);
        fRoster->ForEach([this](CClient& client) {
            // Each participant's video observer is cleared before its window goes, so no later
            // frame is routed here for it.
            client.Video().SetObserver(nullptr);
            Discard(client);
        });
    }
    fRoster = roster;
    if (fRoster)
        fRoster->SetVideoObserver(this);
}

CClientWind* CVideoWindows::WindowOf(const CClient& client) const {
    const auto found = fWindows.find(&client);
    // A window that Qt already deleted leaves a null QPointer, so this also gives null for it.
    return found == fWindows.end() ? nullptr : found->second.data();
}

std::vector<CClientWind*> CVideoWindows::Windows() const {
    std::vector<CClientWind*> windows;
    for (const auto& [client, window] : fWindows) {
        // Skips entries whose window was deleted but whose map entry is still there.
        if (window)
            windows.push_back(window.data());
    }
    return windows;
}

QString CVideoWindows::CodecName(uint32_t wireCode) {
    // Upper- and lower-case spellings of a code give the same name, and 0 gives an empty name.
    switch (wireCode) {
        case codec::kMJPG:
        case codec::kMjpgLower:
            return QStringLiteral("Motion JPEG");
        case codec::kVX1K:
        case codec::kVx1kLower:
        case codec::kH263:
            return QStringLiteral("H.263");
        case codec::kAvc1:
        case codec::kAVC1:
            return QStringLiteral("H.264");
        case 0:
            return {};
        default:
            break;
    }
    QString text;
    // Any other code shows as its four bytes, high byte first, with each non-printable byte as
    // '?'; for example 0x41424300 gives "ABC?".
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = char((wireCode >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar('?');
    }
    return text;
}

bool CVideoWindows::OwnVideoNeeded() const {
    // False with no conference; otherwise it is whether the conference's own source is the default
    // one.
    return fConference && fConference->OwnSourceIsDefault();
}

CClientWind* CVideoWindows::Open(CClient& client) {
    // A window already open is returned, so ShowVideo and the decoder's requests never make two
    // windows for one participant.
    if (CClientWind* window = WindowOf(client))
        return window;
    // Starting values that the preferences may replace.
    int width = 160, height = 120;
    fPreferences.GetVideoSize(&width, &height);
    auto* window = new CClientWind(fSuperCommander, *this, client, QSize(width, height));
    window->SetCodecName(CodecName(client.Video().Video().GetDescription().codec));
    window->SetOwnVideoNotice(OwnVideoNeeded());
    // A decoder that already holds an image gives it to the window now, rather than at the next
    // image change.
    if (const CGWorld* image = client.Video().GetImage())
        window->SetupImage(const_cast<CGWorld*>(image));
    fWindows[&client] = window;
    if (fMade)
        fMade(window);
    // The slot is -1 when no slot is free, and the window then stays where it is; Discard gives
    // the slot back.
    window->SetSlot(fLocator.Position(window));
    window->show();  // without taking the focus: the front window stays in front
    client.SetHasVideoWindow(true);
    return window;
}

void CVideoWindows::Discard(CClient& client, bool fromItsClose) {
    const auto found = fWindows.find(&client);
    if (found == fWindows.end())
        return;
    // The entry is erased before the window is touched, so lookups made while it hides find it
    // gone.
    QPointer<CClientWind> window = found->second;
    fWindows.erase(found);
    // The colour-balance window stops pointing at this participant even when its window was
    // already deleted.
    if (fColorBalance && fColorBalance->GetClient() == &client)
        fColorBalance->SetClient(nullptr);
    // The window was already deleted, so only the map entry and the colour-balance link had to go.
    if (!window)
        return;
    fLocator.Closing(window, window->GetSlot());
    // The window lets go of the decoder's image before it is hidden or deleted.
    window->SetupImage(nullptr);
    window->hide();
    // A window in the middle of its own close goes once that is done.
    if (fromItsClose)
        window->deleteLater();
    else
        delete window.data();
}

void CVideoWindows::ShowVideo(CClient& client) {
    // A participant whose stored info asks to close video is hidden instead, and any window it has
    // is closed.
    if (AsksToCloseVideo(client)) {
        HideVideo(client);
        return;
    }
    // The window is already open and wanted, so it is only brought to the front.
    if (CClientWind* window = WindowOf(client); window && client.GetViewingWish()) {
        window->raise();
        window->activateWindow();
        return;
    }
    // Reached with no window, or with a window open while the wish is off; Open then returns the
    // window that is already there.
    client.SetViewingWish(true);
    Open(client);
    // A decoder that has its description starts now; otherwise the next one starts it.
    client.Video().Video().SetupVideo();
}

void CVideoWindows::HideVideo(CClient& client) {
    if (CClientWind* window = WindowOf(client)) {
        window->close();  // tells the participant through ClientWindClosing
        return;
    }
    // The wish is cleared here only when there is no window; with a window, the close path does
    // it.
    client.SetViewingWish(false);
}

void CVideoWindows::ShowAllVideo(bool show) {
    // With no roster there is nobody to show or hide.
    if (!fRoster)
        return;
    // Collected first: opening windows must not happen under the roster's lock.
    std::vector<CClient*> clients = fRoster->SortedClients();
    for (CClient* client : clients) {
        if (show)
            ShowVideo(*client);
        else
            HideVideo(*client);
    }
}

void CVideoWindows::ListenToMessage(MessageT message, intptr_t parameter) {
    if (message == kMsgShowAllVideo)
        ShowAllVideo(parameter != 0);
}

void CVideoWindows::DoSpendTime() {
    const bool needed = OwnVideoNeeded();
    // Every window's notice is set on every tick, not only when the state changes.
    for (CClientWind* window : Windows())
        window->SetOwnVideoNotice(needed);
}

void CVideoWindows::VideoFrameDecoded(CClient& client, const CGWorld&) {
    // Frames for a participant without a window are dropped.
    if (CClientWind* window = WindowOf(client))
        window->DrawFrame();
}

bool CVideoWindows::VideoWindowWanted(CClient& client) {
    // Open always returns a window, so every request from the decoder is answered true and a
    // window is opened.
    return Open(client) != nullptr;
}

void CVideoWindows::VideoImageChanged(CClient& client, CGWorld* image) {
    if (CClientWind* window = WindowOf(client)) {
        window->SetupImage(image);
        // The codec name is read again from the decoder's description at the time of the image
        // change.
        window->SetCodecName(CodecName(client.Video().Video().GetDescription().codec));
    }
}

void CVideoWindows::ClientChanged(CClient& client) {
    CClientWind* window = WindowOf(client);
    if (!window)
        return;
    // A participant that now asks to close its video has its window closed the way the user would
    // close it.
    if (AsksToCloseVideo(client)) {
        window->close();
        return;
    }
    window->UpdateTitle();
}

void CVideoWindows::ClientLeaving(CClient& client, ELeave) {
    // The observer is cleared first, so no frame for the leaving participant comes in afterwards;
    // the participant is not told.
    client.Video().SetObserver(nullptr);
    Discard(client);
}

void CVideoWindows::ClientWindClosing(CClient& client) {
    // The window is in the middle of its own close, so Discard defers its deletion.
    Discard(client, true);
    // Our next record tells the participant that we no longer watch it.
    client.WindowClosed();
}

void CVideoWindows::ClientWindClicked(CClient& client) {
    // A click points the colour-balance window at this participant; fClicked may be unset.
    if (fColorBalance)
        fColorBalance->SetClient(&client);
    if (fClicked)
        fClicked(client);
}

void CVideoWindows::ToggleCloseMyVideo(CClient& client) {
    // Ignored for participants that don't accept video closure; with no roster the change is made
    // without taking a lock.
    if (!client.AcceptsVidClosure())
        return;
    if (!fRoster) {
        client.DoCloseMyVid();
        return;
    }
    // The session thread reads the flag for our announcements under the roster's lock.
    CStMutex lock(fRoster->GetLock());
    client.DoCloseMyVid();
}

std::string CVideoWindows::PicturesFolder() const {
    // Uses the set folder, else the user's Pictures location; the result is empty when neither
    // exists or the folder can't be created.
    QString folder = QString::fromStdString(fPicturesFolder);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return folder.toStdString();
}
