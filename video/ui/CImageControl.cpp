/*
 * Keeps one image-control window per process in a file-level pointer that the constructor sets and
 * the destructor clears, so the static functions reach it from anywhere. The camera side reads
 * zoom, pan and tilt through GetControlValues and passes each new picture to SetupFrame. The
 * sliders hold the only copy of the values.
 */
#include "video/ui/CImageControl.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "video/CGWorld.h"
#include "video/ui/CLocalVideoPane.h"

namespace {

// The single window; null before the first is made and after it is deleted.
CImageControl* gImageControl = nullptr;

}  // namespace

CImageControl* CImageControl::ShowImageControl(CCommander* superCommander) {
    CImageControl* window = MakeImageControl(superCommander);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

CImageControl* CImageControl::MakeImageControl(CCommander* superCommander) {
    // The constructor stores itself in gImageControl, so the result of new need not be kept.
    if (!gImageControl)
        new CImageControl(superCommander);
    return gImageControl;
}

CImageControl* CImageControl::GetImageControl() {
    return gImageControl;
}

void CImageControl::CloseImageControl() {
    delete gImageControl;
}

void CImageControl::GetControlValues(double& zoom, int& pan, int& tilt) {
    if (!gImageControl) {
        zoom = 0.0;
        pan = tilt = 0;
        return;
    }
    // The zoom slider counts hundredths from 100 to 400, so a value of 250 reads as 2.5.
    zoom = double(gImageControl->fZoom->value()) / kZoomSteps;
    pan = gImageControl->fPan->value();
    tilt = gImageControl->fTilt->value();
}

void CImageControl::SetupFrame(const CGWorld& picture) {
    // A hidden window skips the copy that ShowPicture makes.
    if (gImageControl && gImageControl->isVisible())
        gImageControl->fPane->ShowPicture(picture);
}

CImageControl::CImageControl(CCommander* superCommander) : CWindow(superCommander) {
    gImageControl = this;
    setWindowTitle(tr("Image Controls"));
    // Closing hides, so the values survive until CloseImageControl deletes the window.
    SetHideOnClose(true);
    fPane = new CLocalVideoPane(this);
    auto* form = new QFormLayout;
    fZoom = AddSlider(form, FourCC("ZOOM"), tr("&Zoom:"), kZoomSteps, kLargestZoom * kZoomSteps);
    fZoomText = new QLabel(this);
    fZoomText->setAccessibleName(tr("Zoom factor"));
    form->addRow(QString(), fZoomText);
    fPan = AddSlider(form, FourCC("PAN_"), tr("&Pan:"), -kPanRange, kPanRange);
    fTilt = AddSlider(form, FourCC("TILT"), tr("&Tilt:"), -kPanRange, kPanRange);
    fReset = new QPushButton(tr("&Reset"), this);
    SetPaneID(fReset, FourCC("RSET"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(fReset);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fPane, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(fZoom, &QSlider::valueChanged, this, [this] { ShowZoom(); });
    // Zoom 1.0 becomes slider value 100; pan and tilt return to the centre.
    connect(fReset, &QPushButton::clicked, this, [this] { SetValues(1.0, 0, 0); });
    ShowZoom();
    resize(300, sizeHint().height());
}

CImageControl::~CImageControl() {
    if (gImageControl == this)
        gImageControl = nullptr;
}

QSlider* CImageControl::AddSlider(QFormLayout* form, PaneIDT pane, const QString& label, int lowest,
                                  int highest) {
    auto* slider = new QSlider(Qt::Horizontal, this);
    SetPaneID(slider, pane);
    slider->setRange(lowest, highest);
    // A tenth of the range: 30 on the zoom slider, 20 on pan and tilt.
    slider->setPageStep((highest - lowest) / 10);
    auto* text = new QLabel(label, this);
    text->setBuddy(slider);
    form->addRow(text, slider);
    // The slider broadcasts its own pane ID as its message.
    BindSlider(slider, MessageT(pane));
    return slider;
}

void CImageControl::SetValues(double zoom, int pan, int tilt) {
    // Adding 0.5 rounds to the nearest hundredth: 1.236 gives 124.1, stored as 124.
    fZoom->setValue(int(zoom * kZoomSteps + 0.5));
    fPan->setValue(pan);
    fTilt->setValue(tilt);
}

void CImageControl::ShowZoom() {
    fZoomText->setText(tr("%1 ×").arg(double(fZoom->value()) / kZoomSteps, 0, 'f', 2));
}
