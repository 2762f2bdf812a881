#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>

#include "video/CodecCodes.h"
#include "video/ICodecSettingsRunner.h"

class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

// The compression settings dialog: codec, quality, frame rate, key-frame interval and
// data-rate limit of one settings block. Settings() gives the block as edited; what the
// dialog has no control for (depth, temporal quality) passes through unchanged.
class CCodecSettingsDialog : public QDialog {
public:
    explicit CCodecSettingsDialog(const CodecSettings& settings, QWidget* parent = nullptr);

    CodecSettings Settings() const;

    // The codecs there are encoders for, in the order of the codec pop-up.
    static constexpr uint32_t kOfferedCodecs[] = {codec::kMjpa, codec::kH263, codec::kAvc1};

private:
    void ShowQuality(int value);

    const CodecSettings fInitial;
    QComboBox* fCodec;
    QSlider* fQuality;
    QLabel* fQualityName;
    QSpinBox* fFrameRate;
    QSpinBox* fKeyFrames;
    QSpinBox* fDataRate;
};

// Runs the dialog modally over `parent` with `title`.
class CCodecSettingsRunner : public ICodecSettingsRunner {
public:
    CCodecSettingsRunner(QWidget* parent, QString title);
    std::optional<CodecSettings> RunCodecSettings(const CodecSettings& current) override;

private:
    QPointer<QWidget> fParent;
    QString fTitle;
};
