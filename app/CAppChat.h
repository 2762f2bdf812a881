#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chat/core/ChatServices.h"
#include "framework/FrameworkTypes.h"
#include "framework/LListener.h"
#include "participants/IRosterObserver.h"
#include "session/engine/IChatSink.h"

class CChatFilter;
class CChatLog;
class CChatStyle;
class CChatWind;
class CClient;
class CCommander;
class CConnection;
class CDenyList;
class CFontHandler;
class CPreferences;
class CSmilies;
class CSpellService;
class CAppSpeech;
class CScriptTranslator;
class CTranslateWind;
class CTypingState;
class IChatSettings;
class IPreferences;

// The application's chat: the chat window and everything behind it (filter, deny list,
// keyword styles, emoticons, spelling, the log of the running session). The main window
// hands it the session's chat lines and roster changes and asks it whom to filter and to
// whom the user is typing; the chat input sends through it.
class CAppChat : public IChatSink, public IRosterObserver, private IChatHost, private LListener {
public:
    // Commands the application passes on (with a participant's name as parameter for 11002
    // and 11004, a length-prefixed string).
    enum : CommandT {
        kCommandViewChatLog = 1027,
        kCommandShowFonts = 1030,
        kCommandChatTarget = 11002,
        kCommandPublicChat = 11003,
        kCommandToggleFilter = 11004,
        kCommandEditFilter = 11005,
        kCommandEditStyles = 11006,
        kCommandEditDenyList = 11007,
        kCommandShowTranslation = 10016,
        kCommandEditVoices = 11010,
    };

    // The running session, or none (asked whenever the input sends or completes a name).
    using SessionSource = std::function<CConnection*()>;

    // `preferences` outlives the chat (the chat marker, logging, the log viewer).
    CAppChat(CCommander* superCommander, const IPreferences& preferences, SessionSource session);
    ~CAppChat() override;
    CAppChat(const CAppChat&) = delete;
    CAppChat& operator=(const CAppChat&) = delete;

    CChatWind* Window() const { return fWindow.get(); }
    CTranslateWind* TranslateWindow() const { return fTranslateWind.get(); }
    CAppSpeech& Speech() { return *fSpeech; }
    CChatFilter& Filter() { return *fFilter; }
    CDenyList& DenyList() { return *fDenyList; }
    CTypingState& Typing() { return *fTyping; }

    // The story of a session in the transcript, so the user always sees what is happening
    // and why it ended. Starting says "Connecting to"; only an answer from the reflector
    // writes the connection line, fills the header and opens the log of reflector `name`.
    // Texts are MacRoman, like the transcript.
    void SessionStarting(std::string_view name, std::string_view host, int conferenceId);
    // The conference the session joined (chosen by the user when the start let them).
    void SessionConnected(std::string_view name, std::string_view host, int conferenceId);
    void SessionStatus(std::string_view text);
    // The session ended or never started; `why` says which.
    void SessionEnded(std::string_view why);

    // The participant typed chat goes to privately; none for everybody.
    const std::optional<std::string>& GetChatTarget() const { return fTarget; }

    // Whether the user is typing to this participant (its announced entry says so).
    bool IsTypingTo(const CClient& client) const;

    // 1027, 1030, 10016, 11002 to 11007, 11010; false for other commands.
    bool ObeyCommand(CommandT command, void* parameter);

    // Saves the window's settings (at quit).
    void SaveSettings();

    // IChatSink
    void ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                  std::string_view text) override;
    void ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                      std::string_view text) override;

    // IRosterObserver
    void ClientArrived(CClient& client) override;
    void ClientChanged(CClient&) override {}
    void ClientLeaving(CClient& client, ELeave reason) override;

private:
    void ShowAndLog(bool received, std::string_view sender,
                    std::optional<std::string_view> recipient, std::string_view text);
    void ToggleTarget(std::string_view name);

    // IChatHost
    bool HasSession() const override;
    std::optional<std::string> CompleteName(std::string_view prefix) const override;
    bool KnowsParticipant(std::string_view name) const override;
    std::optional<std::string> ChatTarget() const override { return fTarget; }
    void SetChatTarget(std::optional<std::string_view> name) override;
    void SendChat(std::optional<std::string_view> target, std::string_view text) override;
    std::string OwnNickname() const override;

    // LListener: the window's EMOT button.
    void ListenToMessage(MessageT message, intptr_t parameter) override;

    const IPreferences& fPreferences;
    SessionSource fSession;
    std::unique_ptr<CPreferences> fLegacy;
    std::unique_ptr<IChatSettings> fSettings;
    std::unique_ptr<CTypingState> fTyping;
    std::unique_ptr<CChatFilter> fFilter;
    std::unique_ptr<CDenyList> fDenyList;
    std::unique_ptr<CChatStyle> fStyles;
    std::unique_ptr<CSpellService> fSpelling;
    std::unique_ptr<CFontHandler> fFonts;
    std::unique_ptr<CSmilies> fSmilies;
    std::unique_ptr<CChatLog> fLog;
    std::unique_ptr<CScriptTranslator> fTranslator;
    std::unique_ptr<CAppSpeech> fSpeech;
    std::unique_ptr<CChatWind> fWindow;
    std::unique_ptr<CTranslateWind> fTranslateWind;  // window 169, a copy of all chat
    std::optional<std::string> fTarget;
    // The running session's reflector name, host and conference (for its closing lines).
    std::string fSessionName;
    std::string fSessionHost;
    int fConferenceId = 0;
    bool fSessionConnected = false;  // the reflector answered this session
};
