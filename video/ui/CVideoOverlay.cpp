/*
 * Edits the overlay settings with a live preview: the camera's latest frame is kept in fFrame, the
 * overlay file is drawn into fOverlay at the chosen size and corner, and Compose lays one over the
 * other in fPreview, which the pane shows. Size and corner changes rebuild the overlay,
 * transparency only recomposes, and the Choose message loads a new file. SetupVideoOverlay runs
 * the dialog modally, loading settings in and copying them back only on OK.
 */
#include "video/ui/CVideoOverlay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "video/pictures/CQtPictureTools.h"
#include "video/ui/CVidPane.h"

namespace {

const PaneIDT kEnabledPane = FourCC("ENBL");
const PaneIDT kTransparencyPane = FourCC("TRAN");
const PaneIDT kSizePane = FourCC("SIZE");
const PaneIDT kPositionPane = FourCC("POSN");
const PaneIDT kChoosePane = FourCC("CHSE");

// One chooser for every dialog; while it is empty, ChooseFile falls back to the native file
// dialog.
CVideoOverlay::FileChooser& Chooser() {
    static CVideoOverlay::FileChooser chooser;
    return chooser;
}

// Every format Qt's image plug-ins read, and anything else for pictures with odd names.
std::string AskForPicture(QWidget* parent, const std::string& current) {
    QStringList patterns;
    // One pattern per format, joined as in "*.png *.jpg".
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString filter = QObject::tr("Pictures (%1);;All files (*)").arg(patterns.join(u' '));
    // Starts in the current file's folder, or in the dialog's default when there is none.
    const QString start =
        current.empty() ? QString() : QFileInfo(QString::fromStdString(current)).absolutePath();
    const QString chosen =
        QFileDialog::getOpenFileName(parent, QObject::tr("Choose a Picture"), start, filter);
    // A cancelled dialog gives an empty string, which ChooseFile takes as no change.
    return chosen.isEmpty() ? std::string() : QFileInfo(chosen).absoluteFilePath().toStdString();
}

QLabel* Caption(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

void CVideoOverlay::Register(CWindowRegistry& registry) {
    registry.RegisterDialog(
        kDialogID, [](CCommander* superCommander) { return new CVideoOverlay(superCommander); });
}

bool CVideoOverlay::SetupVideoOverlay(CCommander* superCommander, const Attach& attach,
                                      OverlayData_t* settings) {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    // The dialog is registered on first use.
    if (!registry.HasDialog(kDialogID))
        Register(registry);
    CDialogHandler handler(kDialogID, superCommander, registry, CRepeaterLoop::Main());
    auto* dialog = dynamic_cast<CVideoOverlay*>(handler.GetDialog());
    // If the registry builds something other than this dialog, nothing runs and the settings stay
    // unchanged.
    if (!dialog)
        return false;
    dialog->SetSettings(*settings);
    // attach sees the dialog while it runs and null once it has answered, so the caller can reach
    // it only while it is open.
    if (attach)
        attach(dialog);
    const MessageT answer = handler.RunUntilAnswered();
    if (attach)
        attach(nullptr);
    // Cancel leaves *settings as they were.
    if (answer != kMessageOK)
        return false;
    *settings = dialog->GetSettings();
    return true;
}

void CVideoOverlay::SetFileChooser(FileChooser chooser) {
    Chooser() = std::move(chooser);
}

CVideoOverlay::CVideoOverlay(CCommander* superCommander) : CDialogBox(superCommander) {
    setWindowTitle(tr("Video Overlay"));
    const Rect bounds = MakeRect(0, 0, kPreviewHeight, kPreviewWidth);
    // fFrame and fPreview have the same bounds, so Compose can copy one into the other whole.
    fFrame = CRefHolder<CGWorld>::Adopt(new CGWorld(bounds));
    fPreview = CRefHolder<CGWorld>::Adopt(new CGWorld(bounds));
    // Until the camera's first picture, the overlay shows over black.
    fFrame->Erase(RGBColor{0, 0, 0}, kWhite);

    fPane = new CVidPane(this);
    SetPaneID(fPane, FourCC("VIDP"));
    fPane->setAccessibleName(tr("Preview of your video with the overlay"));
    // Fixed to the preview picture's size, shown in fit mode.
    fPane->setFixedSize(kPreviewWidth, kPreviewHeight);
    fPane->SetAdjustDst(true);
    fPane->SetupImage(fPreview.Get());

    fEnabled = new QCheckBox(tr("&Lay the picture over my video"), this);
    SetPaneID(fEnabled, kEnabledPane);
    fTransparency = new QSlider(Qt::Horizontal, this);
    SetPaneID(fTransparency, kTransparencyPane);
    // The full byte range, since GetSettings stores it as uint8_t.
    fTransparency->setRange(0, 255);
    fTransparency->setPageStep(16);
    fSize = new QComboBox(this);
    SetPaneID(fSize, kSizePane);
    fSize->addItems({tr("Whole picture"), tr("Half"), tr("Quarter"), tr("Eighth")});
    fCorner = new QComboBox(this);
    SetPaneID(fCorner, kPositionPane);
    fCorner->addItems(
        {tr("Top left"), tr("Top right"), tr("Bottom left"), tr("Bottom right"), tr("Centre")});
    fChoose = new QPushButton(tr("C&hoose Picture…"), this);
    SetPaneID(fChoose, kChoosePane);
    fFileName = new QLabel(this);
    SetPaneID(fFileName, FourCC("FILE"));
    fFileName->setAccessibleName(tr("Picture file"));
    fFileName->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    fFileName->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(fEnabled);
    form->addRow(Caption(tr("&Transparency:"), fTransparency), fTransparency);
    form->addRow(Caption(tr("&Size:"), fSize), fSize);
    form->addRow(Caption(tr("&Position:"), fCorner), fCorner);
    auto* file = new QHBoxLayout;
    file->addWidget(fChoose);
    file->addWidget(fFileName, 1);
    form->addRow(file);
    auto* top = new QHBoxLayout;
    top->addWidget(fPane, 0, Qt::AlignTop);
    top->addLayout(form, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MakeOkCancelButtons());

    BindButton(fEnabled, MessageT(kEnabledPane));
    BindSlider(fTransparency, MessageT(kTransparencyPane));
    BindPopup(fSize, MessageT(kSizePane));
    BindPopup(fCorner, MessageT(kPositionPane));
    BindButton(fChoose, MessageT(kChoosePane));
    // Keys and code change them as well as clicks: each change rebuilds the overlay.
    connect(fSize, &QComboBox::currentIndexChanged, this, [this] { BuildOverlay(); });
    connect(fCorner, &QComboBox::currentIndexChanged, this, [this] { BuildOverlay(); });
    connect(fTransparency, &QSlider::valueChanged, this, [this] { Compose(); });
    AddListener(this);
    // Loads the defaults, which also builds the first overlay and preview.
    SetSettings(OverlayData_t{});
}

CVideoOverlay::~CVideoOverlay() = default;

void CVideoOverlay::SetSettings(const OverlayData_t& settings) {
    // Bound controls send no messages while values are loaded; the Qt connections above still fire
    // and rebuild the overlay.
    StopBroadcasting();
    fFile = settings.overlay_file;
    fEnabled->setChecked(settings.overlay_enabled);
    fTransparency->setValue(settings.overlay_weight);
    // Out-of-range values are clamped; the item index is the stored value minus one, the inverse
    // of what GetSettings writes.
    fSize->setCurrentIndex(std::clamp(int(settings.overlay_size), OverlayData_t::kWholePicture,
                                      OverlayData_t::kSmallestSize) -
                           1);
    fCorner->setCurrentIndex(std::clamp(int(settings.overlay_position), OverlayData_t::kTopLeft,
                                        OverlayData_t::kCentred) -
                             1);
    StartBroadcasting();
    // Builds once more, since a new file or unchanged indices fire no connection.
    BuildOverlay();
}

OverlayData_t CVideoOverlay::GetSettings() const {
    OverlayData_t settings;
    settings.overlay_file = fFile;
    settings.overlay_weight = uint8_t(fTransparency->value());
    settings.overlay_enabled = fEnabled->isChecked();
    settings.overlay_size = uint8_t(fSize->currentIndex() + 1);
    settings.overlay_position = uint8_t(fCorner->currentIndex() + 1);
    return settings;
}

void CVideoOverlay::ListenToMessage(MessageT message, intptr_t) {
    // Messages from the other bound controls are ignored here.
    if (message == MessageT(kChoosePane))
        ChooseFile();
}

void CVideoOverlay::ChooseFile() {
    const FileChooser& chooser = Chooser();
    const std::string chosen = chooser ? chooser(this, fFile) : AskForPicture(this, fFile);
    // An empty answer keeps the current file.
    if (chosen.empty())
        return;
    fFile = chosen;
    BuildOverlay();
}

void CVideoOverlay::BuildOverlay() {
    const Rect picture = fPreview->Bounds();
    const Rect area = SetOverlayRect(fSize->currentIndex() + 1, picture);
    fPosition = GetOverlayPosition(fCorner->currentIndex() + 1, area, picture);
    // A new picture is all key colour: a file that cannot be read lays nothing over the video.
    fOverlay = CRefHolder<CGWorld>::Adopt(new CGWorld(area));
    // With no file, the blank overlay counts as readable, so no error is shown.
    const bool readable = fFile.empty() || QtPictureTools().DrawImageFile(fFile, *fOverlay, true);
    ShowFileName(readable);
    Compose();
}

void CVideoOverlay::ShowFileName(bool readable) {
    if (fFile.empty()) {
        fFileName->setText(tr("No picture chosen"));
        return;
    }
    const QString name = QFileInfo(QString::fromStdString(fFile)).fileName();
    fFileName->setText(readable ? name : tr("%1 cannot be read as a picture").arg(name));
    // The tooltip gives the full path.
    fFileName->setToolTip(QString::fromStdString(fFile));
}

void CVideoOverlay::DrawFrame(const CGWorld& picture) {
    // An uninitialised picture leaves the last frame in place.
    if (!picture.Initialised())
        return;
    fFrame->Copy(picture, picture.Bounds());
    Compose();
}

void CVideoOverlay::Compose() {
    // Starts from the stored frame each time, so earlier overlays do not build up.
    fFrame->CopyImage(*fPreview, fPreview->Bounds());
    if (fOverlay)
        fPreview->DrawTransparent(*fOverlay, fPosition, uint32_t(fTransparency->value()));
    fPane->DrawFrame();
}
