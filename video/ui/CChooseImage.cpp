/*
 * Dialog for the still picture: the built-in one, one picture file, or a folder's pictures shown
 * in turn, plus a background colour. Choose registers and builds the dialog, loads it with
 * SetOptions and, on OK, reads back GetOptions and GetBackground. Paths and colours come from
 * replaceable static choosers, which default to Qt's file and colour dialogs. The chosen paths are
 * kept in fFilePath and fFolderPath rather than read from the labels, and Select enables only the
 * controls of the checked mode.
 */
#include "video/ui/CChooseImage.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "video/ImageOptionsBlock.h"
#include "video/ui/CImageFilePane.h"

namespace {

QString PictureFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return CChooseImage::tr("Pictures (%1);;All files (*)").arg(patterns.join(' '));
}

CChooseImage::PathChooser& PathChooserSlot() {
    // The function-local static holds the default from first use, and a replacement stays in
    // effect for every dialog made afterwards.
    static CChooseImage::PathChooser chooser = [](QWidget* parent, bool folder,
                                                  const std::string& start) {
        const QString from = QString::fromStdString(start);
        const QString chosen =
            folder
                ? QFileDialog::getExistingDirectory(parent, CChooseImage::tr("Slide Folder"), from)
                : QFileDialog::getOpenFileName(parent, CChooseImage::tr("Picture"), from,
                                               PictureFilter());
        // A cancelled Qt dialog gives an empty string, which ChooseFile and ChooseFolder take to
        // mean "keep the old path".
        return chosen.toStdString();
    };
    return chooser;
}

CChooseImage::ColourChooser& ColourChooserSlot() {
    static CChooseImage::ColourChooser chooser = [](QWidget* parent, RGBColor* colour) {
        // RGBColor's components are used as 16-bit channels, and the omitted alpha defaults to
        // opaque.
        const QColor start = QColor::fromRgba64(colour->red, colour->green, colour->blue);
        const QColor chosen =
            QColorDialog::getColor(start, parent, CChooseImage::tr("Background Colour"));
        // An invalid colour means the user cancelled, and *colour is left untouched.
        if (!chosen.isValid())
            return false;
        const QRgba64 wide = chosen.rgba64();
        *colour = RGBColor{wide.red(), wide.green(), wide.blue()};
        return true;
    };
    return chooser;
}

QColor ToQColor(RGBColor colour) {
    return QColor::fromRgba64(colour.red, colour.green, colour.blue);
}

// A path as a label shows it: the whole of it, or a word for none.
QString PathText(const std::string& path) {
    return path.empty() ? CChooseImage::tr("(none chosen)") : QString::fromStdString(path);
}

}  // namespace

void CChooseImage::SetPathChooser(PathChooser chooser) {
    // Moves the chooser into the shared slot, so every CChooseImage uses it from then on.
    PathChooserSlot() = std::move(chooser);
}

void CChooseImage::SetColourChooser(ColourChooser chooser) {
    ColourChooserSlot() = std::move(chooser);
}

void CChooseImage::Register(CWindowRegistry& registry) {
    registry.RegisterDialog(
        kDialogID, [](CCommander* superCommander) { return new CChooseImage(superCommander); });
}

bool CChooseImage::Choose(CCommander* superCommander, image_options_t* options,
                          RGBColor* background) {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    // Registering here lets Choose work even if the program never registered this dialog.
    if (!registry.HasDialog(kDialogID))
        Register(registry);
    CDialogHandler handler(kDialogID, superCommander, registry, CRepeaterLoop::Main());
    auto* dialog = dynamic_cast<CChooseImage*>(handler.GetDialog());
    // If another class is built under this ID, the answer is false and *options and *background
    // are unchanged.
    if (!dialog)
        return false;
    // The dialog is loaded before it runs, so it opens showing the current settings.
    dialog->SetOptions(*options, *background);
    if (handler.RunUntilAnswered() != kMessageOK)
        return false;
    *options = dialog->GetOptions();
    *background = dialog->GetBackground();
    return true;
}

CChooseImage::CChooseImage(CCommander* superCommander) : CDialogBox(superCommander) {
    setWindowTitle(tr("Still Picture"));
    fDefault = new QRadioButton(tr("The &built-in picture"), this);
    SetPaneID(fDefault, FourCC("DFLT"));
    fFile = new QRadioButton(tr("One &picture"), this);
    SetPaneID(fFile, FourCC("FNAM"));
    fFolder = new QRadioButton(tr("The pictures of a &folder, one after another"), this);
    SetPaneID(fFolder, FourCC("DNAM"));

    fChooseFile = new QPushButton(tr("Choose P&icture…"), this);
    SetPaneID(fChooseFile, FourCC("FILE"));
    fFileLabel = new QLabel(this);
    SetPaneID(fFileLabel, FourCC("FLBL"));
    fFileLabel->setWordWrap(true);
    fFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fFileLabel->setAccessibleName(tr("Chosen picture"));
    fPreview = new CImageFilePane(this);

    fChooseFolder = new QPushButton(tr("Choose F&older…"), this);
    SetPaneID(fChooseFolder, FourCC("CHSE"));
    fFolderLabel = new QLabel(this);
    SetPaneID(fFolderLabel, FourCC("DLBL"));
    fFolderLabel->setWordWrap(true);
    fFolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fFolderLabel->setAccessibleName(tr("Chosen folder"));
    fSeconds = new QSpinBox(this);
    SetPaneID(fSeconds, FourCC("TIME"));
    // The spin box holds values to this range, so slideSeconds read back always lies within it.
    fSeconds->setRange(image_options_block::kFewestSeconds, image_options_block::kMostSeconds);
    fSeconds->setSuffix(tr(" s"));
    auto* secondsLabel = new QLabel(tr("&Next slide after:"), this);
    secondsLabel->setBuddy(fSeconds);

    fColour = new QPushButton(tr("Background &Colour…"), this);
    SetPaneID(fColour, FourCC("COLR"));

    auto* fileRow = new QGridLayout;
    // The 24-pixel left margin indents the file controls under their radio button; the folder row
    // below does the same.
    fileRow->setContentsMargins(24, 0, 0, 0);
    fileRow->addWidget(fChooseFile, 0, 0);
    fileRow->addWidget(fFileLabel, 0, 1);
    fileRow->addWidget(fPreview, 1, 0, 1, 2);
    auto* folderRow = new QFormLayout;
    folderRow->setContentsMargins(24, 0, 0, 0);
    folderRow->addRow(fChooseFolder, fFolderLabel);
    folderRow->addRow(secondsLabel, fSeconds);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fDefault);
    layout->addWidget(fFile);
    layout->addLayout(fileRow);
    layout->addWidget(fFolder);
    layout->addLayout(folderRow);
    layout->addWidget(fColour, 0, Qt::AlignLeft);
    layout->addWidget(MakeOkCancelButtons());

    // Buttons sharing a parent are mutually exclusive, and toggled fires for the one turning off
    // too, so only the checked one calls Select.
    connect(fDefault, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Select(image_options_t::kDefault);
    });
    connect(fFile, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Select(image_options_t::kFile);
    });
    connect(fFolder, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Select(image_options_t::kFolder);
    });
    connect(fChooseFile, &QPushButton::clicked, this, [this] { ChooseFile(); });
    connect(fChooseFolder, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    connect(fColour, &QPushButton::clicked, this, [this] { ChooseColour(); });
    // Loads defaults so that the labels, preview and enabled controls agree even before Choose
    // calls SetOptions.
    SetOptions(image_options_t{}, RGBColor{});
}

void CChooseImage::SetOptions(const image_options_t& options, RGBColor background) {
    // Both paths are kept whatever the mode, so switching modes restores them and GetOptions
    // returns both.
    fFilePath = options.file;
    fFolderPath = options.folder;
    fBackground = background;
    fFileLabel->setText(PathText(fFilePath));
    fFolderLabel->setText(PathText(fFolderPath));
    fSeconds->setValue(options.slideSeconds);
    fPreview->SetFile(fFilePath);
    ShowColour();
    // Any selector other than kFile or kFolder is shown as the built-in picture.
    QRadioButton* button = options.selector == image_options_t::kFile     ? fFile
                           : options.selector == image_options_t::kFolder ? fFolder
                                                                          : fDefault;
    // setChecked emits toggled only on a change, so Select is also called directly for a button
    // that was already checked.
    button->setChecked(true);
    Select(options.selector);
}

image_options_t CChooseImage::GetOptions() const {
    image_options_t options;
    // The mode is read back from the buttons, so only kFile, kFolder or kDefault can come out.
    options.selector = fFile->isChecked()     ? image_options_t::kFile
                       : fFolder->isChecked() ? image_options_t::kFolder
                                              : image_options_t::kDefault;
    options.file = fFilePath;
    options.folder = fFolderPath;
    options.slideSeconds = fSeconds->value();
    return options;
}

void CChooseImage::Select(uint32_t selector) {
    const bool file = selector == image_options_t::kFile;
    const bool folder = selector == image_options_t::kFolder;
    // Each mode's controls are enabled only while that mode is selected, and for kDefault both
    // groups are disabled.
    for (QWidget* control : {static_cast<QWidget*>(fChooseFile), static_cast<QWidget*>(fFileLabel),
                             static_cast<QWidget*>(fPreview)})
        control->setEnabled(file);
    for (QWidget* control : {static_cast<QWidget*>(fChooseFolder),
                             static_cast<QWidget*>(fFolderLabel), static_cast<QWidget*>(fSeconds)})
        control->setEnabled(folder);
}

void CChooseImage::ChooseFile() {
    // The chooser starts at the current path, and an empty answer leaves the path, label and
    // preview as they were.
    const std::string chosen = PathChooserSlot()(this, false, fFilePath);
    if (chosen.empty())
        return;
    fFilePath = chosen;
    fFileLabel->setText(PathText(fFilePath));
    // The preview follows the new file at once, before OK is pressed.
    fPreview->SetFile(fFilePath);
}

void CChooseImage::ChooseFolder() {
    const std::string chosen = PathChooserSlot()(this, true, fFolderPath);
    if (chosen.empty())
        return;
    fFolderPath = chosen;
    fFolderLabel->setText(PathText(fFolderPath));
}

void CChooseImage::ChooseColour() {
    // The chooser works on a copy, so fBackground changes only when it returns true.
    RGBColor colour = fBackground;
    if (!ColourChooserSlot()(this, &colour))
        return;
    fBackground = colour;
    ShowColour();
}

void CChooseImage::ShowColour() {
    const QColor colour = ToQColor(fBackground);
    // A 16×16 swatch on the button shows the colour, and the accessible description names it, for
    // example "Now #ff0000".
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    fColour->setIcon(swatch);
    fColour->setAccessibleDescription(tr("Now %1").arg(colour.name()));
    // The preview takes the same background, so it matches what the button shows.
    fPreview->SetBackground(fBackground);
}
