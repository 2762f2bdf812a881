#pragma once

#include <QTableView>
#include <functional>
#include <memory>

#include "framework/CCommander.h"

class CClient;
class CClientList;
class CClientListModel;
class IParticipantVideo;
class QMenu;

// Pane ENCL of the participant list: one row per participant, the selected participant's
// commands (11000 to 11008) and its menu 132, opened by a right-click or a click with
// Control held. The info window (1024) and the chat commands (11002, 11004, with the
// participant's name) are the application's, so they go up the chain. Main thread only.
class CClientListView : public QTableView, public CCommander {
    Q_OBJECT

public:
    static constexpr ResIDT kClientMenuID = 132;
    enum : CommandT {
        kCommandShowInfo = 1024,
        kCommandToggleVideo = 11000,
        kCommandClientInfo = 11001,
        kCommandChatTarget = 11002,
        kCommandToggleFilter = 11004,
        kCommandCloseMyVideo = 11008,
    };

    CClientListView(CCommander* superCommander, CClientListModel& model, bool extendedMode,
                    QWidget* parent = nullptr);
    ~CClientListView() override;

    // The roster whose records the rows show (its lock guards what the session thread reads).
    void SetRoster(CClientList* roster) { fRoster = roster; }
    // The participants' video windows (none: the video items stay disabled).
    void SetVideo(IParticipantVideo* video) { fVideo = video; }

    // The selected participant's video (Return, Enter, a double-click); every participant's.
    void ShowClientVideo();
    void ShowAllClients(bool show);

    CClient* GetSelectedClient() const;
    void SelectClient(const CClient* client);

    // Menu 132 for `client`, its items' texts and enabling as they stand now.
    std::unique_ptr<QMenu> BuildClientMenu(const CClient& client) const;
    // Opens menu 132 for the row at `position` (viewport coordinates) and obeys the choice;
    // nothing on an empty part of the list.
    void OpenClientMenu(const QPoint& position);
    // How a menu is shown and answered; tests replace it (the default runs it at the mouse).
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPosition)>;
    void SetMenuRunner(MenuRunner runner) { fMenuRunner = std::move(runner); }

    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                           std::string& name) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Passes `command` up with the selected participant's name (length-prefixed).
    bool PassWithName(CommandT command);
    void ToggleCloseMyVideo(CClient& client);
    void ToggleVideo(CClient& client);

    CClientListModel& fModel;
    bool fExtendedMode;
    CClientList* fRoster = nullptr;
    IParticipantVideo* fVideo = nullptr;
    MenuRunner fMenuRunner;
    // Re-sorting rebuilds the rows: the selected participant is found again afterwards.
    const CClient* fSelectedBeforeReset = nullptr;
    bool fSelectionLeaving = false;
};
