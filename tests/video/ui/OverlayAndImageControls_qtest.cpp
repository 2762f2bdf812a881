// The overlay dialog (166) over a camera on the fake device: a chosen picture shown blended
// into the preview where its position and size put it, OK answering the edited settings that,
// applied to the camera, travel in the frames it sends, Cancel answering nothing; and the
// image-control window (168), whose sliders move the part of the camera frame we send.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <memory>

#include "foundation/CRefHolder.h"
#include "tests/support/TempFolder.h"
#include "tests/video/FakeV4l2Device.h"
#include "tests/video/VideoSourceTestSupport.h"
#include "video/CSeqGrabberQT7.h"
#include "video/CVideoCodec.h"
#include "video/CodecCodes.h"
#include "video/VideoDecoderFactory.h"
#include "video/pictures/CQtPictureTools.h"
#include "video/ui/CImageControl.h"
#include "video/ui/CLocalVideoPane.h"
#include "video/ui/CVideoOverlay.h"

namespace {

constexpr uint32_t kWhiteRgb = 0xFFFFFFu;
constexpr uint32_t kGreenRgb = 0x00FF00u;

template <class T>
T* Pane(QWidget* window, const char* id) {
    T* pane = window->findChild<T*>(QLatin1String(id));
    if (!pane)
        qFatal("no pane %s", id);
    return pane;
}

uint32_t Rgb(const CGWorld& picture, int x, int y) {
    return picture.Row(y)[x] & 0xFFFFFFu;
}

bool Near(uint32_t rgb, uint32_t expected, int tolerance = 24) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A host that keeps the last frame the session took.
class FrameKeepingHost : public videotest::FakeSourceHost {
public:
    std::vector<uint8_t> lastFrame;
    int SendFrame(const uint8_t* data, uint32_t size, bool key) override {
        lastFrame.assign(data, data + size);
        return FakeSourceHost::SendFrame(data, size, key);
    }
};

}  // namespace

class OverlayAndImageControlsTest : public QObject {
    Q_OBJECT

private:
    CFakeClock fClock;
    videotest::FakeV4l2Device fDevice;
    FrameKeepingHost fHost;
    CRefHolder<CSeqGrabberQT7> fCamera;
    TempFolder fFolder;
    std::string fLogo;  // 80 × 60: white on the left, green on the right

    // `seconds` of the camera delivering 30 frames a second.
    void Run(double seconds) {
        for (int tick = 0; tick < int(seconds * 60); ++tick) {
            if (tick % 2 == 0)
                fDevice.Deliver(fClock.NowMicros());
            videotest::Pass(fClock, *fCamera);
        }
    }

    // The camera's red picture scaled into the preview, and the overlay on it.
    static uint32_t Red() { return 0xFF0000u; }

private slots:
    void init() {
        SetClock(&fClock);
        fDevice = videotest::FakeV4l2Device{};
        fDevice.formats = {{V4L2_PIX_FMT_YUYV, {{320, 240, {30}}}}};
        fCamera = CRefHolder<CSeqGrabberQT7>::Adopt(
            new CSeqGrabberQT7(fHost, QtPictureTools(), fDevice, std::string()));
        QCOMPARE(fCamera->Initialise(MakeRect(0, 0, 144, 176), 1.0, codec::kMjpa, 1024), 0);
        fCamera->SetFrameRate(10);
        fCamera->CompressionControl(true);
        QImage logo(80, 60, QImage::Format_RGB32);
        logo.fill(Qt::white);
        QPainter(&logo).fillRect(40, 0, 40, 60, Qt::green);
        fLogo = fFolder.File("logo.png");
        QVERIFY(logo.save(QString::fromStdString(fLogo)));
        CVideoOverlay::SetFileChooser([this](QWidget*, const std::string&) { return fLogo; });
    }
    void cleanup() {
        CVideoOverlay::SetFileChooser(nullptr);
        CImageControl::CloseImageControl();
        fCamera->Cleanup();
        fCamera.Reset();
        SetClock(nullptr);
    }

    void previewShowsTheCameraWithTheChosenPictureInPlace_data() {
        QTest::addColumn<int>("position");  // 'POSN' item
        QTest::addColumn<int>("size");      // 'SIZE' item
        QTest::addColumn<int>("weight");
        QTest::addColumn<QPoint>("white");  // inside the picture's left half
        QTest::addColumn<QPoint>("green");  // inside its right half
        QTest::addColumn<QPoint>("red");    // the camera alone
        QTest::addColumn<uint32_t>("blend");
        // The preview is 240 × 180: a quarter is 60 × 45, which the 4:3 picture fills.
        QTest::newRow("bottom right, quarter")
            << 3 << 2 << 0 << QPoint(190, 150) << QPoint(230, 150) << QPoint(170, 150) << kWhiteRgb;
        QTest::newRow("top left, half")
            << 0 << 1 << 0 << QPoint(10, 10) << QPoint(110, 80) << QPoint(130, 10) << kWhiteRgb;
        QTest::newRow("centred, quarter")
            << 4 << 2 << 0 << QPoint(100, 80) << QPoint(140, 100) << QPoint(80, 80) << kWhiteRgb;
        // Half the camera's share: white over red is pink.
        QTest::newRow("top right, quarter, half transparent")
            << 1 << 2 << 128 << QPoint(190, 20) << QPoint(230, 20) << QPoint(170, 20) << 0xFF7F7Fu;
    }
    void previewShowsTheCameraWithTheChosenPictureInPlace() {
        QFETCH(int, position);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(QPoint, white);
        QFETCH(QPoint, green);
        QFETCH(QPoint, red);
        QFETCH(uint32_t, blend);
        // The camera already lays an overlay of its own: the dialog's edit replaces it.
        QCOMPARE(fCamera->MakeOverlay(fLogo, 1, 1), 0);
        fCamera->SetOverlay(0, true);
        CVideoOverlay dialog(nullptr);
        dialog.show();
        fCamera->SetOverlayDialog(&dialog);
        Pane<QPushButton>(&dialog, "CHSE")->click();
        Pane<QCheckBox>(&dialog, "ENBL")->setChecked(true);
        Pane<QComboBox>(&dialog, "POSN")->setCurrentIndex(position);
        Pane<QComboBox>(&dialog, "SIZE")->setCurrentIndex(size);
        Pane<QSlider>(&dialog, "TRAN")->setValue(weight);
        Run(0.5);
        const CGWorld& preview = dialog.Preview();
        QVERIFY2(Near(Rgb(preview, white.x(), white.y()), blend),
                 qPrintable(QString::number(Rgb(preview, white.x(), white.y()), 16)));
        if (weight == 0)
            QVERIFY(Near(Rgb(preview, green.x(), green.y()), kGreenRgb));
        QVERIFY(Near(Rgb(preview, red.x(), red.y()), Red()));
        // Meanwhile the camera's own picture goes without any overlay.
        QVERIFY(Near(fHost.lastCornerPixel & 0xFFFFFF, Red()));
        QVERIFY(Near(Rgb(*fCamera, 88, 72), Red()));
        // ZORVI_SCREENSHOT_MS keeps the dialog up to be photographed.
        if (const int hold = qEnvironmentVariableIntValue("ZORVI_SCREENSHOT_MS"); hold > 0) {
            dialog.move(40, 40);
            QTest::qWait(hold);
        }
        fCamera->SetOverlayDialog(nullptr);
        Run(0.5);
        QVERIFY(Near(Rgb(*fCamera, 40, 72), kWhiteRgb));  // the camera's own overlay again
    }

    void okAnswersTheEditedSettingsAndTheSentFramesCarryThem() {
        OverlayData_t settings;  // the defaults: nothing chosen
        int attached = 0, detached = 0;
        const auto attach = [&](IOverlayPreview* dialog) { ++(dialog ? attached : detached); };
        QTimer::singleShot(50, [] {
            auto* dialog = qobject_cast<CVideoOverlay*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            Pane<QPushButton>(dialog, "CHSE")->click();
            Pane<QCheckBox>(dialog, "ENBL")->click();
            Pane<QComboBox>(dialog, "POSN")->setCurrentIndex(3);
            Pane<QComboBox>(dialog, "SIZE")->setCurrentIndex(1);
            Pane<QSlider>(dialog, "TRAN")->setValue(0);
            Pane<QPushButton>(dialog, "OKAY")->click();
        });
        QVERIFY(CVideoOverlay::SetupVideoOverlay(nullptr, attach, &settings));
        QCOMPARE(attached, 1);
        QCOMPARE(detached, 1);
        QCOMPARE(settings.overlay_file, fLogo);
        QVERIFY(settings.overlay_enabled);
        QCOMPARE(int(settings.overlay_position), int(OverlayData_t::kBottomRight));
        QCOMPARE(int(settings.overlay_size), 2);
        QCOMPARE(int(settings.overlay_weight), 0);

        // Applied as the program applies it, the overlay is in what the session receives.
        QCOMPARE(fCamera->MakeOverlay(settings.overlay_file, settings.overlay_size,
                                      settings.overlay_position),
                 0);
        fCamera->SetOverlay(settings.overlay_weight, settings.overlay_enabled);
        Run(0.5);
        QVERIFY(!fHost.lastFrame.empty());
        CRefHolder<CVideoCodec> decoder =
            CRefHolder<CVideoCodec>::Adopt(CVideoDecoderFactory().CreateDecoder(codec::kMJPG));
        QCOMPARE(int(decoder->Begin(144, 176)), 0);
        QCOMPARE(decoder->Decompress(fHost.lastFrame.data(), fHost.lastFrame.size()), 0);
        // A half-size overlay, 88 × 72, in the bottom right corner of 176 × 144.
        QVERIFY(Near(Rgb(*decoder, 100, 110), kWhiteRgb, 40));
        QVERIFY(Near(Rgb(*decoder, 160, 110), kGreenRgb, 40));
        QVERIFY(Near(Rgb(*decoder, 40, 110), Red(), 40));
        QVERIFY(Near(Rgb(*decoder, 100, 40), Red(), 40));
    }

    void cancelAnswersNothing() {
        OverlayData_t settings;
        settings.overlay_file = "/nowhere/logo.png";  // unreadable: shown as such, kept
        settings.overlay_weight = 77;
        settings.overlay_position = OverlayData_t::kCentred;
        const OverlayData_t before = settings;
        QString fileText;
        QTimer::singleShot(50, [&fileText] {
            auto* dialog = qobject_cast<CVideoOverlay*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            fileText = Pane<QLabel>(dialog, "FILE")->text();
            QCOMPARE(Pane<QSlider>(dialog, "TRAN")->value(), 77);
            QCOMPARE(Pane<QComboBox>(dialog, "POSN")->currentIndex(), 4);
            Pane<QPushButton>(dialog, "CHSE")->click();
            Pane<QSlider>(dialog, "TRAN")->setValue(3);
            Pane<QPushButton>(dialog, "CNCL")->click();
        });
        QVERIFY(!CVideoOverlay::SetupVideoOverlay(nullptr, {}, &settings));
        QCOMPARE(settings, before);
        QVERIFY(fileText.contains(QStringLiteral("cannot be read")));
    }

    void imageControlsMoveThePartOfTheCameraWeSend() {
        fDevice.blueLeftHalf = true;
        fCamera->SetControlReader(&CImageControl::GetControlValues);
        double zoom = -1;
        int pan = -1, tilt = -1;
        CImageControl::GetControlValues(zoom, pan, tilt);
        QCOMPARE(zoom, 0.0);  // no window: no zoom
        Run(0.5);
        const Rect whole = fCamera->GetSourceRect();
        QCOMPARE(whole, MakeRect(0, 12, 240, 306));

        CImageControl* window = CImageControl::ShowImageControl(nullptr);
        QCOMPARE(CImageControl::MakeImageControl(nullptr), window);  // one per process
        Pane<QSlider>(window, "ZOOM")->setValue(200);
        Pane<QSlider>(window, "PAN_")->setValue(100);
        Pane<QSlider>(window, "TILT")->setValue(100);
        CImageControl::GetControlValues(zoom, pan, tilt);
        QCOMPARE(zoom, 2.0);
        QCOMPARE(pan, 100);
        QCOMPARE(tilt, 100);
        Run(0.5);
        // Twice the zoom, the top right corner of the frame: all red.
        QCOMPARE(fCamera->GetSourceRect(), MakeRect(0, 174, 120, 320));
        QVERIFY(Near(fHost.lastCornerPixel & 0xFFFFFF, Red()));
        Pane<QSlider>(window, "PAN_")->setValue(-100);
        Run(0.5);
        QCOMPARE(fCamera->GetSourceRect(), MakeRect(0, 0, 120, 146));
        QVERIFY(Near(fHost.lastCornerPixel & 0xFFFFFF, 0x0000FFu, 40));

        // The window shows our picture as it goes out.
        CImageControl::SetupFrame(*fCamera);
        const QImage shown = window->Pane()->Picture();
        QCOMPARE(shown.size(), QSize(176, 144));
        QVERIFY(Near(shown.pixel(10, 10) & 0xFFFFFF, 0x0000FFu, 40));

        // Reset brings the whole frame back; closing only hides the window.
        Pane<QPushButton>(window, "RSET")->click();
        Run(0.5);
        QCOMPARE(fCamera->GetSourceRect(), whole);
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(CImageControl::GetImageControl(), window);
    }
};

QTEST_MAIN(OverlayAndImageControlsTest)
#include "OverlayAndImageControls_qtest.moc"
