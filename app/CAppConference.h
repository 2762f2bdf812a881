#pragma once

#include <memory>

#include "app/CAppConferenceSettings.h"
#include "app/ConferenceEndText.h"
#include "framework/LListener.h"
#include "session/CMaxPacketLength.h"
#include "session/engine/CConference.h"
#include "session/engine/IConferenceChat.h"
#include "session/engine/IConferenceObserver.h"

class CAppAudio;
class CAppChat;
class CAppVideo;
class CCommander;
class IPreferences;

// The application's conference: the core with the settings it reads, and what it feeds — the
// chat (its window, log, filter and typing state) and the speaker. Windows observe the core
// and command it; none of them owns a session or media. Main thread, except the chat answers
// (IConferenceChat), which the chat filter and typing state give under their own locks.
class CAppConference : private IConferenceObserver, private IConferenceChat, public LListener {
public:
    // `preferences` outlives the conference.
    explicit CAppConference(const IPreferences& preferences);
    ~CAppConference() override;
    CAppConference(const CAppConference&) = delete;
    CAppConference& operator=(const CAppConference&) = delete;

    CConference& Core() { return *fCore; }
    CAppAudio& Audio() { return *fAudio; }
    CAppVideo& Video() { return *fVideo; }
    // Where chat goes and whom to filter; without it chat is only carried.
    void SetChat(CAppChat* chat) { fChat = chat; }

    // 'PREF': the packet size may have changed.
    void ListenToMessage(MessageT message, intptr_t parameter) override;

private:
    // IConferenceObserver
    void ConferenceCreated(CConnection& session) override;
    void ConferenceStarting(const session_target_t& target) override;
    void ConferenceConnected(CConnection& session) override;
    void ConferenceNotice(ENotice kind, std::string_view text) override;
    void ConferenceClosing(CConnection& session) override;
    void ConferenceFailed(EConferenceEnd reason, std::string_view detail) override;
    void ConferenceClosed(EConferenceEnd reason, std::string_view detail) override;
    void TellPendingMotd();
    // Writes why the session ended (or never started) into the chat.
    void TellEnd(EConferenceEnd reason, std::string_view detail);
    void ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                  std::string_view text) override;
    void ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                      std::string_view text) override;

    // IConferenceChat
    bool IsChatFiltered(std::string_view name) const override;
    void AddToChatFilter(std::string_view name) override;
    bool IsTypingTo(std::string_view name) const override;

    CAppConferenceSettings fSettings;
    CMaxPacketLength fMaxPacketLength;
    std::unique_ptr<CAppAudio> fAudio;  // the speaker while connected
    std::unique_ptr<CAppVideo> fVideo;  // our own picture; made once the core exists
    CAppChat* fChat = nullptr;
    std::string fPendingMotd;            // a message of the day that came before the connection
    end_context_t fEndContext;           // what the chat says about the session's end
    std::unique_ptr<CConference> fCore;  // last member: it closes before the others go
};
