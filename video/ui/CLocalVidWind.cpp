/*
 * Shows our own outgoing picture in a window that registers as a view of the local video when
 * built and unregisters when destroyed. The source calls LocalPictureReady with each picture; the
 * window adopts it into its pane and repaints while visible. The menu is rebuilt at each opening
 * from the current frozen and sending states, and choices other than Hide go up the commander
 * chain. A grid slot is taken on a non-spontaneous show and returned on a non-spontaneous hide or
 * on destruction.
 */
#include "video/ui/CLocalVidWind.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "foundation/ResourceStrings.h"
#include "framework/CMenuCommands.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "video/ui/CVidPane.h"
#include "video/ui/CWindLocator.h"
#include "video/ui/VideoAspect.h"

namespace {

// The program's string list and the items the menu reads.
constexpr int kStringList = 1000;
// Each pair gives the item text for the two states of one toggle.
constexpr int kFreezeString = 3, kUnfreezeString = 4;
constexpr int kSendString = 5, kStopString = 6;

QString ListString(int index) {
    return QString::fromStdString(getrestring(kStringList, index));
}

}  // namespace

CLocalVidWind::CLocalVidWind(CCommander* superCommander, ILocalVideo& video, CWindLocator& locator,
                             QSize videoSize)
    : CWindow(superCommander), fVideo(video), fLocator(locator) {
    setWindowTitle(tr("Your Video"));
    SetHideOnClose(true);
    // Showing does not take focus from the window the user is in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fPane = new CVidPane;
    SetPaneID(fPane, FourCC("VIDP"));
    fPane->setAccessibleName(tr("Your video as others see it"));
    fPane->setFocusPolicy(Qt::StrongFocus);  // the menu key reaches the window's menu
    fPane->setMinimumSize(80, 60);
    fPane->SetAdjustDst(false);
    fPane->SetPreferredSize(videoSize);
    fPane->installEventFilter(this);
    layout->addWidget(fPane, 1);
    // Shows the menu modally at the point; null when dismissed.
    fMenuRunner = [](QMenu& menu, const QPoint& at) { return menu.exec(at); };
    resize(videoSize);
    fVideo.AddView(this);
}

CLocalVidWind::~CLocalVidWind() {
    fVideo.RemoveView(this);
    // A window destroyed while shown gives its grid slot back.
    if (fSlot >= 0)
        fLocator.Closing(this, fSlot);
    fPane->SetupImage(nullptr);
}

void CLocalVidWind::ShowLocal() {
    show();
    raise();
    activateWindow();
}

void CLocalVidWind::SetupLocalVid(CGWorld* image) {
    fPane->SetupImage(image);
}

void CLocalVidWind::DrawFrameLocalVid(CGWorld& image) {
    // A rebuilt source brings a new picture: the window takes it with its first frame.
    if (fPane->GetImage() != &image)
        SetupLocalVid(&image);
    // A hidden window still follows a new picture but neither repaints nor counts the frame.
    if (!isVisible())
        return;
    fPane->DrawFrame();
    ++fFramesDrawn;
}

bool CLocalVidWind::HasLocalPicture() const {
    return fPane->GetImage() != nullptr;
}

void CLocalVidWind::LocalPictureReady(CGWorld& picture, bool) {
    DrawFrameLocalVid(picture);
}

std::unique_ptr<QMenu> CLocalVidWind::BuildMenu() const {
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("MN%1").arg(kMenuID));
    menu->setAccessibleName(tr("Your video"));
    const struct {
        QString text;
        CommandT command;
    } items[] = {
        {tr("&Hide"), kCommandHide},
        {ListString(fVideo.IsFrozen() ? kUnfreezeString : kFreezeString), kCommandFreezeVideo},
        {ListString(fVideo.IsSendingVideo() ? kStopString : kSendString), kCommandSendVideo},
    };
    for (const auto& item : items)
        CMenuCommands::SetCommand(menu->addAction(item.text), item.command);
    return menu;
}

void CLocalVidWind::OpenMenu(const QPoint& globalPosition) {
    std::unique_ptr<QMenu> menu = BuildMenu();
    QAction* chosen = fMenuRunner(*menu, globalPosition);
    // A disabled item does nothing even if the runner returns it.
    if (chosen && chosen->isEnabled())
        ObeyCommand(CMenuCommands::GetCommand(chosen), nullptr);
}

bool CLocalVidWind::ObeyCommand(CommandT command, void* parameter) {
    if (command == kCommandHide) {
        hide();
        return true;
    }
    return CWindow::ObeyCommand(command, parameter);
}

void CLocalVidWind::showEvent(QShowEvent* event) {
    CWindow::showEvent(event);
    // A window coming back from the task bar stays where the user left it.
    if (fSlot < 0 && !event->spontaneous())
        fSlot = fLocator.Position(this);
}

void CLocalVidWind::hideEvent(QHideEvent* event) {
    CWindow::hideEvent(event);
    // A minimise is spontaneous and keeps the slot, so the window returns to the same place.
    if (fSlot < 0 || event->spontaneous())
        return;
    fLocator.Closing(this, fSlot);
    fSlot = -1;
}

void CLocalVidWind::resizeEvent(QResizeEvent* event) {
    CWindow::resizeEvent(event);
    KeepVideoAspect(*this, *fPane, fResizing);
}

void CLocalVidWind::contextMenuEvent(QContextMenuEvent* event) {
    OpenMenu(VideoMenuPoint(*event, *fPane));
    event->accept();
}

bool CLocalVidWind::eventFilter(QObject* watched, QEvent* event) {
    // Menu clicks on the pane are consumed here, so the pane never sees them.
    if (watched == fPane && IsMenuClick(*event)) {
        OpenMenu(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    return CWindow::eventFilter(watched, event);
}
