#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CPeriodical.h"
#include "foundation/CRefHolder.h"
#include "participants/CRosterObservers.h"
#include "participants/IRosterContext.h"
#include "session/CMaxPacketLength.h"
#include "session/engine/CConnection.h"
#include "session/engine/ConferenceEnd.h"
#include "session/engine/IChatSink.h"
#include "session/engine/IConferenceChat.h"
#include "session/engine/IConferenceHost.h"
#include "session/engine/IConferenceObserver.h"
#include "session/engine/IConferenceSettings.h"
#include "session/engine/ISessionHost.h"

// One conference from its start to its close, the same for the window and the headless
// client: it makes the session, starts it under the connection time-out, ends it on silence,
// refusal or address mismatch, closes it and keeps it draining for its last seconds, and tells
// its observers what happened. Programs keep no lifecycle of their own: they command it and
// answer its questions (IConferenceHost).
//
// Threads: everything here is for the main thread, except Cancel (any thread) and the roster
// context's chat answers, which the session thread asks through IConferenceChat.
class CConference : public CPeriodical,
                    private ISessionHost,
                    private IRosterContext,
                    private IChatSink {
public:
    CConference(IConferenceSettings& settings, CMaxPacketLength& maxPacketLength);
    ~CConference() override;
    CConference(const CConference&) = delete;
    CConference& operator=(const CConference&) = delete;

    // The program's answers, and its chat state; both outlive the conference or are unset.
    void SetHost(IConferenceHost* host) { fHost = host; }
    void SetChat(IConferenceChat* chat) { fChat = chat; }
    void AddObserver(IConferenceObserver* observer);
    void RemoveObserver(IConferenceObserver* observer);
    // Told about every session's participants.
    void AddRosterObserver(IRosterObserver* observer) { fRosterObservers.Add(observer); }
    void RemoveRosterObserver(IRosterObserver* observer) { fRosterObservers.Remove(observer); }

    // Our video source is the placeholder: nobody is asked for video then.
    void SetLocalSourceIsDefault(bool isDefault) { fLocalSourceIsDefault = isDefault; }
    bool OwnSourceIsDefault() const { return fLocalSourceIsDefault.load(); }
    // What the next session's records say we send (200 video, 0 nothing).
    void SetSendMode(uint8_t mode) { fSendMode = mode; }

    // Makes and starts a session as `nickname` (Mac Roman) and returns once it runs (0) or
    // could not start (-1, after ConferenceFailed). Refused while a session exists.
    int Start(const std::string& nickname, session_target_t target);
    // Answers a direct call: a session with the peer whose dotted address is `target.host`,
    // running at once (0) or failed (-1, after ConferenceFailed).
    int StartDirect(const std::string& nickname, session_target_t target);
    // Any thread: a start in progress gives up at its next idle call.
    void Cancel() { fCancel = true; }
    // Ends the session (our close record goes out three times) and keeps it draining. While a
    // start is in progress the start gives up instead, with this reason.
    void Close(EConferenceEnd reason = EConferenceEnd::kClosedByUser);
    // Quitting: closes and waits (bounded) until every closed session has drained.
    void Shutdown();

    CConnection* Session() const { return fSession.Get(); }
    bool HasSession() const { return static_cast<bool>(fSession); }
    bool IsStarting() const { return fStarting; }
    bool IsConnected() const { return fSession && !fStarting; }
    size_t DrainingCount() const { return fDraining.size(); }
    std::optional<std::string> MessageOfTheDay() const;

    void DoSpendTime() override;

private:
    int Begin(const std::string& nickname, session_target_t target, bool answering);
    static int StartIdler(void* self);
    int IdleWhileStarting();
    // `drainHere` drains on the calling thread (quitting) instead of a thread of its own.
    void EndSession(EConferenceEnd reason, std::string detail, bool failedStart,
                    bool drainHere = false);
    EConferenceEnd StartFailure(const CConnection& session) const;
    bool SessionTimedOut();
    void ReleaseDrained();
    void NoteEnd(EConferenceEnd reason, std::string detail);
    template <class Call>
    void Tell(Call call);

    // ISessionHost
    int ChooseConference(uint32_t address, uint16_t port, uint16_t* conferenceId, idle_func_t idle,
                         void* argument) override;
    void HostNotFound(std::string_view host) override;
    void ShowMessage(EMessage kind, std::string_view text) override;
    void DisconnectSoon() override;
    int AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress) override;
    void ShowClientList() override;

    // IRosterContext; the chat answers and LocalSourceIsDefault also from the session thread.
    int ClientTTLSeconds() const override { return fSettings.ClientTTLSeconds(); }
    bool AutoOpenVideo() const override { return fSettings.AutoOpenVideo(); }
    bool AutoFilterChat() const override { return fSettings.AutoFilterChat(); }
    bool TypingIndicator() const override { return fTypingIndicator.load(); }
    bool IsChatFiltered(std::string_view name) const override;
    void AddToChatFilter(std::string_view name) override;
    bool LocalSourceIsDefault() const override { return fLocalSourceIsDefault.load(); }
    bool IsTypingTo(const CClient& client) const override;
    size_t ParticipantLimit() const override { return fSettings.ParticipantLimit(); }
    uint32_t LoadSortOrder() const override { return fSettings.LoadSortOrder(); }
    void SaveSortOrder(uint32_t order) override { fSettings.SaveSortOrder(order); }

    // IChatSink
    void ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                  std::string_view text) override;
    void ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                      std::string_view text) override;

    // Writes the one diagnostics line when a roster reaches its participant limit.
    class CLimitLog : public IRosterObserver {
    public:
        void ClientArrived(CClient&) override {}
        void ClientChanged(CClient&) override {}
        void ClientLeaving(CClient&, ELeave) override {}
        void ParticipantLimitReached(size_t limit) override;
    };

    IConferenceSettings& fSettings;
    CMaxPacketLength& fMaxPacketLength;
    IConferenceHost* fHost = nullptr;
    std::atomic<IConferenceChat*> fChat{nullptr};
    std::vector<IConferenceObserver*> fObservers;
    CLimitLog fLimitLog;
    CRosterObservers fRosterObservers;
    std::atomic<bool> fLocalSourceIsDefault{true};
    std::atomic<bool> fTypingIndicator{false};  // the preference, as the session thread sees it
    uint8_t fSendMode = 0;

    CRefHolder<CConnection> fSession;
    // Closed sessions still draining on their own thread; each is released on the main
    // thread once the drain let go of it.
    std::vector<CRefHolder<CConnection>> fDraining;
    std::string fDescription;

    // The start in progress.
    bool fStarting = false;
    std::atomic<bool> fCancel{false};
    bool fStartTimedOut = false;
    int64_t fStartMs = 0;
    int fConnectTimeout = 0;
    // An end the session asked for (refusal, mismatch) or a cause found while starting.
    bool fDisconnectSoon = false;
    EConferenceEnd fPendingEnd = EConferenceEnd::kNone;
    std::string fPendingDetail;
    // What the running session had received when last looked at, and when that changed.
    uint32_t fSeenPackets = 0;
    int64_t fLastReceiveMs = 0;
};
