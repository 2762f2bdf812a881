#include "app/CAppConference.h"

#include "app/AppStrings.h"
#include "app/CAppAudio.h"
#include "app/CAppChat.h"
#include "app/CAppVideo.h"
#include "app/ConferenceEndText.h"
#include "chat/core/CChatFilter.h"
#include "chat/ui/CTypingState.h"
#include "foundation/MacRoman.h"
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
    fVideo = std::make_unique<CAppVideo>(*fCore, preferences);
    fCore->SetChat(this);
    fCore->AddObserver(this);
}

CAppConference::~CAppConference() {
    // The core closes its session (telling this object) while the speaker and chat still exist.
    fCore.reset();
}

void CAppConference::ListenToMessage(MessageT message, intptr_t) {
    if (message == kMsgPreferencesChanged) {
        fMaxPacketLength.SetMaxPacketLength(fSettings.PacketSize());
        fVideo->PreferencesChanged();
    }
    // The roster's filter order and marks follow the chat filter.
    if (message == kMsgFilterChanged)
        if (CConnection* session = fCore->Session())
            session->Roster().ChatFilterChanged();
}

void CAppConference::ConferenceCreated(CConnection& session) {
    fCore->RemoveRosterObserver(fAudio->RosterObserver());
    fCore->RemoveRosterObserver(fChat);
    fVideo->SessionCreated(session);
    fAudio->Start(session);
    if (fAudio->IsPlaying())
        fCore->AddRosterObserver(fAudio->RosterObserver());
    if (fChat)
        fCore->AddRosterObserver(fChat);
}

void CAppConference::ConferenceStarting(const session_target_t& target) {
    fPendingMotd.clear();
    fEndContext = {target.description, target.host, fSettings.ConnectionTimeoutSeconds(),
                   fSettings.SessionTimeoutSeconds()};
    if (fChat)
        fChat->SessionStarting(target.description, target.host, target.conferenceId);
}

void CAppConference::ConferenceConnected(CConnection& session) {
    if (!fChat)
        return;
    // A start that let the user choose the conference tells the chat the one chosen.
    fChat->SessionConnected(session.GetDesc(), session.GetHost(), session.GetConferenceId());
    TellPendingMotd();
    if (const std::string problem = fAudio->TakeProblemToTell(); !problem.empty())
        fChat->SessionStatus(Utf8ToMacRoman(problem));
}

void CAppConference::ConferenceNotice(ENotice kind, std::string_view text) {
    // A refusal is told with the end it brings; the message of the day closes itself after a
    // while, so the transcript keeps it.
    if (!fChat || kind != ENotice::kMessageOfTheDay)
        return;
    fPendingMotd = getrestring(CAppStrings::kList, CAppStrings::kMotdTitle) +
                   fEndContext.sessionName + ": " + std::string(text);
    // It often comes with the reflector's first answer: told after the connection line.
    if (fCore->IsConnected())
        TellPendingMotd();
}

void CAppConference::TellPendingMotd() {
    if (fPendingMotd.empty())
        return;
    fChat->SessionStatus(fPendingMotd);
    fPendingMotd.clear();
}

void CAppConference::ConferenceClosing(CConnection&) {
    // The speaker closes before the roster goes: late audio of the old session is dropped.
    fAudio->Stop();
    fVideo->SessionClosing();
}

void CAppConference::ConferenceFailed(EConferenceEnd reason, std::string_view detail) {
    TellEnd(reason, detail);
}

void CAppConference::ConferenceClosed(EConferenceEnd reason, std::string_view detail) {
    TellEnd(reason, detail);
}

void CAppConference::TellEnd(EConferenceEnd reason, std::string_view detail) {
    if (!fChat)
        return;
    const QString why = ConferenceEndChatLine(reason, detail, fEndContext);
    fChat->SessionEnded(Utf8ToMacRoman(why.toStdString()));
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
