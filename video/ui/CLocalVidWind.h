#pragma once

#include <QSize>
#include <functional>
#include <memory>

#include "framework/CWindow.h"
#include "video/ILocalVideo.h"

class CVidPane;
class CWindLocator;
class QMenu;

// Window 143, our own picture as the viewers get it: the source's picture drawn in crop mode
// (pane VIDP) straight from the source, at the video size, with a 4:3 area kept on resize.
// Its menu (135) freezes the picture and stops or starts sending (10006, 10007, obeyed above
// it). It is placed in the video windows' grid when shown and gives its slot back when
// hidden; closing only hides it. It observes the program's video and owns nothing of it.
// Main thread only.
class CLocalVidWind : public CWindow, private ILocalPictureView {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 143;
    static constexpr ResIDT kMenuID = 135;
    enum : CommandT {
        kCommandHide = 11000,
        kCommandFreezeVideo = 10006,
        kCommandSendVideo = 10007,
    };

    // `video` and `locator` outlive the window; `videoSize` is the picture area's size.
    CLocalVidWind(CCommander* superCommander, ILocalVideo& video, CWindLocator& locator,
                  QSize videoSize);
    ~CLocalVidWind() override;

    // Shows the window in its place and brings it to the front (command 10005).
    void ShowLocal();
    // The source hands its picture over when it is made, and every processed frame.
    void SetupLocalVid(CGWorld* image);
    void DrawFrameLocalVid(CGWorld& image);
    bool HasLocalPicture() const;
    CVidPane& Pane() const { return *fPane; }
    int GetSlot() const { return fSlot; }
    int GetFramesDrawn() const { return fFramesDrawn; }

    // Menu 135 as it stands now.
    std::unique_ptr<QMenu> BuildMenu() const;
    // How a menu is shown and answered; tests replace it (the default runs it at the mouse).
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPosition)>;
    void SetMenuRunner(MenuRunner runner) { fMenuRunner = std::move(runner); }
    void OpenMenu(const QPoint& globalPosition);

    bool ObeyCommand(CommandT command, void* parameter) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LocalPictureReady(CGWorld& picture, bool preview) override;

    ILocalVideo& fVideo;
    CWindLocator& fLocator;
    CVidPane* fPane = nullptr;
    MenuRunner fMenuRunner;
    int fSlot = -1;
    int fFramesDrawn = 0;
    bool fResizing = false;
};
