#pragma once

#include <QGroupBox>
#include <QTimer>

#include "app/CAppVideo.h"

class CLocalVideoPane;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// The main window's video part: our own picture ('VIDP') and the choice of source, codec,
// quality and picture size, the brightness of the camera, the slide buttons of a slide show,
// and the measured frame rate. It commands the application's video and shows what it does;
// it owns no source. Main thread only.
class CMainVideoControls : public QGroupBox, private ILocalPictureView {
    Q_OBJECT

public:
    // `video` outlives the controls.
    explicit CMainVideoControls(CAppVideo& video, QWidget* parent = nullptr);
    ~CMainVideoControls() override;

    CLocalVideoPane* Pane() const { return fPane; }
    // The source was built again (kind, codec, size, quality): the controls follow it.
    void SourceChanged();

private:
    void LocalPictureReady(const CGWorld& picture, bool preview) override;
    void ShowFrameRate();

    CAppVideo& fVideo;
    CLocalVideoPane* fPane = nullptr;
    QComboBox* fSource = nullptr;
    QComboBox* fCodec = nullptr;
    QComboBox* fQuality = nullptr;
    QComboBox* fSize = nullptr;
    QLabel* fSizeText = nullptr;
    QLabel* fDescription = nullptr;
    QSlider* fBrightness = nullptr;
    QLabel* fBrightnessLabel = nullptr;
    QPushButton* fPrevious = nullptr;
    QPushButton* fNext = nullptr;
    QPushButton* fOverlay = nullptr;  // the camera's overlay dialog
    QLabel* fRateLabel = nullptr;
    QLabel* fRate = nullptr;
    QTimer fRateTimer;
};
