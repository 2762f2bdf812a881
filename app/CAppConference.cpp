#include "app/CAppConference.h"

#include "app/CAppAudio.h"
#include "app/CAppChat.h"
#include "app/CMessageDialog.h"
#include "chat/core/CChatFilter.h"
#include "chat/ui/CTypingState.h"
#include "framework/FourCharCode.h"
#include "participants/CClientList.h"
#include "session/engine/CConnection.h"

namespace {

constexpr MessageT kMsgPreferencesChanged = static_cast<MessageT>(FourCC("PREF"));
constexpr MessageT kMsgFilterChanged = static_cast<MessageT>(FourCC("FILT"));

}  // namespace

CAppConference::CAppConference(const IPreferences& preferences)
    : fSettings(preferences),
      fAudio(std::make_unique<CAppAudio>()),
      fCore(std::make_unique<CConference>(fSettings, fMaxPacketLength)) {
    fCore->SetChat(this);
    fCore->AddObserver(this);
}

CAppConference::~CAppConference() {
    // The core closes its session (telling this object) while the speaker and chat still exist.
    fCore.reset();
}

void CAppConference::SetNoticeOwner(CCommander* owner) {
    if (!owner)
        fAudio->CloseNotice();
    fNoticeOwner = owner;
}

void CAppConference::ListenToMessage(MessageT message, intptr_t) {
    if (message == kMsgPreferencesChanged)
        fMaxPacketLength.SetMaxPacketLength(fSettings.PacketSize());
    // The roster's filter order and marks follow the chat filter.
    if (message == kMsgFilterChanged)
        if (CConnection* session = fCore->Session())
            session->Roster().ChatFilterChanged();
}

void CAppConference::ConferenceCreated(CConnection& session) {
    fCore->RemoveRosterObserver(fAudio->RosterObserver());
    fCore->RemoveRosterObserver(fChat);
    fAudio->Start(session);
    if (fAudio->IsPlaying())
        fCore->AddRosterObserver(fAudio->RosterObserver());
    if (fChat)
        fCore->AddRosterObserver(fChat);
}

void CAppConference::ConferenceStarting(const session_target_t& target) {
    fChatWaitsForChoice = !target.quick;
    if (fChat && !fChatWaitsForChoice)
        fChat->SessionStarted(target.description, target.host, target.conferenceId);
}

void CAppConference::ConferenceConnected(CConnection& session) {
    if (fChat && fChatWaitsForChoice)
        fChat->SessionStarted(session.GetDesc(), session.GetHost(), session.GetConferenceId());
    fChatWaitsForChoice = false;
    if (fNoticeOwner)
        fAudio->ShowProblem(fNoticeOwner);
}

void CAppConference::ConferenceClosing(CConnection&) {
    // The speaker closes before the roster goes: late audio of the old session is dropped.
    fAudio->Stop();
}

void CAppConference::ConferenceFailed(EConferenceEnd, std::string_view) {
    // A chat never told of the start has nothing to end.
    if (fChat && !fChatWaitsForChoice)
        fChat->SessionEnded();
    fChatWaitsForChoice = false;
}

void CAppConference::ConferenceClosed(EConferenceEnd, std::string_view) {
    if (fChat)
        fChat->SessionEnded();
}

void CAppConference::ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                              std::string_view text) {
    if (fChat)
        fChat->ChatSent(sender, recipient, text);
}

void CAppConference::ChatReceived(std::string_view sender,
                                  std::optional<std::string_view> recipient,
                                  std::string_view text) {
    if (fChat)
        fChat->ChatReceived(sender, recipient, text);
}

bool CAppConference::IsChatFiltered(std::string_view name) const {
    return fChat && fChat->Filter().IsFiltered(name);
}

void CAppConference::AddToChatFilter(std::string_view name) {
    if (fChat)
        fChat->Filter().Add(name);
}

bool CAppConference::IsTypingTo(std::string_view name) const {
    return fChat && fChat->Typing().IAmTyping(name);
}
