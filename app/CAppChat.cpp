/*
 * Builds the chat window and the services behind it, then routes session events, chat lines and
 * roster changes into the window, the translation window and the log. The constructor makes every
 * service first and hands them to the window as raw pointers in a services record, so the
 * destructor must reset both windows before those services go. Session callbacks keep the
 * reflector name, host, conference and a connected flag, so the closing lines written at the end
 * match what the connection opened. The IChatHost methods call the session source each time, so
 * they see whichever session is running then, or none.
 */
#include "app/CAppChat.h"

#include <QObject>

#include "app/CAppSpeech.h"
#include "app/desktop/Desktop.h"
#include "chat/core/CChatFilter.h"
#include "chat/core/CChatLog.h"
#include "chat/core/CChatStyle.h"
#include "chat/core/CDenyList.h"
#include "chat/core/FontFamilies.h"
#include "chat/dialogs/CChatStyleWind.h"
#include "chat/dialogs/CFilterWind.h"
#include "chat/dialogs/ChatLogViewer.h"
#include "chat/emoticons/CSmilies.h"
#include "chat/spelling/CSpellService.h"
#include "chat/spelling/SpellCheck.h"
#include "chat/translate/CScriptTranslator.h"
#include "chat/ui/CChatSettingsStores.h"
#include "chat/ui/CChatWind.h"
#include "chat/ui/CFontHandler.h"
#include "chat/ui/CTranslateWind.h"
#include "chat/ui/CTypingState.h"
#include "framework/FourCharCode.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "session/engine/CConnection.h"
#include "settings/CPref.h"
#include "settings/CPreferences.h"
#include "settings/IPreferences.h"

namespace {

// Compared in ListenToMessage; any other message is ignored there.
constexpr MessageT kMsgEmoticons = static_cast<MessageT>(FourCC("EMOT"));

// A participant's name from a command's parameter (a length-prefixed string).
std::string_view PrefixedName(const void* parameter) {
    if (!parameter)
        return {};
    // The first byte is the length and the name follows without a terminator: the bytes
    // {3,'B','o','b'} give "Bob". A null parameter gives an empty view, which the command handlers
    // treat as nothing to do.
    const auto* bytes = static_cast<const unsigned char*>(parameter);
    return {reinterpret_cast<const char*>(bytes + 1), bytes[0]};
}

}  // namespace

// The stores that take *fLegacy rely on fLegacy being declared, and so built, before them. The
// chat-marker lambda holds the preferences by reference, so they must outlive this object.
CAppChat::CAppChat(CCommander* superCommander, const IPreferences& preferences,
                   SessionSource session)
    : fPreferences(preferences),
      fSession(std::move(session)),
      fLegacy(std::make_unique<CPreferences>()),
      fSettings(std::make_unique<CChatSettingsStores<CPrefStore, CPreferences>>(
          CPref::Store(), *fLegacy, [&preferences] { return int(preferences.GetChatMarker()); })),
      fTyping(std::make_unique<CTypingState>()),
      fFilter(std::make_unique<CChatFilter>(CPref::Store(), *fLegacy)),
      fDenyList(std::make_unique<CDenyList>(*fLegacy)),
      fStyles(std::make_unique<CChatStyle>(CPref::Store(), *fLegacy)),
      fSpelling(std::make_unique<CSpellService>()),
      fFonts(std::make_unique<CFontHandler>()),
      fTranslator(std::make_unique<CScriptTranslator>(CScriptTranslator::BundledScript())),
      fSpeech(std::make_unique<CAppSpeech>(*fLegacy)) {
    // The filter and the deny list share one name dialog, told apart by its dialog ID. Each editor
    // captures the commander so its dialog opens under it.
    fFilter->SetEditor([superCommander](std::vector<user_name_t>* names) {
        return CFilterWind::EditNames(CFilterWind::kFilterDialogID, names, superCommander);
    });
    fDenyList->SetEditor([superCommander](std::vector<user_name_t>* names) {
        return CFilterWind::EditNames(CFilterWind::kDenyDialogID, names, superCommander);
    });
    fStyles->SetEditor(
        [superCommander](std::vector<keyword_style_t>* records, const TextStyle& defaultStyle) {
            return CChatStyleWind::EditStyles(records, defaultStyle, superCommander);
        });
    // Chat goes on without marks when the module or its dictionary is missing.
    InitSpellCheck();
    // The window does not exist yet here, since it is made at the end of the constructor. The
    // check keeps an emoticon choice from touching a window that is missing or already reset.
    fSmilies = CSmilies::Create([this](const std::string& code) {
        if (fWindow)
            fWindow->InsertInput(code);
    });

    // The log gets the same filter object the window gets.
    CChatLog::Settings logSettings;
    logSettings.filter = fFilter.get();
    fLog = std::make_unique<CChatLog>(preferences, std::move(logSettings));

    // Every pointer in this record points at a member of this object, which must outlive the
    // window that holds the record.
    CChatWindServices services;
    services.typing = fTyping.get();
    services.settings = fSettings.get();
    services.filter = fFilter.get();
    services.keywordStyles = fStyles.get();
    services.emoticons = fSmilies.get();
    services.spelling = fSpelling.get();
    services.fontHandler = fFonts.get();
    services.openLink = [](const std::string& url) { open_url(url.c_str()); };
    services.translator = fTranslator.get();
    // Without speech the two callbacks stay empty, so the window is not given a way to speak.
    if (fSpeech->IsAvailable()) {
        services.speak = [this](std::string_view name, std::string_view text) {
            fSpeech->SpeakText(name, text);
        };
        services.stopSpeech = [this] { fSpeech->StopSpeaking(); };
    }
    fWindow = std::make_unique<CChatWind>(superCommander, services);
    fWindow->LinkMainWind(this, this);
    fTranslateWind =
        std::make_unique<CTranslateWind>(superCommander, *fTranslator, fSettings.get());
}

CAppChat::~CAppChat() {
    // The windows first: their panes and workers still use the services below.
    fTranslateWind.reset();
    fWindow.reset();
    // The log is closed last, after both windows, whatever state the session was in.
    fLog->Close();
}

void CAppChat::SaveSettings() {
    if (fWindow)
        fWindow->SaveSettings();
    if (fTranslateWind)
        fTranslateWind->SaveSettings();
}

void CAppChat::SessionStarting(std::string_view name, std::string_view host, int conferenceId) {
    fSessionName = name;
    fSessionHost = host;
    fConferenceId = conferenceId;
    fSessionConnected = false;
    fTarget.reset();
    fWindow->ClearPopupMenu();
    fWindow->SetChatTarget(std::nullopt);
    std::string line = "Connecting to " + fSessionName;
    if (fSessionHost != fSessionName)
        line += " (" + fSessionHost + ")";
    line += " : " + std::to_string(conferenceId) + "\xC9";  // an ellipsis in MacRoman
    fWindow->AddStatus(line);
}

void CAppChat::SessionConnected(std::string_view name, std::string_view host, int conferenceId) {
    // A repeated answer for the same session writes no second connection line and opens the log
    // only once.
    if (fSessionConnected)
        return;
    // A direct call's session was never started from here: it is named by what it is.
    if (fSessionName.empty()) {
        fSessionName = name;
        fSessionHost = host;
    }
    fSessionConnected = true;
    fConferenceId = conferenceId;
    fWindow->Connection(fSessionHost, 0, fConferenceId, true);
    fLog->Open(fSessionName);
    fLog->LogConnection(fSessionName, fConferenceId, true);
}

void CAppChat::SessionStatus(std::string_view text) {
    fWindow->AddStatus(text);
}

void CAppChat::SessionEnded(std::string_view why) {
    // An empty name means no session since the last end, so a repeated end writes nothing.
    if (fSessionName.empty())
        return;
    // Only a session that connected gets a closing connection line and has its log closed,
    // matching what SessionConnected opened. A non-empty reason is written either way.
    if (fSessionConnected) {
        fWindow->Connection(fSessionHost, 0, fConferenceId, false);
        fLog->LogConnection(fSessionName, fConferenceId, false);
        fLog->Close();
    }
    if (!why.empty())
        fWindow->AddStatus(why);
    fSessionConnected = false;
    fWindow->ClearPopupMenu();
    fTarget.reset();
    fWindow->SetChatTarget(std::nullopt);
    // The typing state, the target and the name are cleared so nothing carries into the next
    // session.
    fTyping->SetTyping(std::nullopt, false);
    fSessionName.clear();
}

bool CAppChat::IsTypingTo(const CClient& client) const {
    return fTyping->IAmTyping(client.GetUserName());
}

// Lines ------------------------------------------------------------------------------------

void CAppChat::ShowAndLog(bool received, std::string_view sender,
                          std::optional<std::string_view> recipient, std::string_view text) {
    // Each line goes to the window, the translation copy and the log. Only the translation window
    // is told its direction.
    fWindow->AddChat(sender, recipient, text.data(), text.size());
    fTranslateWind->Add(received, sender, recipient, text.data(), text.size());
    fLog->LogChat(sender, recipient, text.data(), text.size());
}

void CAppChat::ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                        std::string_view text) {
    ShowAndLog(false, sender, recipient, text);
}

void CAppChat::ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                            std::string_view text) {
    ShowAndLog(true, sender, recipient, text);
}

// Roster -----------------------------------------------------------------------------------

void CAppChat::ClientArrived(CClient& client) {
    const std::string_view name = client.GetUserName();
    fWindow->MaintainPopup(name, true);
    fLog->LogParticipant(name, client.GetAddress(), true);
}

void CAppChat::ClientLeaving(CClient& client, ELeave reason) {
    const std::string name(client.GetUserName());
    fWindow->MaintainPopup(name, false);
    // Participants dropped because the whole session ended are not logged as leaving one by one.
    if (reason != ELeave::kSessionEnded)
        fLog->LogParticipant(name, client.GetAddress(), false);
    // When the private addressee leaves, chat falls back to everyone.
    if (fTarget && *fTarget == name)
        SetChatTarget(std::nullopt);
}

// The input's host -------------------------------------------------------------------------

bool CAppChat::HasSession() const {
    // An empty source and a source that returns null both mean there is no session.
    return fSession && fSession() != nullptr;
}

std::optional<std::string> CAppChat::CompleteName(std::string_view prefix) const {
    CConnection* session = fSession ? fSession() : nullptr;
    if (!session)
        return std::nullopt;
    // Gives the full name of the roster's match for the typed prefix. Without a session or a
    // match, it gives none.
    const CClient* client = session->Roster().FindMatchingName(prefix.data(), prefix.size());
    if (!client)
        return std::nullopt;
    return std::string(client->GetUserName());
}

bool CAppChat::KnowsParticipant(std::string_view name) const {
    CConnection* session = fSession ? fSession() : nullptr;
    return session && session->Roster().FindByName(name) != nullptr;
}

// This copy and the window's target are set together, so both always agree.
void CAppChat::SetChatTarget(std::optional<std::string_view> name) {
    if (name)
        fTarget = std::string(*name);
    else
        fTarget.reset();
    fWindow->SetChatTarget(name);
}

// Choosing the current target again returns chat to everyone.
void CAppChat::ToggleTarget(std::string_view name) {
    if (fTarget && *fTarget == name)
        SetChatTarget(std::nullopt);
    else
        SetChatTarget(name);
}

void CAppChat::SendChat(std::optional<std::string_view> target, std::string_view text) {
    CConnection* session = fSession ? fSession() : nullptr;
    if (!session)
        return;
    // With no target, the recipient stays null and the line goes to everyone.
    const CClient* recipient = target ? session->Roster().FindByName(*target) : nullptr;
    // A private line whose addressee left meanwhile is not sent to everyone.
    if (target && !recipient)
        return;
    session->SendChat(recipient, text);
}

std::string CAppChat::OwnNickname() const {
    CConnection* session = fSession ? fSession() : nullptr;
    // Without a session, the nickname is empty.
    return session ? session->GetMyNickName() : std::string();
}

void CAppChat::ListenToMessage(MessageT message, intptr_t) {
    if (message == kMsgEmoticons && fSmilies)
        fSmilies->ShowSelector();
}

// Commands ---------------------------------------------------------------------------------

bool CAppChat::ObeyCommand(CommandT command, void* parameter) {
    // Every listed command returns true, even when its parameter gives no name. Any other command
    // returns false and stays unhandled here.
    switch (command) {
        case kCommandViewChatLog:
            ViewChatLog(fPreferences.GetLogViewer(), open_app_fs, fWindow.get());
            return true;
        case kCommandShowFonts:
            fFonts->ShowWindow(fWindow.get());
            return true;
        case kCommandEditVoices:
            fSpeech->EditVoices();
            return true;
        case kCommandShowTranslation:
            fTranslateWind->ShowWindow();
            return true;
        case kCommandChatTarget:
            if (const std::string_view name = PrefixedName(parameter); !name.empty())
                ToggleTarget(name);
            return true;
        case kCommandPublicChat:
            SetChatTarget(std::nullopt);
            return true;
        case kCommandToggleFilter:
            if (const std::string_view name = PrefixedName(parameter); !name.empty())
                fFilter->ToggleFilter(name);
            return true;
        case kCommandEditFilter:
            fFilter->Edit();
            return true;
        case kCommandEditStyles:
            // The style editor starts from the chat window's current font, turned into a family
            // number, and its size.
            fStyles->SetDefaultStyle(FontFamilyNumber(fWindow->GetFont().toStdString()),
                                     int16_t(fWindow->GetFontSize()));
            fStyles->Edit();
            return true;
        case kCommandEditDenyList:
            fDenyList->EditNames();
            return true;
        default:
            return false;
    }
}
