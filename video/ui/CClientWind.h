#pragma once

#include <QSize>
#include <functional>
#include <string>

#include "framework/CWindow.h"
#include "video/Snapshot.h"
#include "video/ui/VideoAspect.h"

class CClient;
class CGWorld;
class CVidPane;
class QLabel;
class QMenu;

// What a participant's video window needs from whoever keeps the windows.
class IClientWindHost {
public:
    virtual ~IClientWindHost() = default;
    // The user closed the window: the participant's video is no longer wanted.
    virtual void ClientWindClosing(CClient& client) = 0;
    // The window was clicked: the colour balance adjusts this participant and the list
    // selects it ('CWCL').
    virtual void ClientWindClicked(CClient& client) = 0;
    virtual void ToggleCloseMyVideo(CClient& client) = 0;
    virtual bool ExtendedMode() const = 0;
    // Where snapshots go (made if missing); empty when there is no such folder.
    virtual std::string PicturesFolder() const = 0;
};

// Window 130, one participant's video: its picture (pane VIDC, crop mode) at the video size
// with a 4:3 area kept on resize, the codec's name, the notice that our own video is needed,
// and the participant's commands (menu 132 and 11000 to 11009). The picture belongs to the
// participant's decoder; the window only reads it. Main thread only.
class CClientWind : public CWindow {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 130;
    enum : CommandT {
        kCommandShowInfo = 1024,
        kCommandCloseVideo = 11000,
        kCommandClientInfo = 11001,
        kCommandChatTarget = 11002,
        kCommandToggleFilter = 11004,
        kCommandCloseMyVideo = 11008,
        kCommandSnapshot = 11009,
        kCommandChooseSource = 10000,  // the main window, where the video source is chosen
    };

    // `videoSize` is the picture area's size (the video-size preference).
    CClientWind(CCommander* superCommander, IClientWindHost& host, CClient& client,
                QSize videoSize);
    ~CClientWind() override;

    CClient& GetClient() const { return fClient; }
    CVidPane& Pane() const { return *fPane; }
    void SetupImage(CGWorld* image);
    void DrawFrame();
    void SetCodecName(const QString& name);
    // While our own video is the placeholder nobody sends us theirs: the window says so.
    void SetOwnVideoNotice(bool shown);
    bool ShowsOwnVideoNotice() const;
    // The participant's name changed.
    void UpdateTitle();

    // Saves the picture as a JPEG in the Pictures folder (command 11009).
    snapshot_result_t DoVidCapture();
    QString StatusText() const;

    int GetSlot() const { return fSlot; }
    void SetSlot(int slot) { fSlot = slot; }

    // Menu 132 with the snapshot item, as it stands now.
    std::unique_ptr<QMenu> BuildMenu() const;
    // How a menu is shown and answered; tests replace it (the default runs it at the mouse).
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPosition)>;
    void SetMenuRunner(MenuRunner runner) { fMenuRunner = std::move(runner); }
    void OpenMenu(const QPoint& globalPosition);

    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                           std::string& name) override;

    // The picture area's height for a width: the 4:3 the window keeps.
    static int VideoHeightFor(int width) { return ::VideoHeightFor(width); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IClientWindHost& fHost;
    CClient& fClient;
    CVidPane* fPane = nullptr;
    QLabel* fCodec = nullptr;
    QLabel* fStatus = nullptr;
    QWidget* fNotice = nullptr;
    MenuRunner fMenuRunner;
    int fSlot = -1;
    bool fClosing = false;
    bool fResizing = false;
};
