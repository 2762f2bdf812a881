/*
 * Builds and runs one participant's video window: a CVidPane for the picture, the own-video notice
 * under it, and a status row with the codec name and the last snapshot result. A menu click on the
 * pane and the context menu both go through OpenMenu, which builds the participant menu afresh,
 * runs it through fMenuRunner and sends the chosen command to ObeyCommand; FindCommandStatus
 * answers for the same commands. The window never owns the picture: SetupImage only hands the pane
 * a pointer, and the destructor and closeEvent both clear it. Presses on the pane report to the
 * host before anything else.
 */
#include "video/ui/CClientWind.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "framework/CMenuCommands.h"
#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"
#include "participants/CClient.h"
#include "participants/ui/OwnVideoNotice.h"
#include "participants/ui/ParticipantMenu.h"
#include "video/ui/CVidPane.h"
#include "video/ui/VideoAspect.h"

// Lays out top to bottom the picture pane, the notice and the status row; the pane gets stretch 1
// so it takes any extra height. The pane's event filter is this window, so presses on the picture
// reach eventFilter.
CClientWind::CClientWind(CCommander* superCommander, IClientWindHost& host, CClient& client,
                         QSize videoSize)
    : CWindow(superCommander), fHost(host), fClient(client) {
    setAttribute(Qt::WA_ShowWithoutActivating);  // a new window never takes the focus
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    fPane = new CVidPane;
    fPane->setFocusPolicy(Qt::StrongFocus);  // the menu key reaches the participant's menu
    fPane->setMinimumSize(80, 60);
    fPane->installEventFilter(this);
    layout->addWidget(fPane, 1);

    // The text has the window's width to itself, the button under it.
    fNotice = MakeOwnVideoNotice(true, [this] { ObeyCommand(kCommandChooseSource, nullptr); });
    layout->addWidget(fNotice);

    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(4, 0, 4, 2);
    fCodec = new QLabel;
    SetPaneID(fCodec, FourCC("CDEC"));
    fStatus = new QLabel;
    SetPaneID(fStatus, FourCC("STAT"));
    fStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusRow->addWidget(fCodec);
    statusRow->addWidget(fStatus, 1);
    layout->addLayout(statusRow);

    // By default the menu runs modally at the given point and returns the chosen action, or null
    // when it is dismissed.
    fMenuRunner = [](QMenu& menu, const QPoint& at) { return menu.exec(at); };
    UpdateTitle();
    // The picture area gets the video size; the rows below add their own height.
    fPane->SetPreferredSize(videoSize);
    resize(videoSize.width(), layout->sizeHint().height());
}

CClientWind::~CClientWind() {
    // Detaches the picture so the pane keeps no pointer into the decoder's image once the window
    // is gone.
    fPane->SetupImage(nullptr);
}

void CClientWind::UpdateTitle() {
    // The title and the pane's accessible name both come from the participant's name, so a rename
    // needs this call to update both.
    const QString name = MacRomanToQString(fClient.GetUserName());
    setWindowTitle(name);
    fPane->setAccessibleName(tr("Video of %1").arg(name));
}

void CClientWind::SetupImage(CGWorld* image) {
    fPane->SetupImage(image);
}

void CClientWind::DrawFrame() {
    fPane->DrawFrame();
}

void CClientWind::SetCodecName(const QString& name) {
    fCodec->setText(name);
    // An empty codec name clears the accessible description rather than leaving "Sent as" with
    // nothing after it.
    fPane->setAccessibleDescription(name.isEmpty() ? QString() : tr("Sent as %1").arg(name));
}

void CClientWind::SetOwnVideoNotice(bool shown) {
    // Returns early when nothing changes, so the pane's notice text is only reset on a real
    // switch. Visibility is read with isVisibleTo(this), which follows the notice's own flag even
    // while the window itself is hidden.
    if (shown == ShowsOwnVideoNotice())
        return;
    fNotice->setVisible(shown);
    fPane->SetNotice(shown ? tr("Send your own video to see theirs") : QString());
}

bool CClientWind::ShowsOwnVideoNotice() const {
    return fNotice->isVisibleTo(this);
}

// Checks in order for a picture that exists and is initialised, then for a Pictures folder; only
// then does TakeSnapshot run. Either way the outcome, saved path or error, goes into the status
// label and is returned.
snapshot_result_t CClientWind::DoVidCapture() {
    CGWorld* image = fPane->GetImage();
    snapshot_result_t result;
    const std::string folder = fHost.PicturesFolder();
    if (!image || !image->Initialised())
        result.error = "there is no picture yet";
    else if (folder.empty())
        result.error = "there is no Pictures folder";
    else
        result = TakeSnapshot(folder, fClient.GetUserName(), *image);
    fStatus->setText(result.error.empty()
                         ? tr("Saved %1").arg(QString::fromStdString(result.path))
                         : tr("No snapshot: %1").arg(QString::fromStdString(result.error)));
    return result;
}

QString CClientWind::StatusText() const {
    return fStatus->text();
}

// Built fresh for each opening so the snapshot item is enabled only if the pane has a picture at
// that moment.
std::unique_ptr<QMenu> CClientWind::BuildMenu() const {
    std::unique_ptr<QMenu> menu = BuildParticipantMenu(fClient, fHost.ExtendedMode());
    menu->addSeparator();
    QAction* snapshot = menu->addAction(tr("Take &Snapshot"));
    CMenuCommands::SetCommand(snapshot, kCommandSnapshot);
    snapshot->setEnabled(fPane->GetImage() != nullptr);
    return menu;
}

void CClientWind::OpenMenu(const QPoint& globalPosition) {
    std::unique_ptr<QMenu> menu = BuildMenu();
    QAction* chosen = fMenuRunner(*menu, globalPosition);
    // A dismissed menu (null) or a disabled item does nothing; otherwise the item's stored command
    // goes through ObeyCommand like any other.
    if (!chosen || !chosen->isEnabled())
        return;
    ObeyCommand(CMenuCommands::GetCommand(chosen), nullptr);
}

bool CClientWind::ObeyCommand(CommandT command, void* parameter) {
    switch (command) {
        case kCommandCloseVideo:
            close();
            return true;
        case kCommandClientInfo:
            fHost.ClientWindClicked(fClient);  // the info window shows the selected one
            // The show-info command goes to CCommander's own handling, skipping CWindow's.
            return CCommander::ObeyCommand(kCommandShowInfo, nullptr);
        case kCommandChatTarget:
        case kCommandToggleFilter:
            // Both commands need the participant's name, which PassWithName sends along with the
            // command.
            return PassWithName(*this, command, fClient.GetUserName());
        case kCommandCloseMyVideo:
            fHost.ToggleCloseMyVideo(fClient);
            return true;
        case kCommandSnapshot:
            DoVidCapture();
            return true;
        default:
            // Everything else, including kCommandChooseSource from the notice's button, goes to
            // CWindow's handling.
            return CWindow::ObeyCommand(command, parameter);
    }
}

// Mirrors ObeyCommand: the first four commands are always enabled, closing my video follows
// whether the participant accepts it, and the snapshot needs a picture in the pane.
void CClientWind::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                    std::string& name) {
    switch (command) {
        case kCommandCloseVideo:
        case kCommandClientInfo:
        case kCommandChatTarget:
        case kCommandToggleFilter:
            enabled = true;
            return;
        case kCommandCloseMyVideo:
            enabled = fClient.AcceptsVidClosure();
            return;
        case kCommandSnapshot:
            enabled = fPane->GetImage() != nullptr;
            return;
        default:
            CWindow::FindCommandStatus(command, enabled, usesMark, mark, name);
    }
}

void CClientWind::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // fClosing makes the rest run once, even if close events arrive again.
    if (fClosing)
        return;
    fClosing = true;
    // The host forgets the window and tells the participant; the window goes afterwards.
    fPane->SetupImage(nullptr);
    fHost.ClientWindClosing(fClient);
}

void CClientWind::resizeEvent(QResizeEvent* event) {
    CWindow::resizeEvent(event);
    KeepVideoAspect(*this, *fPane, fResizing);
}

void CClientWind::contextMenuEvent(QContextMenuEvent* event) {
    // VideoMenuPoint turns the event and the pane into the global point where the menu opens.
    OpenMenu(VideoMenuPoint(*event, *fPane));
    event->accept();
}

bool CClientWind::eventFilter(QObject* watched, QEvent* event) {
    // Any press on the picture first makes this participant the clicked one with the host; a menu
    // click then opens the menu and is consumed so the pane does not see it.
    if (watched == fPane && event->type() == QEvent::MouseButtonPress) {
        fHost.ClientWindClicked(fClient);
        if (IsMenuClick(*event)) {
            OpenMenu(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
    }
    return CWindow::eventFilter(watched, event);
}
