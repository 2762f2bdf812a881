/*
 * Builds the video group box and forwards each user choice to the CAppVideo it was given. After
 * each change it calls SourceChanged, which reads every pop-up, the size text, the description and
 * which controls are visible back from that video, not from the choice just made. The constructor
 * registers the controls as a view with AddView and the destructor removes them; while registered,
 * LocalPictureReady paints preview frames into the pane. A one-second timer re-reads the frame
 * rate, the sending figures and the processor load through ShowVideoFrameRate. The two settings
 * buttons first run a confirmation dialog, then either reset stored settings or open the camera,
 * still-picture or compression dialog.
 */
#include "app/CMainVideoControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/AppStrings.h"
#include "foundation/CUsage.h"
#include "foundation/ResourceStrings.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "video/CImageFile.h"
#include "video/CVideoSource.h"
#include "video/CodecCodes.h"
#include "video/ui/CCameraChooser.h"
#include "video/ui/CChooseImage.h"
#include "video/ui/CCodecSettingsDialog.h"
#include "video/ui/CDriverSettingsDialog.h"
#include "video/ui/CLocalVideoPane.h"

namespace {

// The size pop-up's items and their scale factors.
constexpr double kScales[] = {0.5, 1, 2, 3, 4};
// The codec pop-up's items.
constexpr uint32_t kCodecs[] = {codec::kH263, codec::kAvc1, codec::kMjpa};
// The quality pop-up's "normal" item (1-based).
constexpr int kNormalQuality = 3;

// The pop-up's item order is a contract: the handlers below index kScales and kCodecs directly
// with the activated row.
QComboBox* Popup(PaneIDT id, const QStringList& items) {
    auto* popup = new QComboBox;
    SetPaneID(popup, id);
    popup->addItems(items);
    return popup;
}

// The buddy link lets the caption's & mnemonic move focus to the widget it names. For example,
// "So&urce:" focuses the source pop-up.
QLabel* Caption(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

CMainVideoControls::CMainVideoControls(CAppVideo& video, QWidget* parent)
    : QGroupBox(tr("Your Video"), parent), fVideo(video) {
    SetPaneID(this, FourCC("VCTL"));
    fPane = new CLocalVideoPane;
    fSource = Popup(FourCC("VSRC"), {tr("Camera"), tr("Still picture")});
    fCodec = Popup(FourCC("CDEC"), {tr("H.263"), tr("H.264"), tr("Motion JPEG")});
    fQuality =
        Popup(FourCC("QUAL"), {tr("Minimum"), tr("Low"), tr("Normal"), tr("High"), tr("Maximum")});
    // Pop-up indexes are 0-based and kNormalQuality is 1-based, so "Normal" is index 2. The
    // quality handler adds the 1 back.
    fQuality->setCurrentIndex(kNormalQuality - 1);
    fSize = Popup(FourCC("TVID"),
                  {tr("Half"), tr("Normal"), tr("Double"), tr("Triple"), tr("Quadruple")});
    fSizeText = MakePlainLabel(FourCC("SVSZ"));
    fDescription = MakePlainLabel(FourCC("CDSC"));
    fDescription->setWordWrap(true);
    fBrightness = new QSlider(Qt::Horizontal);
    SetPaneID(fBrightness, FourCC("BRIT"));
    // The slider range is -100 to 100. DoDriverSettings puts it back to 0.
    fBrightness->setRange(-100, 100);
    fBrightnessLabel = Caption(tr("Bri&ghtness:"), fBrightness);
    SetPaneID(fBrightnessLabel, FourCC("BRLB"));
    fPrevious = new QPushButton(tr("&Previous Slide"));
    SetPaneID(fPrevious, FourCC("PRSL"));
    fNext = new QPushButton(tr("Ne&xt Slide"));
    SetPaneID(fNext, FourCC("NXSL"));
    // Every letter is taken in the main window; the Video menu's item has one.
    fOverlay = new QPushButton(tr("Overlay…"));
    SetPaneID(fOverlay, FourCC("PinV"));
    fSettings = new QPushButton(tr("Source Settings…"));
    SetPaneID(fSettings, FourCC("VSET"));
    fCodecSettings = new QPushButton(tr("Compression Settings…"));
    SetPaneID(fCodecSettings, FourCC("CSET"));
    fRateLabel = new QLabel(tr("Frame rate:"));
    SetPaneID(fRateLabel, FourCC("VFPL"));
    fRate = MakePlainLabel(FourCC("VFPS"));
    fRate->setAccessibleName(tr("Frame rate"));
    fSending = MakePlainLabel(FourCC("VSND"));
    fSending->setAccessibleName(tr("Sending"));
    fLoad = MakePlainLabel(FourCC("UPCP"));
    fLoad->setAccessibleName(tr("Processor load in percent"));
    // fUsage supplies the utilisation fraction that ShowVideoFrameRate turns into the load figure
    // each time it runs.
    fUsage = CRefHolder<CUsage>::Adopt(new CUsage);

    // The grid has two columns: captions in column 0 and controls in column 1. row advances after
    // every control, so a button without a caption still gets a row of its own.
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(Caption(tr("So&urce:"), fSource), row, 0);
    grid->addWidget(fSource, row++, 1);
    grid->addWidget(Caption(tr("Codec:"), fCodec), row, 0);
    grid->addWidget(fCodec, row++, 1);
    grid->addWidget(Caption(tr("Qualit&y:"), fQuality), row, 0);
    grid->addWidget(fQuality, row++, 1);
    grid->addWidget(Caption(tr("Si&ze:"), fSize), row, 0);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(fSize);
    sizeRow->addWidget(fSizeText);
    grid->addLayout(sizeRow, row++, 1);
    grid->addWidget(fBrightnessLabel, row, 0);
    grid->addWidget(fBrightness, row++, 1);
    grid->addWidget(fOverlay, row++, 1);
    grid->addWidget(fRateLabel, row, 0);
    grid->addWidget(fRate, row++, 1);
    grid->addWidget(new QLabel(tr("Sending:")), row, 0);
    grid->addWidget(fSending, row++, 1);
    grid->addWidget(new QLabel(tr("Processor load (%):")), row, 0);
    grid->addWidget(fLoad, row++, 1);
    grid->addWidget(fSettings, row++, 1);
    grid->addWidget(fCodecSettings, row++, 1);
    auto* slides = new QHBoxLayout;
    slides->addWidget(fPrevious);
    slides->addWidget(fNext);

    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the picture pane all extra height; the rows below keep their natural
    // size.
    layout->addWidget(fPane, 1);
    layout->addWidget(fDescription);
    layout->addLayout(grid);
    layout->addLayout(slides);

    // activated fires only on a user's choice, not on setCurrentIndex. SourceChanged can therefore
    // set the pop-ups without re-entering these handlers.
    connect(fSource, &QComboBox::activated, this, [this](int index) {
        // Row 0 is the camera; any other row is a still picture.
        fVideo.SetKind(index == 0 ? CAppVideo::EKind::kCamera : CAppVideo::EKind::kStill);
        SourceChanged();
    });
    connect(fCodec, &QComboBox::activated, this, [this](int index) {
        // The row indexes kCodecs, so the three items must stay in kCodecs' order.
        fVideo.SetCodecType(kCodecs[index]);
        SourceChanged();
    });
    connect(fQuality, &QComboBox::activated, this, [this](int index) {
        // Converts back to the 1-based quality item; for example, row 2 becomes item 3.
        fVideo.SetQualityItem(index + 1);
        SourceChanged();
    });
    connect(fSize, &QComboBox::activated, this, [this](int index) {
        fVideo.SetScale(kScales[index]);
        SourceChanged();
    });
    // valueChanged also fires on setValue, so DoDriverSettings' reset to 0 reaches the source
    // here. Without a source the value waits in the slider until SourceChanged applies it to a
    // camera.
    connect(fBrightness, &QSlider::valueChanged, this, [this](int value) {
        if (CVideoSource* source = fVideo.Source())
            source->SetBrightness(value);
    });
    connect(fOverlay, &QPushButton::clicked, this, [this] { fVideo.SetupVideoOverlay(true); });
    connect(fPrevious, &QPushButton::clicked, this, [this] { fVideo.SlideAdvance(-1); });
    connect(fNext, &QPushButton::clicked, this, [this] { fVideo.SlideAdvance(1); });
    connect(fSettings, &QPushButton::clicked, this, [this] { DoDriverSettings(); });
    connect(fCodecSettings, &QPushButton::clicked, this, [this] { DoCodecSettings(); });
    connect(&fRateTimer, &QTimer::timeout, this, [this] { ShowVideoFrameRate(); });
    // Refreshes every 1000 ms for the whole life of the controls, whether or not anything is being
    // sent.
    fRateTimer.start(1000);

    // Registration lets the video call LocalPictureReady. The first SourceChanged then fills the
    // controls from the video's current state.
    fVideo.AddView(this);
    SourceChanged();
}

// Unregisters so the video no longer calls back into a destroyed view.
CMainVideoControls::~CMainVideoControls() {
    fVideo.RemoveView(this);
}

// Everything is read from fVideo, so this may be called after any rebuild, including one started
// outside these controls.
void CMainVideoControls::SourceChanged() {
    CVideoSource* source = fVideo.Source();
    const bool camera = fVideo.IsCameraSource();
    // "Camera" is shown for a camera source. With no source at all, it is shown when the chosen
    // kind is camera; every other case shows "Still picture".
    fSource->setCurrentIndex(
        camera || (!source && fVideo.GetKind() == CAppVideo::EKind::kCamera) ? 0 : 1);
    // Matches by exact equality. A codec or scale missing from the table leaves that pop-up on its
    // previous item.
    for (size_t i = 0; i < std::size(kCodecs); ++i)
        if (kCodecs[i] == fVideo.GetCodecType())
            fCodec->setCurrentIndex(int(i));
    for (size_t i = 0; i < std::size(kScales); ++i)
        if (kScales[i] == fVideo.GetScale())
            fSize->setCurrentIndex(int(i));
    fBrightness->setVisible(camera);
    fBrightnessLabel->setVisible(camera);
    fOverlay->setVisible(camera);
    // A rebuilt camera source is given the slider's current brightness.
    if (source && camera)
        source->SetBrightness(fBrightness->value());
    // The cast gives null for a camera or no source. The slide buttons therefore appear only for a
    // still image whose selector is a folder.
    const auto* still = dynamic_cast<const CImageFile*>(source);
    const bool slides = still && still->GetImageSelector() == image_options_t::kFolder;
    fPrevious->setVisible(slides);
    fNext->setVisible(slides);
    const Rect bounds = source ? source->GetGWBounds() : Rect{};
    // Without a source the size text is empty. The leading space keeps the size apart from the
    // pop-up beside it, e.g. " 320 x 240".
    fSizeText->setText(source ? QStringLiteral(" %1 x %2").arg(bounds.Width()).arg(bounds.Height())
                              : QString());
    fDescription->setText(source ? QString::fromStdString(source->GetVidDescription()) : QString());
    // Updates the rate at once instead of waiting up to a second for the timer.
    ShowVideoFrameRate();
}

// Runs on every timer tick and at the end of SourceChanged.
void CMainVideoControls::ShowVideoFrameRate() {
    const CVideoSource* source = fVideo.Source();
    const bool showRate = fVideo.ShowsLocalFrameRate();
    fRateLabel->setVisible(showRate);
    fRate->setVisible(showRate);
    // As many decimals as a rate of its size needs: 0.25, 7.5, 25.
    const double rate = source ? source->GetFrameRate() : 0;
    // The number of decimals depends on the rate's size. 0.25 shows "0.25 fps", 7.5 shows "7.5
    // fps", and 25.4 shows "25 fps"; with no source the label reads "none".
    const int decimals = rate < 1 ? 2 : rate < 10 ? 1 : 0;
    fRate->setText(source ? QStringLiteral("%1 fps").arg(rate, 0, 'f', decimals) : tr("none"));
    // The utilisation is a fraction. Multiplying by 100 gives percent, so 0.1234 shows " 12.34".
    fLoad->setText(QString::asprintf(" %.2f", fUsage->GetUtilisation() * 100));
    // Only while frames go out: the meters fade slowly, and a stale rate would mislead.
    if (!source || !fVideo.IsSendingNow()) {
        fSending->clear();
        return;
    }
    // The data rate is multiplied by 8 and divided by 1000 to give the kbit/s the text claims; for
    // example, 12500 becomes "100.0". The processing share is shown as a percentage the same way.
    fSending->setText(tr("%1 kbit/s, %2 fps, %3% of the time compressing")
                          .arg(source->GetDataRate() * 8 / 1000, 0, 'f', 1)
                          .arg(source->GetSentFrameRate(), 0, 'f', 1)
                          .arg(source->GetProcessingShare() * 100, 0, 'f', 1));
}

// Cancelling the confirmation dialog leaves everything untouched. Otherwise brightness returns to
// 0, and then either the stored video prefs are deleted or DoVideoSettings opens the dialog for
// the current source.
void CMainVideoControls::DoDriverSettings() {
    bool defaults = false;
    const QString title =
        QString::fromStdString(getrestring(CAppStrings::kList, CAppStrings::kSourceSettingsTitle));
    if (!CDriverSettingsDialog::Run(fCommander, title, &defaults))
        return;
    fBrightness->setValue(0);
    if (defaults) {
        fVideo.DeleteVideoPrefs();
        SourceChanged();
        return;
    }
    DoVideoSettings();
}

// Uses the same confirmation dialog as the source settings, with its own title. A runner from
// SetCodecSettingsRunner takes precedence; otherwise a runner parented to this top-level window
// exists only for this call. The controls are refreshed whichever path ran.
void CMainVideoControls::DoCodecSettings() {
    bool defaults = false;
    const QString title =
        QString::fromStdString(getrestring(CAppStrings::kList, CAppStrings::kCodecSettingsTitle));
    if (!CDriverSettingsDialog::Run(fCommander, title, &defaults))
        return;
    if (defaults) {
        fVideo.ResetVideoCodec();
    } else if (fCodecRunner) {
        fVideo.DoCompressorSettings(*fCodecRunner);
    } else {
        CCodecSettingsRunner runner(window(), title);
        fVideo.DoCompressorSettings(runner);
    }
    SourceChanged();
}

// A camera gets the camera chooser and a still image gets the picture dialog. Any other source
// returns without a refresh.
void CMainVideoControls::DoVideoSettings() {
    if (fVideo.IsCameraSource()) {
        std::string camera = fVideo.GetCameraName();
        // The chooser starts from the current camera name. ChangeCameraSettings runs only when the
        // chooser is confirmed, but the controls refresh either way.
        if (CCameraChooser::Choose(fCommander, fVideo.ListCameras(), &camera))
            fVideo.ChangeCameraSettings(camera);
        SourceChanged();
        return;
    }
    if (!dynamic_cast<const CImageFile*>(fVideo.Source()))
        return;
    // Viewers keep the picture they have while the user chooses.
    const bool wasFrozen = fVideo.IsFrozen();
    if (!wasFrozen)
        fVideo.FreezeVideo(true);
    image_options_t options = fVideo.GetImageOptions();
    RGBColor background = fVideo.GetBackground();
    if (CChooseImage::Choose(fCommander, &options, &background))
        fVideo.ChangeImageSettings(options, background);
    // Puts back the freeze state found before the dialog, so video the user had frozen stays
    // frozen whether or not the choice was confirmed.
    fVideo.FreezeVideo(wasFrozen);
    SourceChanged();
}

// Only preview frames are drawn, and only while the group box is visible.
void CMainVideoControls::LocalPictureReady(CGWorld& picture, bool preview) {
    if (preview && isVisible())
        fPane->ShowPicture(picture);
}
