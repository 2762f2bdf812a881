#pragma once

#include <functional>
#include <string>

#include "foundation/CRefHolder.h"
#include "framework/CDialogBox.h"
#include "framework/LListener.h"
#include "video/CGWorld.h"
#include "video/IOverlayPreview.h"
#include "video/OverlayData.h"

class CVidPane;
class CWindowRegistry;
class IPictureTools;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// Dialog 166: the picture laid over our own camera picture, and how — shown ('ENBL'), its
// transparency ('TRAN', the camera's share out of 255), its size ('SIZE') and corner
// ('POSN'), the file chosen with 'CHSE'. While it runs the camera hands it every picture and
// its preview ('VIDP') shows that picture with the overlay as edited, so the user sees the
// result before anyone else does. Main thread only.
class CVideoOverlay : public CDialogBox, public IOverlayPreview, private LListener {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 166;
    // The preview picture, the shape of the camera's pictures.
    static constexpr int kPreviewWidth = 240, kPreviewHeight = 180;

    // Asks for a picture file (an absolute path), starting from `current`; empty: none.
    using FileChooser = std::function<std::string(QWidget* parent, const std::string& current)>;
    // Gives the dialog to the video source (`attach(dialog)`) while it runs and takes it back
    // (`attach(nullptr)`) before it closes.
    using Attach = std::function<void(IOverlayPreview*)>;

    static void Register(CWindowRegistry& registry);
    // Runs the dialog starting at `*settings`; true with the edited settings on OK, false
    // (settings untouched) on Cancel.
    static bool SetupVideoOverlay(CCommander* superCommander, const Attach& attach,
                                  OverlayData_t* settings);
    // The chooser 'CHSE' opens; tests put in their own. Null restores the file dialog.
    static void SetFileChooser(FileChooser chooser);

    explicit CVideoOverlay(CCommander* superCommander);
    ~CVideoOverlay() override;

    void SetSettings(const OverlayData_t& settings);
    OverlayData_t GetSettings() const;
    // The preview as shown now: the last picture with the overlay blended in.
    const CGWorld& Preview() const { return *fPreview; }
    // Where the overlay sits in the preview, and its size.
    Point OverlayPosition() const { return fPosition; }
    Rect OverlayBounds() const { return fOverlay ? fOverlay->Bounds() : Rect{}; }

    // A new camera picture: scaled into the preview, the overlay blended over it.
    void DrawFrame(const CGWorld& picture) override;

private:
    void ListenToMessage(MessageT message, intptr_t parameter) override;
    void ChooseFile();
    // Builds the overlay picture from the settings and shows the preview again.
    void BuildOverlay();
    void Compose();
    void ShowFileName(bool readable);

    std::string fFile;
    CRefHolder<CGWorld> fFrame;    // the last camera picture at the preview's size
    CRefHolder<CGWorld> fPreview;  // that picture with the overlay
    CRefHolder<CGWorld> fOverlay;
    Point fPosition;
    CVidPane* fPane = nullptr;
    QCheckBox* fEnabled = nullptr;
    QSlider* fTransparency = nullptr;
    QComboBox* fSize = nullptr;
    QComboBox* fCorner = nullptr;
    QPushButton* fChoose = nullptr;
    QLabel* fFileName = nullptr;
};
