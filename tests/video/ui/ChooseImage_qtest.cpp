// The still-picture dialog offscreen: each choice enables only its own controls, the file
// and folder choosers fill their labels and the preview, and the options come back as edited.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "framework/CCommander.h"
#include "tests/support/TempFolder.h"
#include "video/ui/CChooseImage.h"
#include "video/ui/CDriverSettingsDialog.h"
#include "video/ui/CImageFilePane.h"

namespace {

// Looks a widget up by its object name. A missing id stops the whole run with `qFatal`, so a
// renamed control fails loudly rather than ending in a null pointer.
template <class T>
T* Child(QWidget& parent, const char* id) {
    T* child = parent.findChild<T*>(QString::fromLatin1(id));
    if (!child)
        qFatal("no pane %s", id);
    return child;
}

}  // namespace

class ChooseImageTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test slot: the choosers set in a test capture that test's locals by
    // reference, so they are cleared before those locals are gone.
    void cleanup() {
        CChooseImage::SetPathChooser({});
        CChooseImage::SetColourChooser({});
    }

    // Clicks each of the three choices in turn. The file controls must be enabled only for FNAM,
    // the folder controls only for DNAM, and the colour button for every choice.
    void eachChoiceEnablesOnlyItsOwnControls() {
        CCommander app;
        CChooseImage dialog(&app);
        const struct {
            const char* radio;
            bool file, folder;
        } cases[] = {{"DFLT", false, false}, {"FNAM", true, false}, {"DNAM", false, true}};
        for (const auto& c : cases) {
            Child<QRadioButton>(dialog, c.radio)->click();
            for (const char* id : {"FILE", "FLBL", "IMAG"})
                QVERIFY2(Child<QWidget>(dialog, id)->isEnabled() == c.file, id);
            for (const char* id : {"CHSE", "DLBL", "TIME"})
                QVERIFY2(Child<QWidget>(dialog, id)->isEnabled() == c.folder, id);
            QVERIFY(Child<QWidget>(dialog, "COLR")->isEnabled());
        }
    }

    // The choosers fill the labels and the preview; the options and colour come back as
    // edited, and a cancelled chooser changes nothing.
    void choicesComeBackAsEdited() {
        TempFolder folder;
        const std::string picture = folder.File("red.png");
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(QString::fromStdString(picture)));
        std::string answer = picture;
        // Folder requests always get the temporary folder; file requests get whatever `answer`
        // holds at that moment, and an empty `answer` stands for a cancelled chooser.
        CChooseImage::SetPathChooser([&](QWidget*, bool isFolder, const std::string&) {
            return isFolder ? folder.Path() : answer;
        });
        // Every colour request is accepted and answered with pure green.
        CChooseImage::SetColourChooser([](QWidget*, RGBColor* colour) {
            *colour = RGBColor{0, 0xFFFF, 0};
            return true;
        });

        CCommander app;
        CChooseImage dialog(&app);
        image_options_t start;
        start.slideSeconds = 12;
        // Starting from default options with a 12-second slide time: the default choice is
        // selected and the preview shows nothing.
        dialog.SetOptions(start, RGBColor{});
        QVERIFY(Child<QRadioButton>(dialog, "DFLT")->isChecked());
        QCOMPARE(Child<QSpinBox>(dialog, "TIME")->value(), 12);
        auto* preview = Child<CImageFilePane>(dialog, "IMAG");
        QVERIFY(!preview->ShowsPicture());

        Child<QRadioButton>(dialog, "FNAM")->click();
        Child<QPushButton>(dialog, "FILE")->click();
        QCOMPARE(Child<QLabel>(dialog, "FLBL")->text(), QString::fromStdString(picture));
        QVERIFY(preview->ShowsPicture());
        // CHSE belongs to the folder choice and is disabled under FNAM, so this click does nothing
        // and the folder label keeps its placeholder.
        Child<QPushButton>(dialog, "CHSE")->click();  // not this choice's: disabled
        QCOMPARE(Child<QLabel>(dialog, "DLBL")->text(), QStringLiteral("(none chosen)"));
        Child<QRadioButton>(dialog, "DNAM")->click();
        Child<QPushButton>(dialog, "CHSE")->click();
        QCOMPARE(Child<QLabel>(dialog, "DLBL")->text(), QString::fromStdString(folder.Path()));
        // Back on the file choice, the colour is changed and then a cancelled file chooser is
        // played out, which must leave the chosen file in place.
        Child<QRadioButton>(dialog, "FNAM")->click();
        Child<QPushButton>(dialog, "COLR")->click();
        answer.clear();  // cancelled: the file stays
        Child<QPushButton>(dialog, "FILE")->click();

        // The selector is the file choice because FNAM was clicked last, yet the folder chosen
        // earlier is still returned alongside it.
        const image_options_t options = dialog.GetOptions();
        QCOMPARE(options.selector, image_options_t::kFile);
        QCOMPARE(options.file, picture);
        QCOMPARE(options.folder, folder.Path());
        QCOMPARE(options.slideSeconds, 12);
        QCOMPARE(dialog.GetBackground().green, uint16_t(0xFFFF));
        QCOMPARE(dialog.GetBackground().red, uint16_t(0));

        // A file that is no picture previews nothing, and says so.
        answer = folder.File("not-a-picture.png");
        // A file with a picture's name but text inside it.
        QFile bad(QString::fromStdString(answer));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no picture");
        bad.close();
        Child<QPushButton>(dialog, "FILE")->click();
        QVERIFY(!preview->ShowsPicture());
        QVERIFY(preview->accessibleDescription().contains("cannot be shown"));
    }

    // A fresh settings dialog does not use the defaults; clicking DFLT makes it do so. The control
    // is clicked as a generic button because only its object name is relied on.
    void driverSettingsSaysWhetherToUseTheDefaults() {
        CCommander app;
        CDriverSettingsDialog dialog(&app);
        dialog.SetTitle(QStringLiteral("Video Source Settings"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Video Source Settings"));
        QVERIFY(!dialog.UseDefaults());
        qobject_cast<QAbstractButton*>(Child<QWidget>(dialog, "DFLT"))->click();
        QVERIFY(dialog.UseDefaults());
    }
};

QTEST_MAIN(ChooseImageTest)
#include "ChooseImage_qtest.moc"
