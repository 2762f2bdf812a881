#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "directory/CReflectList.h"
#include "directory/IReflectListOwner.h"
#include "framework/CWindow.h"
#include "framework/LListener.h"
#include "session/engine/IConferenceHost.h"
#include "session/engine/IConferenceObserver.h"

class CConference;
class CConnection;
class CConnectDialog;
class CDirectoryUI;
class CDialogHandler;
class CMessageDialog;
class CReflectListView;
class QCheckBox;
class QHBoxLayout;
class QComboBox;
class QLabel;
class IPreferences;
class QLineEdit;
class QPushButton;

// Window 134, the main window: the reflector directory with the selected entry's details,
// the nickname, and connecting and disconnecting. It commands the conference and observes it,
// answering its questions (progress, the address-mismatch dialog) and telling the user what
// happened; it owns no session. Closing it only hides it. Main thread only.
class CReflectWind : public CWindow,
                     public LListener,
                     public IReflectListOwner,
                     private IConferenceHost,
                     private IConferenceObserver {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 134;
    // The menu commands the window obeys itself or answers for.
    static constexpr CommandT kCommandShowMOTD = 1028;
    static constexpr CommandT kCommandImport = 1025;
    static constexpr CommandT kCommandExport = 1026;

    // `preferences` and `conference` outlive the window.
    CReflectWind(CCommander* superCommander, const IPreferences& preferences,
                 CConference& conference);
    ~CReflectWind() override;

    // Connection.
    // `conferenceNamed`: the conference was given (a link, the command line), so the
    // reflector's list is not offered whatever Quick connect says.
    void DoConnection(bool conferenceNamed = false);
    // Joins `host` (with `port`) in conference `conferenceId` as `nicknameUtf8` (the field's
    // name when empty), through a directory entry named after the host.
    void ConnectTo(const std::string& host, uint16_t port, uint16_t conferenceId,
                   const std::string& nicknameUtf8);
    void DoDisconnect();
    CConnection* GetConnection() const;
    bool IsConnected() const;
    bool IsConnecting() const;
    // Makes a connection attempt in progress give up at its next idle call.
    void CancelConnecting();
    void ShowMOTD();

    // The nickname field's name (Mac Roman), as a direct call answers with it.
    std::string GetNickName() const;
    // True refuses the name (and tells the user why); trims it in place otherwise.
    bool CheckNickName(std::string& name);

    // Directory.
    void LoadReflectors();
    void DisplayCurrentRef();
    bool UpdateReflector();
    void DoDeleteRef();
    // Asks before an entry is deleted; true when the user said Delete.
    bool ConfirmDelete(const QString& name);
    // Why an entry cannot be deleted now: the button's tooltip and the Delete key's notice.
    static QString DeleteWhileConnectedText();
    void DoSortRefList();
    void HiliteConnected(std::string_view name);
    int GetReflectorFromIndex(reflector_t* record);
    void AddNewReflectorEntry(const reflector_t& record) override;
    CReflectList& Directory() { return fDirectory; }

    void AdjustConnectionRates();

    // Our video's part of the window, beside the reflector's details (the window owns it).
    void SetVideoControls(QWidget* controls);
    // The detailed layout (the reflector's details and our video) or the compact one (the
    // directory alone, 184 × 300); the choice is kept.
    void DoShowDetails(bool show);
    bool IsShowingDetails() const { return fDetailsShown; }

    void GetSettings();
    void SaveSettings();
    // Saves the settings and the place as they are, then hides the window (closing a
    // session may take a moment).
    void PrepareToQuit();

    void ListenToMessage(MessageT message, intptr_t parameter) override;
    bool ObeyCommand(CommandT command, void* parameter) override;
    // The sponsor banner, below the connection buttons.
    void AddBanner(QWidget* banner);

    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                           std::string& name) override;

private:
    void BuildPanes();
    bool StartConnection(reflector_t record, const std::string& nickname, bool quick);
    void ShowConnected(bool connected);
    void ShowDisconnected();
    // A notice (dialog 158) the user answers before anything goes on.
    void RunNotice(const QString& text);
    // A notice that waits for nobody: a session ended while the user was elsewhere.
    void ShowEndNotice(const QString& text);
    bool ReadNumber(QLineEdit* field, long minimum, long maximum, long* value);
    // What to tell the user about a session that could not start or ended, or nothing.
    QString EndText(EConferenceEnd reason, std::string_view detail) const;

    // IConferenceHost
    int IdleWhileStarting(int elapsedSeconds, int timeoutSeconds) override;
    int ChooseConference(uint32_t address, uint16_t port, uint32_t bindAddress,
                         uint16_t* conferenceId, idle_func_t idle, void* argument) override;
    int AskAddressMismatch(uint32_t publicAddress, uint32_t reportedAddress,
                           std::string_view reflectorDescription) override;

    // IConferenceObserver
    void ConferenceStarting(const session_target_t& target) override;
    void ConferenceNotice(ENotice kind, std::string_view text) override;
    void ConferenceFailed(EConferenceEnd reason, std::string_view detail) override;
    void ConferenceClosed(EConferenceEnd reason, std::string_view detail) override;

    CConference& fCore;
    std::unique_ptr<CDirectoryUI> fDirectoryUI;
    CReflectList fDirectory;
    const IPreferences& fPreferences;

    // The attempt in progress and the session's description.
    std::string fSessionName;
    std::string fSessionHost;
    int fConnectTimeout = 0;
    bool fSettingsSaved = false;
    std::unique_ptr<CDialogHandler> fConnectHandler;
    QString fPendingNotice;
    QPointer<CMessageDialog> fMessageDialog;
    QPointer<CMessageDialog> fEndNotice;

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
    QPushButton* fDelete = nullptr;
    QWidget* fVideoControls = nullptr;
    QWidget* fDetails = nullptr;
    QPushButton* fShowDetails = nullptr;
    QPushButton* fHideDetails = nullptr;
    QHBoxLayout* fBody = nullptr;
    bool fDetailsShown = true;
    QSize fDetailedSize;
};
