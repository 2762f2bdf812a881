/*
 * Checks the codec settings dialog on its own and as run through the compressors'
 * `DoCodecSettings`. Built straight from a `CodecSettings`, the dialog shows each value in a named
 * control and gives back an identical block when nothing is edited, including values it cannot
 * show exactly. For the modal cases, `ScriptDialog` arms a timer before the blocking call; the
 * timer fires inside the dialog's event loop, records what the dialog first showed, edits it, and
 * presses OK or Cancel. The assertions then check the codec type, the block passed out, and the
 * compressor's own state.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "video/BigEndian.h"
#include "video/CImageCompressionQT.h"
#include "video/CImageCompressionQT7.h"
#include "video/CodecCodes.h"
#include "video/ui/CCodecSettingsDialog.h"

namespace {

template <typename T>
T* Child(QWidget* dialog, const char* name) {
    T* child = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// The popup's entries carry their codec type as item data, so the entry is chosen by data rather
// than by position.
void SelectCodec(QWidget* dialog, uint32_t type) {
    auto* popup = Child<QComboBox>(dialog, "CDEC");
    popup->setCurrentIndex(popup->findData(QVariant::fromValue(type)));
}

// Acts on the dialog once it runs modally, then presses `button`; what the dialog showed
// first is kept in `shown`.
void ScriptDialog(std::function<void(CCodecSettingsDialog*)> edit,
                  QDialogButtonBox::StandardButton button, CodecSettings* shown) {
    // Nothing else runs once the dialog blocks, so the timer must be started before the call that
    // opens it. It polls every 10 ms until a `CCodecSettingsDialog` is the active modal widget,
    // then stops and deletes itself so that it acts only once. `edit` and the other values are
    // captured by copy, but `shown` must still be valid when the dialog opens.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, edit, button, shown] {
        auto* dialog = dynamic_cast<CCodecSettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        *shown = dialog->Settings();
        edit(dialog);
        dialog->findChild<QDialogButtonBox*>()->button(button)->click();
    });
    timer->start();
}

}  // namespace

class CodecSettingsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void ShowsTheGivenSettings() {
        CodecSettings settings;
        settings.codecType = codec::kH263;
        settings.depth = 24;
        settings.spatialQuality = 768;
        settings.temporalQuality = 300;
        settings.frameRate = 12;
        settings.keyFrameRate = 30;
        settings.dataRate = 20 * 1024;
        CCodecSettingsDialog dialog(settings);
        QCOMPARE(Child<QComboBox>(&dialog, "CDEC")->currentData().toUInt(), codec::kH263);
        // There are three built-in codec entries; a codec that is not among them adds a fourth, as
        // the next test shows.
        QCOMPARE(Child<QComboBox>(&dialog, "CDEC")->count(), 3);
        QCOMPARE(Child<QSlider>(&dialog, "QUAL")->value(), 768);
        QCOMPARE(Child<QSpinBox>(&dialog, "FRAT")->value(), 12);
        QCOMPARE(Child<QSpinBox>(&dialog, "KEYF")->value(), 30);
        // The data-rate box counts in units of 1024 bytes: 20 × 1024 shows as 20.
        QCOMPARE(Child<QSpinBox>(&dialog, "DRAT")->value(), 20);
        // Nothing touched, nothing changed: not even what the dialog has no control for.
        QVERIFY(dialog.Settings() == settings);
    }

    void KeepsWhatItCannotShowExactly() {
        // A codec chosen elsewhere stays selected, a rate that is no whole number of
        // kilobytes stays exact, and values beyond the controls' ranges are not mangled
        // unless edited.
        CodecSettings settings;
        settings.codecType = FourCC("SVQ3");
        settings.spatialQuality = 100;
        settings.dataRate = 1500;
        CCodecSettingsDialog dialog(settings);
        auto* popup = Child<QComboBox>(&dialog, "CDEC");
        QCOMPARE(popup->count(), 4);
        QCOMPARE(popup->currentData().toUInt(), FourCC("SVQ3"));
        // 1500 bytes shows as 1 (1500 / 1024 truncated), but `Settings` still returns 1500 until
        // the box is edited; 3 then gives 3072 and 0 gives 0.
        QCOMPARE(Child<QSpinBox>(&dialog, "DRAT")->value(), 1);
        QVERIFY(dialog.Settings() == settings);
        Child<QSpinBox>(&dialog, "DRAT")->setValue(3);
        QCOMPARE(dialog.Settings().dataRate, 3u * 1024);
        Child<QSpinBox>(&dialog, "DRAT")->setValue(0);
        QCOMPARE(dialog.Settings().dataRate, 0u);
    }

    void OkAppliesTheEditedBlockAndTheNewCodec() {
        CImageCompressionQT7 compressor(codec::kH263);
        CCodecSettingsRunner runner(nullptr, QStringLiteral("Compression Settings"));
        compressor.SetSettingsRunner(&runner);
        CodecSettings shown;
        ScriptDialog(
            [](CCodecSettingsDialog* dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Compression Settings"));
                SelectCodec(dialog, codec::kAvc1);
                Child<QSlider>(dialog, "QUAL")->setValue(1024);
                Child<QSpinBox>(dialog, "FRAT")->setValue(10);
                Child<QSpinBox>(dialog, "KEYF")->setValue(0);
            },
            QDialogButtonBox::Ok, &shown);
        uint32_t codecType = codec::kH263;
        std::optional<CodecSettings> block;
        // The block is empty on entry. OK makes the call return 0, fill in the block and change
        // both the caller's codec type and the compressor's.
        QCOMPARE(compressor.DoCodecSettings(codecType, 768, block), 0);
        // Without a block the dialog started from the preset for the codec and quality.
        QVERIFY(shown == PresetCodecSettings(codec::kH263, 768));
        QCOMPARE(codecType, codec::kAvc1);
        QCOMPARE(compressor.GetCodecType(), codec::kAvc1);
        QVERIFY(block.has_value());
        QCOMPARE(block->codecType, codec::kAvc1);
        QCOMPARE(block->spatialQuality, 1024u);
        QCOMPARE(block->frameRate, 10u);
        QCOMPARE(block->keyFrameRate, 0u);
        QCOMPARE(block->temporalQuality, 768u);  // no control for it: passed through
    }

    void CancelKeepsEverything() {
        CImageCompressionQT compressor;
        // The compressor is given the Motion JPEG defaults with its spatial quality set to 600, so
        // its state differs from the block the caller passes.
        CodecSettings before = *GetCodecDefaultSettings(codec::kMjpa);
        before.spatialQuality = 600;
        QCOMPARE(compressor.ApplySettings(&before), 0);
        CCodecSettingsRunner runner(nullptr, QString());
        compressor.SetSettingsRunner(&runner);
        CodecSettings shown;
        ScriptDialog(
            [](CCodecSettingsDialog* dialog) {
                SelectCodec(dialog, codec::kH263);
                Child<QSlider>(dialog, "QUAL")->setValue(0);
            },
            QDialogButtonBox::Cancel, &shown);
        uint32_t codecType = codec::kMjpa;
        const CodecSettings callers = *GetCodecDefaultSettings(codec::kMjpa);
        std::optional<CodecSettings> block = callers;
        // Cancel returns `kCodecSettingsCancelled` and leaves the codec type, the caller's block
        // and the compressor's settings exactly as they were.
        QCOMPARE(compressor.DoCodecSettings(codecType, 256, block), kCodecSettingsCancelled);
        // The Motion JPEG compressor shows its own current settings, not the caller's block.
        QVERIFY(shown == before);
        QCOMPARE(codecType, codec::kMjpa);
        QVERIFY(block == callers);
        QVERIFY(compressor.GetSettings() == before);
        QCOMPARE(compressor.GetCodecType(), codec::kMjpa);
    }
};

QTEST_MAIN(CodecSettingsDialogTest)
#include "CodecSettingsDialog_qtest.moc"
