// The camera's overlay and image controls in the application, over the fake camera: command
// 10014 and the 'PinV' button only while the camera is the source; OK in the overlay dialog
// stores the 74-byte record under both keys and lays the picture over what we send, Cancel
// changes nothing; a camera made later restores the stored record, and records that are
// missing or damaged give the defaults. Command 10015 shows the image controls.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "app/AppStrings.h"
#include "app/CAppVideo.h"
#include "app/CMainVideoControls.h"
#include "app/CReflectWind.h"
#include "app/OverlayStore.h"
#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "settings/CPref.h"
#include "settings/CPreferences.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/video/FakeV4l2Device.h"
#include "video/CVideoSource.h"
#include "video/ui/CImageControl.h"
#include "video/ui/CLocalVideoPane.h"
#include "video/ui/CVideoOverlay.h"

namespace {

// Upper limit in milliseconds for waits on events that arrive asynchronously.
constexpr int kEventMs = 15'000;
// Item code of the overlay record in the legacy settings file, always read and written together
// with kPrefClassPointer.
constexpr uint32_t kLegacyItem = PrefCode("VidO");

// The overlay record as CPref reads it under "kVideoOverlay".
std::vector<uint8_t> StoredRecord() {
    std::vector<uint8_t> block;
    CPref::Read("kVideoOverlay", &block);
    return block;
}

// The same record from the legacy settings file, or an empty vector when Read reports failure.
std::vector<uint8_t> LegacyRecord() {
    CPreferences legacy;
    // The 128-byte buffer is larger than the 74-byte record; length goes in as the capacity and
    // the vector is trimmed to the length that comes back.
    std::vector<uint8_t> bytes(128);
    size_t length = bytes.size();
    if (legacy.Read(kPrefClassPointer, kLegacyItem, bytes.data(), &length) != 0)
        return {};
    bytes.resize(length);
    return bytes;
}

// Matches when each channel differs by less than 30, so (240, 12, 8) still counts as red (255, 0,
// 0).
bool Near(QRgb pixel, QRgb expected) {
    return std::abs(qRed(pixel) - qRed(expected)) < 30 &&
           std::abs(qGreen(pixel) - qGreen(expected)) < 30 &&
           std::abs(qBlue(pixel) - qBlue(expected)) < 30;
}

// Acts on the overlay dialog once it is up.
void WhenDialogOpens(std::function<void(CVideoOverlay*)> act) {
    // click() on the button blocks inside the dialog's modal loop. The action is therefore
    // scheduled beforehand and runs 50 ms later, inside that loop.
    QTimer::singleShot(50, [act] {
        auto* dialog = qobject_cast<CVideoOverlay*>(QApplication::activeModalWidget());
        // Stops the run at once; otherwise it would hang on a modal dialog that nothing closes.
        if (!dialog)
            qFatal("the overlay dialog did not open");
        act(dialog);
    });
}

}  // namespace

class OverlayTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    // Preferences that each TestApp in this class is built on.
    CPrefBlock fPreferences;
    TempFolder fFolder;
    // Path of the test logo in fFolder, and the file the chooser always returns.
    std::string fLogo;

    // Only the enabled flag is used; the mark and name that FindCommandStatus fills are ignored.
    static bool CommandEnabled(TestApp& app, CommandT command) {
        bool enabled = false, usesMark = false;
        uint16_t mark = 0;
        std::string name;
        app.FindCommandStatus(command, enabled, usesMark, mark, name);
        return enabled;
    }

private slots:
    void initTestCase() {
        CAppStrings::Install();
        LoadPreferences(fPreferences);
        // An 80 × 60 logo, white on the left half and green on the right, so the position of each
        // colour in the sent picture shows where the overlay landed.
        QImage logo(80, 60, QImage::Format_RGB32);
        logo.fill(Qt::white);
        QPainter(&logo).fillRect(40, 0, 40, 60, Qt::green);
        fLogo = fFolder.File("logo.png");
        QVERIFY(logo.save(QString::fromStdString(fLogo)));
        // Replaces the file dialog so that the "CHSE" button picks the logo without any user
        // input.
        CVideoOverlay::SetFileChooser([this](QWidget*, const std::string&) { return fLogo; });
    }

    void overlayFollowsTheCameraIsStoredOnOkAndKeptOnCancel() {
        videotest::FakeV4l2Device device;
        device.formats = {{V4L2_PIX_FMT_YUYV, {{320, 240, {30}}}}};
        // The single format is 320 × 240 YUYV at 30 frames per second; vanished keeps the camera
        // absent until it is cleared below.
        device.vanished = true;
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CAppVideo& video = app.GetConference().Video();
        video.SetCameraCalls(device);
        CReflectWind* main = app.GetMainWind();
        auto* controls = main->findChild<CMainVideoControls*>();
        QVERIFY(controls);
        auto* button = Pane<QPushButton>(main, "PinV");

        // No camera: no overlay to set.
        video.SetKind(CAppVideo::EKind::kCamera);
        controls->SourceChanged();
        QVERIFY(!video.IsCameraSource());
        QVERIFY(!CommandEnabled(app, CAppearanceApp::kCommandVideoOverlay));
        QVERIFY(!button->isVisible());
        // With no camera, SetupVideoOverlay fails, yet the image-control command stays enabled.
        QVERIFY(!video.SetupVideoOverlay(true));
        QVERIFY(CommandEnabled(app, CAppearanceApp::kCommandShowImageControl));

        device.vanished = false;
        video.SetKind(CAppVideo::EKind::kCamera);
        controls->SourceChanged();
        QVERIFY(video.IsCameraSource());
        QVERIFY(CommandEnabled(app, CAppearanceApp::kCommandVideoOverlay));
        QVERIFY(button->isVisible());
        QVERIFY(!video.Source()->HasOverlay());  // nothing stored yet
        QTimer camera;
        // Delivers a frame every 33 ms, about 30 per second, so pictures keep flowing while the
        // dialogs are open.
        QObject::connect(&camera, &QTimer::timeout, [&device] { device.Deliver(NowMicros()); });
        camera.start(33);

        bool cameraInPreview = false;
        WhenDialogOpens([&cameraInPreview](CVideoOverlay* dialog) {
            Pane<QPushButton>(dialog, "CHSE")->click();
            Pane<QCheckBox>(dialog, "ENBL")->click();
            Pane<QComboBox>(dialog, "POSN")->setCurrentIndex(3);  // bottom right
            Pane<QComboBox>(dialog, "SIZE")->setCurrentIndex(1);  // half
            Pane<QSlider>(dialog, "TRAN")->setValue(0);
            // The camera's pictures reach the dialog while it is open (black before); the
            // dialog's own loop runs the camera meanwhile.
            QTimer::singleShot(500, dialog, [dialog, &cameraInPreview] {
                cameraInPreview = Near(QRgb(dialog->Preview().Row(20)[20]), qRgb(255, 0, 0));
                Pane<QPushButton>(dialog, "OKAY")->click();
            });
        });
        // Returns only after OKAY has closed the dialog.
        button->click();
        QVERIFY(cameraInPreview);

        OverlayData_t expected;
        expected.overlay_file = fLogo;
        expected.overlay_enabled = true;
        expected.overlay_position = OverlayData_t::kBottomRight;
        // Combo index 1 ("half") is stored as size 2, and index 3 as kBottomRight.
        expected.overlay_size = 2;
        expected.overlay_weight = 0;
        QCOMPARE(StoredRecord(), OverlayDataBytes(expected));
        // The property list and the legacy file must hold the same bytes.
        QCOMPARE(LegacyRecord(), OverlayDataBytes(expected));
        QVERIFY(video.Source()->HasOverlay() && video.Source()->IsOverlayEnabled());

        // Our picture (160 × 120) carries a half-size overlay in its bottom right corner.
        auto* pane = Pane<CLocalVideoPane>(main, "VIDP");
        // Counting frames makes the checks below look only at pictures composed after the overlay
        // was set.
        const int shown = pane->GetPicturesShown();
        QTRY_VERIFY_WITH_TIMEOUT(pane->GetPicturesShown() > shown + 2, kEventMs);
        // A half-size overlay on 160 × 120 covers x 80–159 and y 60–119. The logo's white half
        // falls on x 80–119 and its green half on x 120–159, so (90, 90) is white and (150, 90) is
        // green. (20, 20) lies outside the overlay and keeps the camera's red.
        QVERIFY(Near(pane->Picture().pixel(90, 90), qRgb(255, 255, 255)));
        QVERIFY(Near(pane->Picture().pixel(150, 90), qRgb(0, 255, 0)));
        QVERIFY(Near(pane->Picture().pixel(20, 20), qRgb(255, 0, 0)));

        // Cancel through the menu command: nothing stored, the overlay stays as it was.
        WhenDialogOpens([](CVideoOverlay* dialog) {
            Pane<QComboBox>(dialog, "POSN")->setCurrentIndex(0);
            Pane<QCheckBox>(dialog, "ENBL")->click();
            Pane<QPushButton>(dialog, "CNCL")->click();
        });
        // This time the dialog is opened through the menu command rather than the button.
        QVERIFY(app.ObeyCommand(CAppearanceApp::kCommandVideoOverlay, nullptr));
        QCOMPARE(StoredRecord(), OverlayDataBytes(expected));
        QCOMPARE(LegacyRecord(), OverlayDataBytes(expected));
        QVERIFY(video.Source()->IsOverlayEnabled());
        const int later = pane->GetPicturesShown();
        QTRY_VERIFY_WITH_TIMEOUT(pane->GetPicturesShown() > later + 2, kEventMs);
        // New frames still carry the white half, so Cancel did not touch the live overlay.
        QVERIFY(Near(pane->Picture().pixel(90, 90), qRgb(255, 255, 255)));

        // A camera made again restores the stored overlay.
        video.SetKind(CAppVideo::EKind::kCamera);
        QVERIFY(video.IsCameraSource());
        QVERIFY(video.Source()->HasOverlay() && video.Source()->IsOverlayEnabled());

        // 10015 shows the one image-control window.
        QVERIFY(app.ObeyCommand(CAppearanceApp::kCommandShowImageControl, nullptr));
        CImageControl* window = CImageControl::GetImageControl();
        QVERIFY(window && window->isVisible());
        // A second show must reuse the existing window, not make a new one.
        QVERIFY(app.ObeyCommand(CAppearanceApp::kCommandShowImageControl, nullptr));
        QCOMPARE(CImageControl::GetImageControl(), window);
        // Stops frame delivery before the app quits.
        camera.stop();
        app.Quit();
    }

    // Checks LoadOverlayData's order: the property list first, then the legacy file, then the
    // defaults.
    void storedRecordsReadBackAndDamagedOnesGiveTheDefaults() {
        TempFolder folder;
        OverlayData_t good;
        good.overlay_file = "/pictures/logo.png";
        good.overlay_weight = 40;
        good.overlay_enabled = true;
        good.overlay_position = OverlayData_t::kCentred;
        good.overlay_size = 3;
        OverlayData_t older = good;
        older.overlay_file = "/pictures/older.png";
        // damaged has the full 74 bytes, all 0xFF; shortened is one byte short at 73.
        const std::vector<uint8_t> damaged(74, 0xFF);
        std::vector<uint8_t> shortened = OverlayDataBytes(good);
        shortened.pop_back();
        struct Case {
            const char* name;
            std::vector<uint8_t> plist;   // empty: none
            std::vector<uint8_t> legacy;  // empty: none
            OverlayData_t expected;
        } cases[] = {
            {"nothing stored", {}, {}, OverlayData_t{}},
            {"the property list first", OverlayDataBytes(good), OverlayDataBytes(older), good},
            {"the settings file alone", {}, OverlayDataBytes(older), older},
            {"a damaged record: the other", damaged, OverlayDataBytes(older), older},
            {"a short record: the other", shortened, OverlayDataBytes(older), older},
            {"both damaged", damaged, shortened, OverlayData_t{}},
        };
        int index = 0;
        for (const Case& c : cases) {
            // Each case gets its own pair of files, so records from earlier cases cannot leak into
            // later ones.
            const std::string prefix = folder.File(std::to_string(index++));
            CPrefStore store(prefix + ".plist");
            CPreferences legacy(prefix + ".db");
            if (!c.plist.empty())
                store.Write("kVideoOverlay", c.plist);
            if (!c.legacy.empty())
                legacy.Write(kPrefClassPointer, kLegacyItem, c.legacy.data(), c.legacy.size());
            const OverlayData_t read = LoadOverlayData(store, legacy);
            QVERIFY2(read == c.expected, c.name);
        }

        // A path longer than the record holds is kept whole beside it.
        CPrefStore store(folder.File("long.plist"));
        CPreferences legacy(folder.File("long.db"));
        OverlayData_t deep = good;
        // Over 100 bytes with non-ASCII letters, longer than the 74-byte record can hold.
        deep.overlay_file = "/home/someone/Pictures/" + std::string(80, 'x') + "/Ünïcode logo.png";
        SaveOverlayData(store, legacy, deep);
        QCOMPARE(LoadOverlayData(store, legacy).overlay_file, deep.overlay_file);
        SaveOverlayData(store, legacy, good);  // a short one again: the long one goes
        QCOMPARE(LoadOverlayData(store, legacy).overlay_file, good.overlay_file);
        std::vector<uint8_t> leftover;
        // Saving a short path removes "kVideoOverlayFile", so Read then returns -1.
        QCOMPARE(store.Read("kVideoOverlayFile", &leftover), -1);
    }
};

QTEST_MAIN(OverlayTest)
#include "overlay_qtest.moc"
