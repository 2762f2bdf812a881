/*
 * Runs one conference session at a time for the user interface. Start or StartDirect creates a
 * CConnection and runs its start synchronously, while IdleWhileStarting polls for cancel and
 * time-out; observers hear of creation, start, connection or failure. The same object serves as
 * the session's host, roster context and chat sink, so refusals, disconnect requests and chat
 * reach the observers through here. The first end reason noted is held in fPendingEnd until
 * EndSession uses it, and the main thread's DoSpendTime acts on DisconnectSoon and on receive
 * time-outs. Ended sessions drain separately and stay in fDraining until only this object still
 * holds them.
 */
#include "session/engine/CConference.h"

#include <algorithm>
#include <cstdio>

#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "session/NetUtils.h"

namespace {

constexpr int kDrainWaitStepMs = 20;

// Reflector texts end up in the diagnostics file: keep them on one printable line.
std::string OneLine(std::string_view text) {
    // The text is cut to 200 bytes, then every control byte and DEL becomes a space, so "a\nb"
    // logs as "a b". Bytes from 0x80 up are kept.
    std::string line(text.substr(0, 200));
    for (char& c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = ' ';
    }
    return line;
}

}  // namespace

CConference::CConference(IConferenceSettings& settings, CMaxPacketLength& maxPacketLength)
    : fSettings(settings), fMaxPacketLength(maxPacketLength) {
    // Registers the limit log, so a reached participant limit is written to stderr.
    fRosterObservers.Add(&fLimitLog);
    DoStartRepeating(0);
}

CConference::~CConference() {
    // Ends any live session and waits for earlier drains before the repeating stops.
    Shutdown();
    DoStopRepeating();
}

void CConference::AddObserver(IConferenceObserver* observer) {
    // Null and already-added observers are ignored, so each observer is told once per event.
    if (observer && std::find(fObservers.begin(), fObservers.end(), observer) == fObservers.end())
        fObservers.push_back(observer);
}

void CConference::RemoveObserver(IConferenceObserver* observer) {
    std::erase(fObservers, observer);
}

template <class Call>
void CConference::Tell(Call call) {
    // An observer may remove itself while being told.
    const std::vector<IConferenceObserver*> observers = fObservers;
    for (IConferenceObserver* observer : observers)
        call(*observer);
}

std::optional<std::string> CConference::MessageOfTheDay() const {
    if (!fSession)
        return std::nullopt;
    return fSession->GetMessageOfTheDay();
}

void CConference::CLimitLog::ParticipantLimitReached(size_t limit) {
    std::fprintf(stderr,
                 "zorvi: the conference reached %zu participants: announcements from new "
                 "addresses are dropped\n",
                 limit);
    std::fflush(stderr);
}

// Starting ------------------------------------------------------------------------------------

int CConference::Start(const std::string& nickname, session_target_t target) {
    return Begin(nickname, std::move(target), false);
}

int CConference::StartDirect(const std::string& nickname, session_target_t target) {
    // An answered call is direct and quick, and starts with StartDirectConnect rather than the
    // idler-driven StartSession.
    target.direct = true;
    target.quick = true;
    return Begin(nickname, std::move(target), true);
}

int CConference::Begin(const std::string& nickname, session_target_t target, bool answering) {
    // Only one live session is allowed: a second start fails and leaves the existing session
    // untouched.
    if (fSession)
        return -1;
    // Resets everything the previous session could have left, so its end reason and flags do not
    // carry over into this one.
    fCancel = false;
    fStartTimedOut = false;
    fDisconnectSoon = false;
    fPendingEnd = EConferenceEnd::kNone;
    fPendingDetail.clear();
    fDescription = target.description;
    fTypingIndicator = fSettings.TypingIndicator();

    // The session keeps its construction reference for itself until its drain ends; the
    // holder shares one of its own.
    fSession = CRefHolder<CConnection>::Share(
        new CConnection(*this, fSettings, *this, *this, fMaxPacketLength, nickname, target));
    // Roster events go to fRosterObservers, which includes the limit log.
    fSession->SetSendMode(fSendMode);
    fSession->Roster().SetObserver(&fRosterObservers);
    Tell([&](IConferenceObserver& o) { o.ConferenceCreated(*fSession); });

    // While fStarting is set, Close and DisconnectSoon only record a reason and set fCancel, which
    // the idler turns into a stopped start.
    fStarting = true;
    fStartMs = NowMillis();
    fConnectTimeout = fSettings.ConnectionTimeoutSeconds();
    Tell([&](IConferenceObserver& o) { o.ConferenceStarting(target); });
    const int result =
        answering ? fSession->StartDirectConnect() : fSession->StartSession(StartIdler, this);
    fStarting = false;

    if (result != 0) {
        // A refusal noted during the start takes precedence over the cancel it causes.
        const EConferenceEnd reason = StartFailure(*fSession);
        EndSession(reason, fPendingDetail, true);
        return -1;
    }
    // The packet baseline and receive time start here, so the session time-out counts from the
    // connection and not from Begin.
    fSeenPackets = fSession->GetNetStats().recvPackets;
    fLastReceiveMs = NowMillis();
    Tell([&](IConferenceObserver& o) { o.ConferenceConnected(*fSession); });
    // A refusal or mismatch that came with the first datagrams ends the session at once.
    if (fDisconnectSoon)
        CRepeaterLoop::Main().Wake();
    return 0;
}

int CConference::StartIdler(void* self) {
    return static_cast<CConference*>(self)->IdleWhileStarting();
}

int CConference::IdleWhileStarting() {
    if (fCancel)
        return 1;
    // Whole seconds since the start, which ChooseConference resets. The host sees them capped at
    // the time-out.
    const int elapsed = int((NowMillis() - fStartMs) / 1000);
    if (fHost && fHost->IdleWhileStarting(std::min(elapsed, fConnectTimeout), fConnectTimeout))
        return 1;
    // Checked again because the host's idle call may itself close the conference or ask for a
    // disconnect.
    if (fCancel)
        return 1;
    if (elapsed >= fConnectTimeout) {
        fStartTimedOut = true;
        return 1;
    }
    return 0;
}

EConferenceEnd CConference::StartFailure(const CConnection& session) const {
    // The order is: an end noted here, then the session's own failure, then a time-out as no
    // answer. Anything else counts as a cancel.
    if (fPendingEnd != EConferenceEnd::kNone)
        return fPendingEnd;
    if (session.GetStartFailure() != EConferenceEnd::kNone)
        return session.GetStartFailure();
    return fStartTimedOut ? EConferenceEnd::kNoAnswer : EConferenceEnd::kCancelled;
}

void CConference::NoteEnd(EConferenceEnd reason, std::string detail) {
    // The first cause wins: a refusal is not turned into a cancel by the disconnect it asks.
    if (fPendingEnd != EConferenceEnd::kNone)
        return;
    fPendingEnd = reason;
    fPendingDetail = std::move(detail);
}

// Closing -------------------------------------------------------------------------------------

void CConference::Close(EConferenceEnd reason) {
    if (!fSession)
        return;
    // Begin is still inside the session's start, so the close is only noted. The idler's next call
    // stops the start, and Begin then ends the session with this reason.
    if (fStarting) {
        NoteEnd(reason, {});
        fCancel = true;
        return;
    }
    EndSession(reason, fPendingDetail, false);
}

void CConference::EndSession(EConferenceEnd reason, std::string detail, bool failedStart,
                             bool drainHere) {
    // Moving the holder out first empties fSession, so a nested Close or EndSession from an
    // observer finds nothing to end.
    CRefHolder<CConnection> session = std::move(fSession);
    if (!session)
        return;
    Tell([&](IConferenceObserver& o) { o.ConferenceClosing(*session); });
    // The roster goes with the close; its participants leave as the session ends. Quitting
    // drains on this thread, so nothing of the session outlives the program; otherwise the
    // drain runs on its own thread and the next passes release the session.
    session->Close(!drainHere);
    // The session stays in fDraining until ReleaseDrained finds this holder alone.
    if (!drainHere)
        fDraining.push_back(std::move(session));
    // The pending state is cleared so the next session starts without it.
    fDisconnectSoon = false;
    fPendingEnd = EConferenceEnd::kNone;
    fPendingDetail.clear();

    // The detail follows ": " only when present, so an empty detail leaves no trailing separator.
    std::fprintf(stderr, "zorvi: session with \"%s\" %s: %s%s%s\n", OneLine(fDescription).c_str(),
                 failedStart ? "could not start" : "ended", ConferenceEndName(reason),
                 detail.empty() ? "" : ": ", OneLine(detail).c_str());
    std::fflush(stderr);
    if (failedStart)
        Tell([&](IConferenceObserver& o) { o.ConferenceFailed(reason, detail); });
    else
        Tell([&](IConferenceObserver& o) { o.ConferenceClosed(reason, detail); });
}

void CConference::Shutdown() {
    // During a start, the session is left for Begin to end.
    if (fSession && !fStarting)
        EndSession(EConferenceEnd::kClosedByUser, {}, false, true);
    // Earlier sessions get a bounded wait, counted in steps rather than on the clock, which a
    // test may hold still; one still draining then ends on its own thread.
    const int steps = (CConnection::kDrainSeconds + 1) * 1000 / kDrainWaitStepMs;
    // Each step is 20 ms, so the wait covers kDrainSeconds plus one second. It stops early once
    // every draining session has been released.
    for (int step = 0; step < steps && !fDraining.empty(); ++step) {
        ReleaseDrained();
        if (!fDraining.empty())
            msleep(kDrainWaitStepMs);
    }
    // Anything still draining is dropped here and finishes on its own thread.
    fDraining.clear();
}

void CConference::ReleaseDrained() {
    std::erase_if(fDraining, [](const CRefHolder<CConnection>& session) {
        // A count of 1 means this holder is the only reference left.
        return session->GetRefCount() <= 1;
    });
}

// The main thread's pass -----------------------------------------------------------------------

bool CConference::SessionTimedOut() {
    // Before the connection is made, the start time-out applies instead.
    if (!fSession->IsConnected())
        return false;
    const uint32_t packets = fSession->GetNetStats().recvPackets;
    const int64_t now = NowMillis();
    if (packets != fSeenPackets) {
        fSeenPackets = packets;
        fLastReceiveMs = now;
        return false;
    }
    // No time-out set means none: a zero must not end every session at once.
    const int timeout = fSettings.SessionTimeoutSeconds();
    // With a 30 s time-out, a last new packet at 10000 ms and now at 40000 ms, 30000 >= 30000 ends
    // the session.
    return timeout > 0 && now - fLastReceiveMs >= int64_t(timeout) * 1000;
}

void CConference::DoSpendTime() {
    // Drained sessions are released on every pass, even when no session is live.
    if (!fDraining.empty())
        ReleaseDrained();
    // During a start, Begin owns the session.
    if (!fSession || fStarting)
        return;
    fTypingIndicator = fSettings.TypingIndicator();
    if (fDisconnectSoon) {
        // A disconnect request with no reason noted counts as the remote side closing.
        const EConferenceEnd reason =
            fPendingEnd != EConferenceEnd::kNone ? fPendingEnd : EConferenceEnd::kRemoteClosed;
        EndSession(reason, fPendingDetail, false);
        return;
    }
    if (SessionTimedOut())
        EndSession(EConferenceEnd::kTimedOut, {}, false);
}

// The session's host ----------------------------------------------------------------------------

int CConference::ChooseConference(uint32_t address, uint16_t port, uint16_t* conferenceId,
                                  idle_func_t idle, void* argument) {
    // Without a host, the conference id stays untouched and 0 goes back to the session.
    if (!fHost)
        return 0;
    const int result = fHost->ChooseConference(address, port, fSettings.BindAddress(), conferenceId,
                                               idle, argument);
    // The time the user took to choose does not count against the reflector's answer.
    fStartMs = NowMillis();
    return result;
}

void CConference::HostNotFound(std::string_view host) {
    NoteEnd(EConferenceEnd::kHostNotFound, std::string(host));
}

void CConference::ShowMessage(EMessage kind, std::string_view text) {
    // A refusal both records the end reason and is shown to observers; every other kind is shown
    // as a message of the day.
    if (kind == EMessage::kRefusal)
        NoteEnd(EConferenceEnd::kRefused, std::string(text));
    const auto notice = kind == EMessage::kRefusal ? IConferenceObserver::ENotice::kRefusal
                                                   : IConferenceObserver::ENotice::kMessageOfTheDay;
    Tell([&](IConferenceObserver& o) { o.ConferenceNotice(notice, text); });
}

void CConference::DisconnectSoon() {
    fDisconnectSoon = true;
    // During a start, this also stops the start loop through the idler.
    if (fStarting)
        fCancel = true;
    CRepeaterLoop::Main().Wake();
}

int CConference::AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress) {
    // Either answer ends the session: the user connects again with the right address.
    NoteEnd(EConferenceEnd::kAddressMismatch, AddressToDotted(reportedAddress));
    if (!fHost)
        return IConferenceHost::kAnswerCancel;
    return fHost->AskAddressMismatch(publicAddress, reportedAddress, fDescription);
}

void CConference::ShowClientList() {
    Tell([](IConferenceObserver& o) { o.ConferenceShowParticipants(); });
}

// Roster context ------------------------------------------------------------------------------

bool CConference::IsChatFiltered(std::string_view name) const {
    // fChat may be unset, in which case no name is filtered and nobody counts as being typed to.
    IConferenceChat* chat = fChat.load();
    return chat && chat->IsChatFiltered(name);
}

void CConference::AddToChatFilter(std::string_view name) {
    if (IConferenceChat* chat = fChat.load())
        chat->AddToChatFilter(name);
}

bool CConference::IsTypingTo(const CClient& client) const {
    IConferenceChat* chat = fChat.load();
    return chat && chat->IsTypingTo(client.GetUserName());
}

// Chat ----------------------------------------------------------------------------------------

void CConference::ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                           std::string_view text) {
    // Chat events reach every observer through Tell, so an observer may remove itself while
    // handling one.
    Tell([&](IConferenceObserver& o) { o.ChatSent(sender, recipient, text); });
}

void CConference::ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                               std::string_view text) {
    Tell([&](IConferenceObserver& o) { o.ChatReceived(sender, recipient, text); });
}
