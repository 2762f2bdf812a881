#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "directory/CReflectList.h"
#include "directory/IReflectListOwner.h"
#include "foundation/CPeriodical.h"
#include "framework/CWindow.h"
#include "framework/LListener.h"
#include "participants/CRosterObservers.h"
#include "participants/IRosterContext.h"
#include "session/CMaxPacketLength.h"
#include "session/engine/IChatSink.h"
#include "session/engine/ISessionHost.h"

class CAppAudio;
class CAppChat;
class CConnection;
class CConnectDialog;
class CDirectoryUI;
class CDialogHandler;
class CMessageDialog;
class CReflectListView;
class QCheckBox;
class QComboBox;
class QLabel;
class IPreferences;
class QLineEdit;
class QPushButton;

// Window 134, the main window: the reflector directory with the selected entry's details,
// the nickname, and connecting and disconnecting. It owns the session and answers for it to
// the user (progress, messages, failures). Closing it only hides it.
class CReflectWind : public CWindow,
                     public LListener,
                     public CPeriodical,
                     public IReflectListOwner,
                     private ISessionHost,
                     private ISessionSettings,
                     private IRosterContext,
                     private IChatSink {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 134;
    // The menu commands the window obeys itself or answers for.
    static constexpr CommandT kCommandShowMOTD = 1028;
    static constexpr CommandT kCommandImport = 1025;
    static constexpr CommandT kCommandExport = 1026;

    // `preferences` outlives the window.
    CReflectWind(CCommander* superCommander, const IPreferences& preferences);
    ~CReflectWind() override;

    // Where chat goes (the chat window and log), whom to filter and to whom the user types;
    // without it chat is dropped.
    void SetChat(CAppChat* chat) { fChat = chat; }

    // Connection.
    void DoConnection();
    // Joins `host` (with `port`) in conference `conferenceId` as `nicknameUtf8` (the field's
    // name when empty), through a directory entry named after the host.
    void ConnectTo(const std::string& host, uint16_t port, uint16_t conferenceId,
                   const std::string& nicknameUtf8);
    void DoDisconnect(bool tell);
    CConnection* GetConnection() const { return fSession; }
    CAppAudio& Audio() { return *fAudio; }
    bool IsConnected() const { return fSession != nullptr && !fConnecting; }
    bool IsConnecting() const { return fConnecting; }
    // Makes a connection attempt in progress give up at its next idle call.
    void CancelConnecting() { fCancelConnecting = true; }
    void ShowMOTD();

    // True refuses the name (and tells the user why); trims it in place otherwise.
    bool CheckNickName(std::string& name);

    // Directory.
    void LoadReflectors();
    void DisplayCurrentRef();
    bool UpdateReflector();
    void DoDeleteRef();
    void DoSortRefList();
    void HiliteConnected(std::string_view name);
    int GetReflectorFromIndex(reflector_t* record);
    void AddNewReflectorEntry(const reflector_t& record) override;
    CReflectList& Directory() { return fDirectory; }

    void AdjustConnectionRates();

    void GetSettings();
    void SaveSettings();
    // Saves the settings and the place as they are, then hides the window (closing a
    // session may take a moment).
    void PrepareToQuit();

    void ListenToMessage(MessageT message, intptr_t parameter) override;
    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                           std::string& name) override;
    void DoSpendTime() override;

private:
    void BuildPanes();
    bool StartConnection(reflector_t record, const std::string& nickname, bool quick);
    int IdleWhileConnecting();
    static int ConnectionIdler(void* self);
    void ShowConnected(bool connected);
    // Releases the drained sessions; with `wait`, first waits (bounded) for all of them.
    void ReleaseDrained(bool wait);
    // True when a running session has heard nothing for the session time-out.
    bool SessionTimedOut();
    // A notice (dialog 158) the user answers before anything goes on.
    void RunNotice(const QString& text);
    bool ReadNumber(QLineEdit* field, long minimum, long maximum, long* value);

    // ISessionHost
    void HostNotFound(std::string_view host) override;
    void ShowMessage(EMessage kind, std::string_view text) override;
    void DisconnectSoon() override;
    int AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress) override;
    void Disconnected() override;

    // ISessionSettings
    int PacketSize() const override;
    bool FixAddressMismatch() const override;
    bool UseRTP() const override;
    uint32_t StoredPublicAddress() const override { return fPublicAddress; }
    void StorePublicAddress(uint32_t address) override { fPublicAddress = address; }
    uint32_t BindAddress() const override;

    // IRosterContext
    int ClientTTLSeconds() const override;
    bool AutoOpenVideo() const override;
    bool AutoFilterChat() const override;
    bool TypingIndicator() const override;
    bool IsChatFiltered(std::string_view name) const override;
    void AddToChatFilter(std::string_view name) override;
    bool LocalSourceIsDefault() const override { return true; }
    bool IsTypingTo(const CClient& client) const override;
    uint32_t LoadSortOrder() const override { return 0; }
    void SaveSortOrder(uint32_t) override {}

    // IChatSink
    void ChatSent(std::string_view sender, std::optional<std::string_view> recipient,
                  std::string_view text) override;
    void ChatReceived(std::string_view sender, std::optional<std::string_view> recipient,
                      std::string_view text) override;

    std::unique_ptr<CDirectoryUI> fDirectoryUI;
    CReflectList fDirectory;
    CMaxPacketLength fMaxPacketLength;
    CConnection* fSession = nullptr;
    // Closed sessions still draining on their own thread; the window keeps its reference
    // until the drain let go, so a session always ends on the main thread.
    std::vector<CConnection*> fDraining;
    CAppChat* fChat = nullptr;
    CRosterObservers fRosterObservers;  // the speaker and the chat hear the roster
    std::unique_ptr<CAppAudio> fAudio;  // the speaker while connected
    const IPreferences& fPreferences;
    uint32_t fPublicAddress = 0;

    // The attempt in progress.
    bool fConnecting = false;
    bool fCancelConnecting = false;
    bool fTimedOut = false;
    bool fDisconnectSoon = false;
    bool fClosing = false;
    bool fSettingsSaved = false;
    int64_t fConnectStartMs = 0;
    // What the session had received when last looked at, and when that changed.
    uint32_t fSeenPackets = 0;
    int64_t fLastReceiveMs = 0;
    int fConnectTimeout = 0;
    std::unique_ptr<CDialogHandler> fConnectHandler;
    QString fPendingNotice;
    QPointer<CMessageDialog> fMessageDialog;

    QLineEdit* fNickname = nullptr;
    CReflectListView* fList = nullptr;
    QComboBox* fSortPopup = nullptr;
    QLineEdit* fName = nullptr;
    QLineEdit* fAddress = nullptr;
    QLineEdit* fConference = nullptr;
    QLineEdit* fMaxSend = nullptr;
    QLineEdit* fMaxRecv = nullptr;
    QLabel* fAccessCount = nullptr;
    QLabel* fAccessTime = nullptr;
    QCheckBox* fQuickConnect = nullptr;
    QPushButton* fConnect = nullptr;
    QPushButton* fDisconnect = nullptr;
};
