/*
 * Builds the compression settings dialog from one CodecSettings block and reads the edited block
 * back. The constructor fills a codec pop-up, a 0 to 1024 quality slider with a word for its band,
 * and three spin boxes whose 0 shows a word such as "No limit" instead of a number. Settings()
 * starts from the block given at construction and overwrites only the fields the dialog shows.
 * CCodecSettingsRunner runs the dialog modally and gives back settings only on OK.
 */
#include "video/ui/CCodecSettingsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "video/CodecCodes.h"

namespace {

constexpr int kQualityMax = 1024;
constexpr int kQualityStep = 256;  // the quality menu's steps
constexpr int kMaxFrameRate = 60;
constexpr int kMaxKeyFrameInterval = 600;
// The data-rate box counts in kilobytes per second, so this caps it at 100000 KB/s.
constexpr int kMaxDataRateKB = 100000;

// Known codecs get a plain name; any other code is shown byte by byte from the high byte down,
// each non-printable byte as '?'. For example 0x41424300 shows as "Other (ABC?)".
QString CodecName(uint32_t type) {
    if (type == codec::kMjpa)
        return QObject::tr("Motion JPEG");
    if (type == codec::kH263)
        return QObject::tr("H.263");
    if (type == codec::kAvc1)
        return QObject::tr("H.264");
    QString code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((type >> shift) & 0xFF);
        code += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar('?');
    }
    return QObject::tr("Other (%1)").arg(code);
}

// Bands centred on the quality steps of 256: 0 to 127 Least, 128 to 383 Low, 384 to 639 Medium,
// 640 to 895 High, 896 and up Best; 512 is Medium.
QString QualityName(int value) {
    if (value < 128)
        return QObject::tr("Least");
    if (value < 384)
        return QObject::tr("Low");
    if (value < 640)
        return QObject::tr("Medium");
    if (value < 896)
        return QObject::tr("High");
    return QObject::tr("Best");
}

// The value is clamped to the maximum before the int cast, so a stored 1000 fps opens as 60. At 0
// the box shows zeroText.
QSpinBox* SpinBox(const char* name, int maximum, uint32_t value, const QString& zeroText,
                  const QString& suffix) {
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, maximum);
    box->setSpecialValueText(zeroText);
    box->setSuffix(suffix);
    box->setValue(int(std::min<uint32_t>(value, uint32_t(maximum))));
    return box;
}

// The data-rate limit is kept in bytes per second and shown in kilobytes per second.
uint32_t KilobytesShown(uint32_t bytesPerSecond) {
    if (bytesPerSecond == 0)
        return 0;
    // Rounds to the nearest kilobyte but never to 0 for a nonzero rate, since 0 means no limit:
    // 300 gives (300+512)/1024 = 0, raised to 1; 1536 gives 2.
    return std::max<uint32_t>(1, (bytesPerSecond + 512) / 1024);
}

}  // namespace

CCodecSettingsDialog::CCodecSettingsDialog(const CodecSettings& settings, QWidget* parent)
    : QDialog(parent), fInitial(settings) {
    setObjectName(QStringLiteral("CodecSettings"));

    fCodec = new QComboBox;
    fCodec->setObjectName(QStringLiteral("CDEC"));
    for (uint32_t type : kOfferedCodecs)
        fCodec->addItem(CodecName(type), QVariant::fromValue(type));
    // findData gives -1 when the stored codec is not among the offered ones.
    int current = fCodec->findData(QVariant::fromValue(settings.codecType));
    if (current < 0) {
        // A codec chosen elsewhere stays selectable, so OK without a change keeps it.
        fCodec->addItem(CodecName(settings.codecType), QVariant::fromValue(settings.codecType));
        current = fCodec->count() - 1;
    }
    fCodec->setCurrentIndex(current);

    fQuality = new QSlider(Qt::Horizontal);
    fQuality->setObjectName(QStringLiteral("QUAL"));
    fQuality->setRange(0, kQualityMax);
    fQuality->setPageStep(kQualityStep);
    fQuality->setTickInterval(kQualityStep);
    fQuality->setTickPosition(QSlider::TicksBelow);
    // A stored quality above 1024 opens at 1024.
    fQuality->setValue(int(std::min<uint32_t>(settings.spatialQuality, kQualityMax)));
    fQualityName = new QLabel;
    fQualityName->setObjectName(QStringLiteral("QNAM"));
    // Called by hand because setValue above ran before the valueChanged connection existed.
    ShowQuality(fQuality->value());
    connect(fQuality, &QSlider::valueChanged, this, [this](int value) { ShowQuality(value); });
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(fQuality, 1);
    qualityRow->addWidget(fQualityName);

    fFrameRate = SpinBox("FRAT", kMaxFrameRate, settings.frameRate, tr("Best"), tr(" fps"));
    fKeyFrames =
        SpinBox("KEYF", kMaxKeyFrameInterval, settings.keyFrameRate, tr("None"), tr(" frames"));
    fDataRate = SpinBox("DRAT", kMaxDataRateKB, KilobytesShown(settings.dataRate), tr("No limit"),
                        tr(" KB/s"));

    auto* form = new QFormLayout;
    form->addRow(tr("Compressor:"), fCodec);
    form->addRow(tr("Quality:"), qualityRow);
    form->addRow(tr("Frames per second:"), fFrameRate);
    form->addRow(tr("Key frame every:"), fKeyFrames);
    form->addRow(tr("Limit data rate to:"), fDataRate);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CCodecSettingsDialog::ShowQuality(int value) {
    fQualityName->setText(QualityName(value));
}

// Starts from the initial block so fields without a control pass through. The data rate is
// converted back only when the box differs from what the constructor showed: 1500 bytes/s shows as
// 1 KB/s; left at 1 it stays 1500, changed to 3 it becomes 3072.
CodecSettings CCodecSettingsDialog::Settings() const {
    CodecSettings settings = fInitial;
    // The codec code was stored as the item's data, so toUInt reads it straight back.
    settings.codecType = fCodec->currentData().toUInt();
    settings.spatialQuality = uint32_t(fQuality->value());
    settings.frameRate = uint32_t(fFrameRate->value());
    settings.keyFrameRate = uint32_t(fKeyFrames->value());
    // An untouched field keeps the exact rate, which kilobytes would round.
    if (uint32_t(fDataRate->value()) != KilobytesShown(fInitial.dataRate))
        settings.dataRate = uint32_t(fDataRate->value()) * 1024;
    return settings;
}

CCodecSettingsRunner::CCodecSettingsRunner(QWidget* parent, QString title)
    : fParent(parent), fTitle(std::move(title)) {}

std::optional<CodecSettings> CCodecSettingsRunner::RunCodecSettings(const CodecSettings& current) {
    // The dialog lives on the stack and is gone when this returns. fParent is a QPointer, null if
    // the parent widget has been destroyed.
    CCodecSettingsDialog dialog(current, fParent);
    dialog.setWindowTitle(fTitle);
    // Cancel or closing the window gives no settings, so the caller keeps its own.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Settings();
}
