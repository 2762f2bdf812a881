#pragma once

#include "framework/CWindow.h"

class CGWorld;
class CLocalVideoPane;
class QLabel;
class QPushButton;
class QSlider;

// Window 168, one per process: the camera's zoom ('ZOOM', 1 to 4 times), pan ('PAN_', −100
// the left edge to 100 the right) and tilt ('TILT', 100 the top to −100 the bottom), with our
// own picture ('VIDP') to watch the result. The camera reads the values before each picture;
// the window only holds them. Made on first use, closing only hides it. Main thread only.
class CImageControl : public CWindow {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 168;
    // The zoom slider counts hundredths.
    static constexpr int kZoomSteps = 100, kLargestZoom = 4;
    static constexpr int kPanRange = 100;

    // Shows the window, made if needed.
    static CImageControl* ShowImageControl(CCommander* superCommander);
    static CImageControl* MakeImageControl(CCommander* superCommander);
    static CImageControl* GetImageControl();
    static void CloseImageControl();
    // The window's values; zoom 0, pan and tilt 0 (no zoom) without a window.
    static void GetControlValues(double& zoom, int& pan, int& tilt);
    // Our new picture: the window shows it while it is visible.
    static void SetupFrame(const CGWorld& picture);

    explicit CImageControl(CCommander* superCommander);
    ~CImageControl() override;

    void SetValues(double zoom, int pan, int tilt);
    CLocalVideoPane* Pane() const { return fPane; }

private:
    QSlider* AddSlider(class QFormLayout* form, PaneIDT pane, const QString& label, int lowest,
                       int highest);
    void ShowZoom();

    CLocalVideoPane* fPane = nullptr;
    QSlider* fZoom = nullptr;
    QSlider* fPan = nullptr;
    QSlider* fTilt = nullptr;
    QLabel* fZoomText = nullptr;
    QPushButton* fReset = nullptr;
};
