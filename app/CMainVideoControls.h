#pragma once

#include <QGroupBox>
#include <QTimer>

#include "app/CAppVideo.h"
#include "foundation/CRefHolder.h"
#include "video/ICodecSettingsRunner.h"

class CCommander;
class CUsage;

class CLocalVideoPane;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// The main window's video part: our own picture ('VIDP') and the choice of source, codec,
// quality and picture size, the brightness of the camera, the slide buttons of a slide show,
// the measured frame rate, and what leaves while we send (data rate, frames per second, the
// share of time spent compressing) with the program's processor load. It commands the application's
// video and shows what it does; it owns no source. Main thread only.
class CMainVideoControls : public QGroupBox, private ILocalPictureView {
    Q_OBJECT

public:
    // `video` outlives the controls.
    explicit CMainVideoControls(CAppVideo& video, QWidget* parent = nullptr);
    ~CMainVideoControls() override;

    CLocalVideoPane* Pane() const { return fPane; }
    // The source was built again (kind, codec, size, quality): the controls follow it.
    void SourceChanged();
    // Whom the settings dialogs answer to (the main window).
    void SetCommander(CCommander* commander) { fCommander = commander; }
    // The source's settings ('VSET'): dialog 157, then the still picture's dialog, or the
    // stored settings forgotten.
    void DoDriverSettings();
    // The compressor's settings ('CSET'): dialog 157, then the compression settings dialog,
    // or the codec's defaults again.
    void DoCodecSettings();
    // Who shows the compression settings dialog (kept by the caller; null: our own dialog).
    void SetCodecSettingsRunner(ICodecSettingsRunner* runner) { fCodecRunner = runner; }

private:
    void LocalPictureReady(CGWorld& picture, bool preview) override;
    void ShowVideoFrameRate();
    void DoVideoSettings();

    CAppVideo& fVideo;
    CCommander* fCommander = nullptr;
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
    QPushButton* fSettings = nullptr;
    QPushButton* fCodecSettings = nullptr;
    ICodecSettingsRunner* fCodecRunner = nullptr;
    QLabel* fRateLabel = nullptr;
    QLabel* fRate = nullptr;
    QLabel* fSending = nullptr;
    QLabel* fLoad = nullptr;
    CRefHolder<CUsage> fUsage;
    QTimer fRateTimer;
};
