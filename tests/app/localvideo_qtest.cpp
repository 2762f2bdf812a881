// Our own video as the user handles it in the application: the local video window (10005)
// and its menu, the still picture's settings (dialogs 157 and 155) kept across a restart,
// and the rates the main window shows while a zorvi-cli viewer watches us.
//
// ZORVI_SCREENSHOT_DIR=folder (on a real display) saves the screen while the rates show.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <chrono>
#include <string>

#include "app/AppStrings.h"
#include "app/CAppVideo.h"
#include "app/CReflectWind.h"
#include "foundation/CRepeater.h"
#include "framework/CMenuCommands.h"
#include "settings/CPref.h"
#include "tests/app/AppTestSupport.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/video/FakeV4l2Device.h"
#include "video/CImageFile.h"
#include "video/CSeqGrabberQT7.h"
#include "video/CVideoSource.h"
#include "video/ui/CCameraChooser.h"
#include "video/ui/CChooseImage.h"
#include "video/ui/CDriverSettingsDialog.h"
#include "video/ui/CLocalVidWind.h"
#include "video/ui/CVidPane.h"

namespace {

constexpr int kEventMs = 15'000;

// The first line of `peer` that has `part`, read while the loop runs; "" on time-out.
std::string WaitFor(CPeerProcess& peer, const std::string& part, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QTest::qWait(5);
        std::string line;
        while (peer.ReadLine(line, 1))
            if (line.find(part) != std::string::npos)
                return line;
    }
    return {};
}

// Answers the dialog of class T when it shows: `fill` sets it up, then OK or Cancel.
template <class T>
std::unique_ptr<CPoller> Answer(std::function<void(T&)> fill, bool ok = true) {
    return std::make_unique<CPoller>([fill, ok] {
        T* dialog = VisibleTopLevel<T>();
        if (!dialog)
            return false;
        if (fill)
            fill(*dialog);
        Pane<QAbstractButton>(dialog, ok ? "OKAY" : "CNCL")->click();
        return true;
    });
}

QStringList MenuTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << action->text();
    return texts;
}

}  // namespace

class LocalVideoTest : public QObject {
    Q_OBJECT

    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;

private slots:
    void initTestCase() {
        CAppStrings::Install();
        CPref::Write("kUsePlist", true);  // the block is read from the property list
        CPref::Write("kMaxFrameRate", 10);
        LoadPreferences(fPreferences);
    }

    // 10005 from the Video menu shows the window with our picture; its menu freezes the
    // picture and stops sending, and reads what it will do next.
    void localWindowShowsOurPictureAndItsMenuFreezesAndStops() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CAppVideo& video = app.GetConference().Video();
        video.SetSourceOverride(CAppVideo::kPatternSource);
        QCOMPARE(video.DoVideoSource(), 0);

        QMenu* videoMenu = CMenuCommands::FindMenuByID(app.GetMainWind(), 133);
        QVERIFY(videoMenu);
        QAction* item = nullptr;
        for (QAction* action : videoMenu->actions())
            if (CMenuCommands::GetCommand(action) == CAppearanceApp::kCommandShowLocalVideo)
                item = action;
        QVERIFY(item);
        item->trigger();
        CLocalVidWind* window = app.MakeLocalVidWind();
        QVERIFY(window && window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(window->GetFramesDrawn() > 5, kEventMs);
        QCOMPARE(window->Pane().GetImage(), static_cast<CGWorld*>(video.Source()));

        int pick = 1;
        QStringList shown;
        window->SetMenuRunner([&](QMenu& menu, const QPoint&) {
            shown = MenuTexts(menu);
            return menu.actions().value(pick);
        });
        window->OpenMenu(QPoint());
        QCOMPARE(shown.value(1), QStringLiteral("Freeze Video"));
        QVERIFY(video.IsFrozen() && video.Source()->IsFrozenVid());
        pick = 2;
        window->OpenMenu(QPoint());
        QCOMPARE(shown.value(1), QStringLiteral("Unfreeze Video"));
        QCOMPARE(shown.value(2), QStringLiteral("Stop Sending Video"));
        QVERIFY(!video.IsSendingVideo());
        window->OpenMenu(QPoint());
        QCOMPARE(shown.value(2), QStringLiteral("Send Video"));
        QVERIFY(video.IsSendingVideo());
        pick = 1;
        window->OpenMenu(QPoint());
        QVERIFY(!video.IsFrozen());

        // A new source (another size) is taken with its first frame.
        video.SetScale(2);
        QTRY_COMPARE_WITH_TIMEOUT(window->Pane().GetImage(), static_cast<CGWorld*>(video.Source()),
                                  kEventMs);
        video.SetScale(1);
        window->close();
        QVERIFY(!window->isVisible());
        app.Quit();
    }

    // The main window's Source Settings: dialog 157, then the still picture's dialog; OK
    // shows the chosen picture at once, and the choice and colour are there at the next
    // start. Defaults in 157 forget them.
    void stillPictureChoiceIsAppliedAndSurvivesARestart() {
        TempFolder folder;
        const std::string picture = folder.File("sunset.png");
        QImage image(64, 24, QImage::Format_RGB32);  // wider than the frame: letterboxed
        image.fill(Qt::red);
        QVERIFY(image.save(QString::fromStdString(picture)));
        CChooseImage::SetPathChooser([&](QWidget*, bool, const std::string&) { return picture; });
        CChooseImage::SetColourChooser([](QWidget*, RGBColor* colour) {
            *colour = RGBColor{0, 0, 0x8000};
            return true;
        });
        const auto still = [](CAppVideo& video) {
            return dynamic_cast<CImageFile*>(video.Source());
        };
        {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            app.Start();
            CAppVideo& video = app.GetConference().Video();
            video.SetKind(CAppVideo::EKind::kStill);
            QVERIFY(still(video) && still(video)->IsDefaultSource());

            // Cancel in the still dialog changes nothing.
            auto settings = Answer<CDriverSettingsDialog>({});
            auto chooser = Answer<CChooseImage>(
                [](CChooseImage& d) { Pane<QRadioButton>(&d, "FNAM")->click(); }, false);
            Pane<QAbstractButton>(app.GetMainWind(), "VSET")->click();
            QVERIFY(still(video)->IsDefaultSource());

            settings = Answer<CDriverSettingsDialog>({});
            chooser = Answer<CChooseImage>([](CChooseImage& d) {
                Pane<QRadioButton>(&d, "FNAM")->click();
                Pane<QAbstractButton>(&d, "FILE")->click();
                Pane<QAbstractButton>(&d, "COLR")->click();
            });
            Pane<QAbstractButton>(app.GetMainWind(), "VSET")->click();
            QVERIFY(still(video));
            QCOMPARE(still(video)->GetImageSelector(), image_options_t::kFile);
            QCOMPARE(still(video)->GetCurrentPicture(), picture);
            QVERIFY(!video.IsFrozen());  // frozen only while the user chose
            app.Quit();
        }
        {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            app.Start();
            CAppVideo& video = app.GetConference().Video();
            QVERIFY(still(video));
            QCOMPARE(still(video)->GetImageSelector(), image_options_t::kFile);
            QCOMPARE(still(video)->GetCurrentPicture(), picture);
            QCOMPARE(video.GetBackground().blue, uint16_t(0x8000));
            // The picture is letterboxed on the chosen colour.
            QTRY_COMPARE_WITH_TIMEOUT(still(video)->Row(0)[0] & 0xFFFFFFu, 0x000080u, kEventMs);

            auto settings = Answer<CDriverSettingsDialog>(
                [](CDriverSettingsDialog& d) { Pane<QAbstractButton>(&d, "DFLT")->click(); });
            Pane<QAbstractButton>(app.GetMainWind(), "VSET")->click();
            QVERIFY(still(video) && still(video)->IsDefaultSource());
            app.Quit();
        }
        {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            app.Start();
            QVERIFY(still(app.GetConference().Video())->IsDefaultSource());
            app.Quit();
        }
        CChooseImage::SetPathChooser({});
        CChooseImage::SetColourChooser({});
    }

    // The camera's settings choose the camera by name; the choice is there at the next start,
    // and a chosen camera that is gone gives way to the first one there is.
    void cameraChoiceIsKeptAndAGoneCameraGivesWay() {
        videotest::FakeV4l2Device device;
        device.formats = {{V4L2_PIX_FMT_YUYV, {{320, 240, {30}}}}};
        device.card = "Desk Camera";
        {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            app.Start();
            CAppVideo& video = app.GetConference().Video();
            video.SetCameraCalls(device);
            video.SetKind(CAppVideo::EKind::kCamera);
            QVERIFY(video.IsCameraSource());
            QCOMPARE(video.ListCameras(), std::vector<std::string>{"Desk Camera"});
            QStringList offered;
            auto settings = Answer<CDriverSettingsDialog>({});
            auto chooser = Answer<CCameraChooser>([&](CCameraChooser& d) {
                auto* cameras = Pane<QComboBox>(&d, "CAMR");
                for (int i = 0; i < cameras->count(); ++i)
                    offered << cameras->itemText(i);
                cameras->setCurrentIndex(1);
            });
            Pane<QAbstractButton>(app.GetMainWind(), "VSET")->click();
            QCOMPARE(offered, QStringList({"The first camera found", "Desk Camera"}));
            QCOMPARE(video.GetCameraName(), std::string("Desk Camera"));
            QVERIFY(video.IsCameraSource());
            app.Quit();
        }
        device.card = "Other Camera";
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CAppVideo& video = app.GetConference().Video();
        QCOMPARE(video.GetCameraName(), std::string("Desk Camera"));
        video.SetCameraCalls(device);
        video.SetKind(CAppVideo::EKind::kCamera);
        QVERIFY(video.IsCameraSource());
        QCOMPARE(static_cast<CSeqGrabberQT7*>(video.Source())->Capture().DeviceName(),
                 std::string("Other Camera"));
        // Defaults in dialog 157 forget the camera's name.
        auto settings = Answer<CDriverSettingsDialog>(
            [](CDriverSettingsDialog& d) { Pane<QAbstractButton>(&d, "DFLT")->click(); });
        Pane<QAbstractButton>(app.GetMainWind(), "VSET")->click();
        QCOMPARE(video.GetCameraName(), std::string());
        QVERIFY(video.IsCameraSource());
        video.SetKind(CAppVideo::EKind::kStill);  // the other tests start from the still
        app.Quit();
    }

    // While a zorvi-cli viewer watches us the main window shows the data rate and frames
    // that leave, and the processor load; when we stop sending the sending line clears.
    void ratesShowWhileAViewerWatchesAndClearWhenStopped() {
        CPeerProcess reflector;
        const int port = StartTestReflector(reflector, kEventMs);
        QVERIFY(port > 0);
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CAppVideo& video = app.GetConference().Video();
        video.SetSourceOverride(CAppVideo::kPatternSource);
        QCOMPARE(video.DoVideoSource(), 0);
        CReflectWind* main = app.GetMainWind();
        QVERIFY(JoinWithRoomForVideo(*main, port, "desk"));
        app.ObeyCommand(CAppearanceApp::kCommandShowLocalVideo, nullptr);

        auto* sending = Pane<QLabel>(main, "VSND");
        auto* load = Pane<QLabel>(main, "UPCP");
        QVERIFY(sending && load);
        auto bob = StartCliClient(port, "bob", 3, {"--recv-kbps", "4000"});
        QVERIFY(bob && bob->IsRunning());
        QVERIFY(!WaitFor(*bob, "participant-joined", kEventMs).empty());
        QTest::qWait(1500);
        QVERIFY(sending->text().isEmpty());  // nobody watches yet

        bob->WriteLine("view desk");
        QVERIFY(!WaitFor(*bob, "\"video-frame\"", kEventMs).empty());
        QTRY_VERIFY_WITH_TIMEOUT(video.Source()->GetSentFrameRate() > 5, kEventMs);
        QTRY_VERIFY_WITH_TIMEOUT(sending->text().contains(" kbit/s"), kEventMs);
        QVERIFY(video.Source()->GetDataRate() > 1000);
        QVERIFY(video.Source()->GetProcessingShare() > 0 &&
                video.Source()->GetProcessingShare() < 1);
        QVERIFY(!sending->text().startsWith("0.0 "));
        QTRY_VERIFY_WITH_TIMEOUT(load->text().toDouble() > 0, kEventMs);
        if (const QByteArray dir = qgetenv("ZORVI_SCREENSHOT_DIR"); !dir.isEmpty()) {
            // Beside the main window, where a bare X server without a window manager shows it.
            app.MakeLocalVidWind()->move(main->frameGeometry().right() + 20, main->y());
            QTest::qWait(1500);
            QProcess::execute("import", {"-window", "root",
                                         QString::fromUtf8(dir) + "/local-video-and-rates.png"});
        }

        app.ObeyCommand(CAppearanceApp::kCommandSendVideo, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(sending->text().isEmpty(), kEventMs);

        // The local frame rate shows only while the preference asks for it.
        auto* rate = Pane<QLabel>(main, "VFPS");
        QVERIFY(rate->isVisible());
        preferences_t values = fPreferences.Values();
        values.showLocalFrameRate = 0;
        fPreferences.SetValues(values);
        QTRY_VERIFY_WITH_TIMEOUT(!rate->isVisible() && !Pane<QLabel>(main, "VFPL")->isVisible(),
                                 kEventMs);
        values.showLocalFrameRate = 1;
        fPreferences.SetValues(values);

        bob->WriteLine("quit");
        bob->WaitForExit(kEventMs);
        main->DoDisconnect();
        app.Quit();
    }
};

QTEST_MAIN(LocalVideoTest)
#include "localvideo_qtest.moc"
