/*
 * Shows the rows of CClientListModel as a single-selection table and turns the selected
 * participant into commands. Return, Enter and double-clicks show that participant's video. A
 * right-click, a Control-click or the menu key opens the participant menu and obeys the choice.
 * ObeyCommand and FindCommandStatus handle the participant commands and pass every other command
 * up the commander chain. The selection follows the participant, not the row number: it is
 * remembered across a model reset and cleared when the selected participant's row is removed.
 * Video actions go through the optional IParticipantVideo.
 */
#include "participants/ui/CClientListView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <cstring>

#include "foundation/CMutex.h"
#include "framework/CMenuCommands.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/IParticipantVideo.h"
#include "participants/ui/CClientListModel.h"
#include "participants/ui/ParticipantMenu.h"
#include "session/NetUtils.h"

CClientListView::CClientListView(CCommander* superCommander, CClientListModel& model,
                                 bool extendedMode, QWidget* parent)
    : QTableView(parent), CCommander(superCommander), fModel(model), fExtendedMode(extendedMode) {
    SetPaneID(this, FourCC("ENCL"));
    setAccessibleName(tr("Participants"));
    setModel(&model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);  // Tab leaves the list for the sort buttons
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The model already writes "-" as the address outside extended mode, so the column is hidden
    // there as well.
    setColumnHidden(CClientListModel::kAddress, !extendedMode);
    // The default runner shows the menu modally at the global point and returns the chosen action,
    // or null when the menu is dismissed.
    fMenuRunner = [](QMenu& menu, const QPoint& at) { return menu.exec(at); };
    // A double-click ('DBLC') shows the participant's video.
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { ShowClientVideo(); });

    // A reset rebuilds every row, so a selection kept by row index would point at someone else
    // afterwards. The pointer is taken before the reset and looked up again by RowOf after it; a
    // participant who is no longer listed gets -1, and SelectClient then clears the selection.
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { fSelectedBeforeReset = GetSelectedClient(); });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        SelectClient(fSelectedBeforeReset);
        fSelectedBeforeReset = nullptr;
    });
    // The selected participant leaving leaves no selection, rather than its neighbour's.
    connect(&model, &CClientListModel::ClientLeaving, this,
            [this](const CClient* client) { fSelectionLeaving = client == GetSelectedClient(); });
    // This runs after the row is gone. The flag set by ClientLeaving is used here and then reset
    // whatever its value, so only the removal of the selected participant's own row clears the
    // selection.
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (fSelectionLeaving)
            selectionModel()->clear();
        fSelectionLeaving = false;
    });
}

CClientListView::~CClientListView() = default;

CClient* CClientListView::GetSelectedClient() const {
    // Whole-row single selection gives at most one selected row. With no selection model yet, or
    // nothing selected, the result is null.
    const QModelIndexList rows =
        selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
    return rows.isEmpty() ? nullptr : fModel.ClientAt(rows.first().row());
}

void CClientListView::SelectClient(const CClient* client) {
    // A null or unlisted participant clears the selection. Otherwise the Name cell of its row
    // becomes current, the whole row is selected and the view scrolls to it.
    const int row = client ? fModel.RowOf(client) : -1;
    if (row < 0) {
        clearSelection();
        return;
    }
    const QModelIndex index = fModel.index(row, CClientListModel::kName);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

std::unique_ptr<QMenu> CClientListView::BuildClientMenu(const CClient& client) const {
    std::unique_ptr<QMenu> menu = BuildParticipantMenu(client, fExtendedMode);
    // Item 1 needs the video windows, which the program attaches.
    menu->actions().first()->setEnabled(fVideo != nullptr);
    return menu;
}

void CClientListView::ShowClientVideo() {
    // Nothing happens with no selection or no video windows attached.
    CClient* client = GetSelectedClient();
    if (!client || !fVideo)
        return;
    fVideo->ShowVideo(*client);
}

void CClientListView::ShowAllClients(bool show) {
    if (fVideo)
        fVideo->ShowAllVideo(show);
}

void CClientListView::ToggleVideo(CClient& client) {
    if (!fVideo)
        return;
    // The toggle goes by the record's own state: an open video window is hidden, otherwise one is
    // shown.
    if (client.HasVideoWindow())
        fVideo->HideVideo(client);
    else
        fVideo->ShowVideo(client);
}

void CClientListView::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out, so keypad Enter counts. Return or Enter with any other
    // modifier falls through to QTableView's own handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        ShowClientVideo();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CClientListView::OpenClientMenu(const QPoint& position) {
    // `position` is in viewport coordinates and is mapped to global coordinates for the menu. The
    // row is selected first so that commands reading GetSelectedClient act on the clicked
    // participant. A dismissed menu or a disabled choice does nothing; otherwise the chosen
    // command goes through this view's own ObeyCommand.
    const QModelIndex index = indexAt(position);
    CClient* client = fModel.ClientAt(index.row());
    if (!index.isValid() || !client)
        return;
    SelectClient(client);
    std::unique_ptr<QMenu> menu = BuildClientMenu(*client);
    QAction* chosen = fMenuRunner(*menu, viewport()->mapToGlobal(position));
    if (!chosen || !chosen->isEnabled())
        return;
    ObeyCommand(CMenuCommands::GetCommand(chosen), nullptr);
}

void CClientListView::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first so the click also selects the row. Control with the left button
    // then opens the menu at that point, as a right-click does.
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier))
        OpenClientMenu(event->position().toPoint());
}

void CClientListView::contextMenuEvent(QContextMenuEvent* event) {
    QPoint position = event->pos();
    // From the keyboard's menu key: the selected row.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return;
        // visualRect gives viewport coordinates, which is what OpenClientMenu expects. With no
        // current index nothing opens.
        position = visualRect(current).center();
    }
    OpenClientMenu(position);
    event->accept();
}

bool CClientListView::PassWithName(CommandT command) {
    CClient* client = GetSelectedClient();
    // With no selection the command counts as handled, and nothing is passed up.
    if (!client)
        return true;
    return ::PassWithName(*this, command, client->GetUserName());
}

void CClientListView::ToggleCloseMyVideo(CClient& client) {
    // A record that does not accept closure is left untouched. After the change, ClientChanged
    // refreshes the row so its marks show the new state. Without a roster there is no lock to
    // take.
    if (!client.AcceptsVidClosure())
        return;
    if (fRoster) {
        // The session thread reads the flag for our announcements under the roster's lock.
        CStMutex lock(fRoster->GetLock());
        client.DoCloseMyVid();
    } else {
        client.DoCloseMyVid();
    }
    fModel.ClientChanged(client);
}

bool CClientListView::ObeyCommand(CommandT command, void* parameter) {
    // Each participant command returns true even when nothing is selected, so it stops here. Only
    // kCommandClientInfo is passed up, turned into kCommandShowInfo.
    switch (command) {
        case kCommandToggleVideo:
            if (CClient* client = GetSelectedClient())
                ToggleVideo(*client);
            return true;
        case kCommandClientInfo:
            return CCommander::ObeyCommand(kCommandShowInfo, nullptr);
        case kCommandChatTarget:
        case kCommandToggleFilter:
            return PassWithName(command);
        case kCommandCloseMyVideo:
            if (CClient* client = GetSelectedClient())
                ToggleCloseMyVideo(*client);
            return true;
        default:
            return CCommander::ObeyCommand(command, parameter);
    }
}

void CClientListView::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark,
                                        uint16_t& mark, std::string& name) {
    // Enabling mirrors ObeyCommand: toggling video needs a selection and video windows, the chat
    // commands need a selection, and closing our video needs a selection that accepts it. Info is
    // always enabled, even with no selection. usesMark, mark and name are left as given for these
    // commands.
    const CClient* client = GetSelectedClient();
    switch (command) {
        case kCommandToggleVideo:
            enabled = client && fVideo;
            return;
        case kCommandClientInfo:
            enabled = true;
            return;
        case kCommandChatTarget:
        case kCommandToggleFilter:
            enabled = client != nullptr;
            return;
        case kCommandCloseMyVideo:
            enabled = client && client->AcceptsVidClosure();
            return;
        default:
            CCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
    }
}
