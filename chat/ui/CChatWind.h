#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chat/ui/ChatWindServices.h"
#include "foundation/CPeriodical.h"
#include "framework/CWindow.h"
#include "framework/LListener.h"

class CChatDisplay;
class CChatInput;
class CTypingState;
class IChatHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;

// Window 133, the one chat window: the display, the input, the chat-target popup, the
// session header and the chat check boxes. Its controls broadcast PMEN (item number), CLRC,
// SPEL, SPCH, SMIL, EMOT and TRIN through the window; the window itself handles PMEN, CLRC,
// SPEL and SMIL, and whoever else listens (the main window, for EMOT) hears them all.
// Closing only hides it; it opens with the focus in the input. Main thread only.
class CChatWind : public CWindow, public CPeriodical, public LListener {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 133;
    // Popup items: 1 everyone, 2 a separator, participants from 3 on.
    static constexpr int kFirstParticipantItem = 3;

    CChatWind(CCommander* superCommander, const CChatWindServices& services);
    ~CChatWind() override;

    // The host sends the input's lines and knows the roster; `listener` (may be null) hears
    // the window's control messages.
    void LinkMainWind(IChatHost* host, LListener* listener = nullptr);

    // One chat line (Mac Roman): `target` absent = public, empty = private to us, a name =
    // private line we sent to that participant.
    void AddChat(std::string_view name, std::optional<std::string_view> target, const char* text,
                 std::size_t length);
    // The session started (true) or ended (false); `address` picks the sponsor banner.
    void Connection(std::string_view host, uint32_t address, int conferenceID, bool connected);
    // A status line in the transcript (MacRoman); see CChatDisplay::AddStatus.
    void AddStatus(std::string_view text);

    // The target shown: a participant's name, or none for public chat.
    void SetChatTarget(std::optional<std::string_view> name);
    void ClearPopupMenu();
    void MaintainPopup(std::string_view name, bool add);

    void SetFont(const QString& family);
    void SetFontSize(int size);
    QString GetFont() const;
    int GetFontSize() const;

    void ClearChat();
    void SpellCheck();
    bool UseEmoticons() const;
    bool GetSpellingCheck() const;
    // TRIN's state and the zero-based languages of own lines.
    bool TranslateInputChat(int* source, int* destination) const;
    void InsertInput(std::string_view text);

    void RestoreSettings();
    void SaveSettings() const;

    void AttemptClose() { hide(); }
    void DoClose() { hide(); }

    CChatDisplay* GetDisplay() const { return fDisplay; }
    CChatInput* GetInput() const { return fInput; }
    // Where the application puts the sponsor banner of the connected reflector.
    QLabel* GetSponsorPane() const { return fSponsor; }

    void ListenToMessage(MessageT message, intptr_t parameter) override;
    void DoSpendTime() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildPanes();
    void NameControls();
    void SetTabOrder();
    void ShowConnName(std::string_view host, uint32_t address, int conferenceID);
    void HideConnName();
    void ShowElapsed();
    void CheckChatMarker();
    void ChooseTarget(int item);
    static int64_t NowSeconds();

    CChatWindServices fServices;
    std::unique_ptr<CTypingState> fOwnTyping;
    IChatHost* fHost = nullptr;
    bool fSettingTarget = false;
    int64_t fConnectionStart = 0;
    int64_t fLastRefresh = 0;
    int64_t fLastMarker = 0;

    CChatDisplay* fDisplay = nullptr;
    CChatInput* fInput = nullptr;
    QSplitter* fSeparator = nullptr;
    QComboBox* fTargetPopup = nullptr;
    QLabel* fPublic = nullptr;
    QLabel* fPrivate = nullptr;
    QLabel* fNick = nullptr;
    QPushButton* fClear = nullptr;
    QCheckBox* fSpelling = nullptr;
    QCheckBox* fSpeech = nullptr;
    QCheckBox* fSmileys = nullptr;
    QPushButton* fEmoticons = nullptr;
    QCheckBox* fTranslate = nullptr;
    QComboBox* fSource = nullptr;
    QComboBox* fDestination = nullptr;
    QLabel* fBusy = nullptr;
    QLabel* fConnected = nullptr;
    QLabel* fReflector = nullptr;
    QLabel* fConferenceCaption = nullptr;
    QLabel* fConference = nullptr;
    QLabel* fTimeCaption = nullptr;
    QLabel* fElapsed = nullptr;
    QLabel* fSponsor = nullptr;
    QLabel* fIcon = nullptr;
};
