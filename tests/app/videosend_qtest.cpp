// The application sends its own video: the test pattern through the real pipeline, the main
// window connected to the test reflector, and zorvi-cli watching. The rate and size arrive as
// chosen; nobody watching and a stopped source send nothing, a frozen picture next to nothing.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/AppStrings.h"
#include "app/CAppVideo.h"
#include "app/CReflectWind.h"
#include "chat/ui/CChatDisplay.h"
#include "chat/ui/CChatWind.h"
#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "settings/CPref.h"
#include "tests/app/AppTestSupport.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/video/FakeV4l2Device.h"
#include "video/CSeqGrabberQT7.h"
#include "video/CVideoSource.h"
#include "video/CodecCodes.h"
#include "video/ui/CLocalVideoPane.h"

namespace {

// Exercises the application's own video sending end to end: a TestApp sends through its real
// pipeline to the test reflector, and a zorvi-cli client named "bob" watches and reports what it
// receives as text lines. Collect and WaitFor both turn the Qt loop with QTest::qWait while they
// read bob's lines, so the application keeps capturing, compressing and sending while a test
// waits. initTestCase stores the frame-rate preference and starts one reflector that every test
// slot shares through fPort. Each slot then builds its own TestApp and quits it at the end,
// disconnecting first where it connected.
constexpr int kEventMs = 15'000;
// Stored as kMaxFrameRate in initTestCase; over six seconds of watching it predicts 60 frames, so
// the check allows 54 to 66.
constexpr int kFrameRate = 10;

// True when `line` contains every part as a plain substring; with an empty list it is always true,
// so Collect(peer, {}, ms) keeps every line and serves to drain a peer.
bool HasAll(const std::string& line, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        if (line.find(part) == std::string::npos)
            return false;
    return true;
}

// Reads `peer`'s lines while the application's loop runs, for `ms`: those with every part.
std::vector<std::string> Collect(CPeerProcess& peer, const std::vector<std::string>& parts,
                                 int ms) {
    // Every matching line until the time is up; it never returns early, so a call always lasts
    // about `ms`.
    std::vector<std::string> found;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        // Lets the application's loop run between reads; without it nothing would be sent while
        // the test waits.
        QTest::qWait(5);
        std::string line;
        // Empties whatever lines are already there before waiting again.
        while (peer.ReadLine(line, 1))
            if (HasAll(line, parts))
                found.push_back(line);
    }
    return found;
}

// The first line of `peer` with every part, read while the loop runs; "" on time-out.
std::string WaitFor(CPeerProcess& peer, const std::vector<std::string>& parts, int ms) {
    // Unlike Collect, this stops at the first match, so a found line costs only the time it took
    // to arrive.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QTest::qWait(5);
        std::string line;
        while (peer.ReadLine(line, 1))
            if (HasAll(line, parts))
                return line;
    }
    // Callers test the result with empty(): an empty string means time-out.
    return {};
}

}  // namespace

class VideoSendTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;
    // One reflector for the whole test case: every slot connects to it and starts its own bob.
    CPeerProcess fReflector;
    int fPort = 0;

    void Connect(CReflectWind* main) { QVERIFY(JoinWithRoomForVideo(*main, fPort, "desk")); }

private slots:
    void initTestCase() {
        CAppStrings::Install();
        // Written before LoadPreferences so that the block, and with it the frame rate on the next
        // line, comes from these stored values.
        CPref::Write("kUsePlist", true);  // the block is read from the property list
        CPref::Write("kMaxFrameRate", kFrameRate);
        LoadPreferences(fPreferences);
        // Confirms the stored rate reached the preferences before any test relies on it.
        QCOMPARE(fPreferences.GetMaxFrameRate(), kFrameRate);
        fPort = StartTestReflector(fReflector, kEventMs);
        QVERIFY(fPort > 0);
    }

    void patternReachesAViewerAtTheChosenRateAndSize() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CAppVideo& video = app.GetConference().Video();
        video.SetSourceOverride(CAppVideo::kPatternSource);
        QCOMPARE(video.DoVideoSource(), 0);
        CReflectWind* main = app.GetMainWind();
        Connect(main);

        // Bob only receives; the wait for "participant-joined" naming "desk" ensures he knows the
        // application before he asks to view it.
        auto bob = StartCliClient(fPort, "bob", 3, {"--recv-kbps", "4000"});
        QVERIFY(bob && bob->IsRunning());
        QVERIFY(!WaitFor(*bob, {"participant-joined", "\"desk\""}, kEventMs).empty());

        // Nobody watches yet: pictures are made and shown, none compressed or sent.
        QTest::qWait(2000);
        // After two seconds at 10 frames per second, about 20 pictures were made; more than 10
        // unwatched and none sent shows nothing is compressed without a viewer.
        const CVideoSource::counters_t idle = video.Source()->GetCounters();
        QCOMPARE(idle.sent, 0);
        QVERIFY(idle.unwatched > 10);

        // From here on bob wants the desk's video; the first frame must be Motion JPEG at 160 ×
        // 120, the size the stored preferences give.
        bob->WriteLine("view desk");
        const std::string first = WaitFor(*bob, {"\"video-frame\"", "\"desk\""}, kEventMs);
        QVERIFY(!first.empty());
        QVERIFY(HasAll(first, {"\"codec\":\"MJPG\"", "\"width\":160,\"height\":120"}));

        // The chosen rate, within a tenth, over six seconds.
        const auto frames = Collect(*bob, {"\"video-frame\"", "\"desk\""}, 6000);
        QVERIFY2(frames.size() >= 54 && frames.size() <= 66,
                 qPrintable(QString::number(frames.size())));
        // The source's own measured rate must also be within 1.5 of the chosen 10.
        QVERIFY(std::abs(video.Source()->GetFrameRate() - kFrameRate) < 1.5);

        // Frozen: the same picture again only every ten seconds or more.
        video.FreezeVideo(true);
        // Throws away frames sent before the freeze took effect, so they do not count as frozen
        // ones.
        Collect(*bob, {}, 500);  // what was on its way
        const auto frozen = Collect(*bob, {"\"video-frame\"", "\"desk\""}, 8000);
        // A frozen picture is repeated only every ten seconds or more, so eight seconds hold one
        // frame at most.
        QVERIFY2(frozen.size() <= 1, qPrintable(QString::number(frozen.size())));
        video.FreezeVideo(false);
        QVERIFY(!WaitFor(*bob, {"\"video-frame\"", "\"desk\""}, kEventMs).empty());

        // Stopped: nothing at all.
        video.Source()->Stop();
        // Drains the frames already on their way, as with the freeze.
        Collect(*bob, {}, 500);
        QVERIFY(Collect(*bob, {"\"video-frame\"", "\"desk\""}, 3000).empty());
        // Restarting must bring frames back, so the stop really was the only cause of the silence.
        video.Source()->Start();
        QVERIFY(!WaitFor(*bob, {"\"video-frame\"", "\"desk\""}, kEventMs).empty());

        bob->WriteLine("quit");
        bob->WaitForExit(kEventMs);
        main->DoDisconnect();
        app.Quit();
    }

    void slideShowOfThreeFormatsReachesAViewerAndADamagedPictureIsSkipped() {
        // Three pictures of one colour each, in three formats, and one that is no picture.
        TempFolder folder;
        const std::string slides = folder.File("slides");
        QVERIFY(QDir().mkpath(QString::fromStdString(slides)));
        const struct {
            const char* name;
            QColor colour;
        } pictures[] = {
            {"1-red.png", Qt::red}, {"2-green.jpg", Qt::green}, {"4-blue.webp", Qt::blue}};
        for (const auto& picture : pictures) {
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(picture.colour);
            QVERIFY(image.save(QString::fromStdString(slides + "/" + picture.name)));
        }
        QFile damaged(QString::fromStdString(slides + "/3-damaged.png"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("\x89PNG\r\n\x1a\n broken");
        damaged.close();

        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CAppVideo& video = app.GetConference().Video();
        image_options_t options;
        options.selector = image_options_t::kFolder;
        options.folder = slides;
        // Two seconds a slide lets three colours pass well within the 20-second loop below.
        options.slideSeconds = 2;
        video.SetImageOptions(options);
        QVERIFY(video.Source() && !video.Source()->IsDefaultSource());
        CReflectWind* main = app.GetMainWind();
        Connect(main);

        auto bob = StartCliClient(fPort, "bob", 3, {"--recv-kbps", "4000"});
        QVERIFY(bob && bob->IsRunning());
        QVERIFY(!WaitFor(*bob, {"participant-joined", "\"desk\""}, kEventMs).empty());
        bob->WriteLine("view desk");
        QVERIFY(!WaitFor(*bob, {"\"video-frame\"", "\"desk\""}, kEventMs).empty());

        // Bob snapshots what he sees until every colour has come by.
        std::set<QRgb> seen;
        const std::string snapshot = folder.File("snapshot.png");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen.size() < 3 && std::chrono::steady_clock::now() < deadline) {
            bob->WriteLine("snapshot desk " + snapshot);
            if (WaitFor(*bob, {"\"snapshot\"", "\"desk\""}, kEventMs).empty())
                continue;
            const QImage picture(QString::fromStdString(snapshot));
            QCOMPARE(picture.size(), QSize(160, 120));
            // The centre of the 160 × 120 picture; compression shifts colours, so each channel may
            // be up to 40 away from the fill colour.
            const QColor centre = picture.pixelColor(80, 60);
            for (const auto& expected : pictures) {
                const QColor colour = expected.colour;
                if (std::abs(centre.red() - colour.red()) < 40 &&
                    std::abs(centre.green() - colour.green()) < 40 &&
                    std::abs(centre.blue() - colour.blue()) < 40)
                    seen.insert(colour.rgb());
            }
            // Drains other lines and spaces the snapshots out, so a new slide can arrive between
            // them.
            Collect(*bob, {}, 400);
        }
        // All three good pictures were seen, so the show went on past the damaged one.
        QCOMPARE(seen.size(), size_t(3));
        // The damaged one was passed over, and the user told so in the chat.
        QTRY_VERIFY_WITH_TIMEOUT(app.GetChatWind()->GetDisplay()->toPlainText().contains(
                                     "3-damaged.png cannot be shown"),
                                 kEventMs);

        bob->WriteLine("quit");
        bob->WaitForExit(kEventMs);
        main->DoDisconnect();
        app.Quit();
    }

    void withoutACameraOrWhenItVanishesTheStillPictureGoesOut() {
        videotest::FakeV4l2Device device;
        // A single format: YUYV at 320 × 240 and 30 frames per second. Starting as vanished makes
        // the first camera choice fail.
        device.formats = {{V4L2_PIX_FMT_YUYV, {{320, 240, {30}}}}};
        device.vanished = true;
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CAppVideo& video = app.GetConference().Video();
        video.SetCameraCalls(device);
        const auto transcript = [&app] { return app.GetChatWind()->GetDisplay()->toPlainText(); };

        // No camera at all: the built-in still, and the user is told why.
        video.SetKind(CAppVideo::EKind::kCamera);
        QVERIFY(!video.IsCameraSource());
        QVERIFY(video.Source() && video.Source()->IsDefaultSource());
        QVERIFY(transcript().contains("No camera to send from (no camera)"));

        // A camera that works, then vanishes mid-stream.
        device.vanished = false;
        // Asking for the camera again once it is back makes the source a camera source.
        video.SetKind(CAppVideo::EKind::kCamera);
        QVERIFY(video.IsCameraSource());
        QTimer camera;
        // Delivers a frame about every 33 ms, roughly the 30 per second the format offers; after a
        // second, more than 2 frames must have been taken.
        QObject::connect(&camera, &QTimer::timeout, [&device] { device.Deliver(NowMicros()); });
        camera.start(33);
        QTest::qWait(1000);
        QVERIFY(static_cast<CSeqGrabberQT7*>(video.Source())->GetFramesTaken() > 2);
        // Vanishing while frames flow must drop the camera source and fall back to the built-in
        // still, with a message in the chat.
        device.vanished = true;
        QTRY_VERIFY_WITH_TIMEOUT(!video.IsCameraSource(), kEventMs);
        QVERIFY(video.Source() && video.Source()->IsDefaultSource());
        QVERIFY(transcript().contains("The camera stopped sending pictures"));
        app.Quit();
    }

    void mainWindowShowsOurPictureAndItsControlsInBothLayouts() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CAppVideo& video = app.GetConference().Video();
        video.SetSourceOverride(CAppVideo::kPatternSource);
        QCOMPARE(video.DoVideoSource(), 0);
        CReflectWind* main = app.GetMainWind();
        auto* pane = Pane<CLocalVideoPane>(main, "VIDP");
        QVERIFY(pane && pane->isVisible());
        // Pictures must be arriving in the pane before its size is checked.
        QTRY_VERIFY_WITH_TIMEOUT(pane->GetPicturesShown() > 5, kEventMs);
        QCOMPARE(pane->Picture().size(), QSize(160, 120));

        // Size and codec pop-ups build the source again at the size they name.
        auto* size = Pane<QComboBox>(main, "TVID");
        auto* codec = Pane<QComboBox>(main, "CDEC");
        auto* sizeText = Pane<QLabel>(main, "SVSZ");
        QVERIFY(size && codec && sizeText);
        // Index 2 is double size: 160 × 120 becomes 320 × 240.
        size->setCurrentIndex(2);  // double
        // setCurrentIndex alone does not emit activated; the signal is what makes the window
        // rebuild the source.
        emit size->activated(2);
        QCOMPARE(sizeText->text(), QStringLiteral(" 320 x 240"));
        // H.264's base is 176 × 144; at double size that gives 352 × 288.
        codec->setCurrentIndex(1);  // H.264: the pane is 176 × 144
        emit codec->activated(1);
        QCOMPARE(sizeText->text(), QStringLiteral(" 352 x 288"));
        QCOMPARE(video.Source()->GetCodecType(), codec::kAvc1);
        // The pane takes time to show pictures from the rebuilt source, hence the timed wait.
        QTRY_COMPARE_WITH_TIMEOUT(pane->Picture().size(), QSize(352, 288), kEventMs);
        auto* rate = Pane<QLabel>(main, "VFPS");
        QTRY_VERIFY_WITH_TIMEOUT(rate->text().endsWith(" fps") && !rate->text().startsWith("0.0"),
                                 kEventMs);

        // The Conference menu's Freeze Video and Send Video, named for what they will do.
        const auto commandName = [&app](CommandT command) {
            bool enabled = false;
            bool usesMark = false;
            uint16_t mark = 0;
            std::string name;
            app.FindCommandStatus(command, enabled, usesMark, mark, name);
            // A disabled command answers "(disabled)", so a comparison with the expected name
            // fails visibly.
            return enabled ? name : std::string("(disabled)");
        };
        QCOMPARE(commandName(CAppearanceApp::kCommandFreezeVideo), std::string("&Freeze Video"));
        QVERIFY(app.ObeyCommand(CAppearanceApp::kCommandFreezeVideo, nullptr));
        QVERIFY(video.IsFrozen() && video.Source()->IsFrozenVid());
        QCOMPARE(commandName(CAppearanceApp::kCommandFreezeVideo), std::string("Un&freeze Video"));
        // The second freeze command switches the freeze back off; the item's name follows the
        // state.
        app.ObeyCommand(CAppearanceApp::kCommandFreezeVideo, nullptr);
        QVERIFY(!video.Source()->IsFrozenVid());
        QCOMPARE(commandName(CAppearanceApp::kCommandSendVideo),
                 std::string("Stop Sending Vid&eo"));
        app.ObeyCommand(CAppearanceApp::kCommandSendVideo, nullptr);
        QVERIFY(!video.IsSendingVideo());
        QCOMPARE(commandName(CAppearanceApp::kCommandSendVideo), std::string("Send Vid&eo"));
        app.ObeyCommand(CAppearanceApp::kCommandSendVideo, nullptr);
        QVERIFY(video.IsSendingVideo());

        // Compact: the directory alone; detailed again on the button that says so.
        auto* compact = Pane<QPushButton>(main, "HLTD");
        auto* detailed = Pane<QPushButton>(main, "SLTD");
        QVERIFY(compact && detailed && compact->isVisible() && !detailed->isVisible());
        // Kept to check that switching back to detailed restores the window's exact size.
        const QSize detailedSize = main->size();
        compact->click();
        QVERIFY(!main->IsShowingDetails());
        QVERIFY(!Pane<QWidget>(main, "CNTL")->isVisible());
        QVERIFY(!pane->isVisible());
        QVERIFY(detailed->isVisible());
        // As small as its contents let it be (184 × 300 at most).
        QVERIFY(main->width() < detailedSize.width() / 2);
        QCOMPARE(main->height(), 300);
        detailed->click();
        QVERIFY(main->IsShowingDetails() && pane->isVisible() && compact->isVisible());
        QCOMPARE(main->size(), detailedSize);
        // The layout command must toggle the same state as the two buttons.
        app.ObeyCommand(CAppearanceApp::kCommandSwitchLayout, nullptr);  // Window menu, same
        QVERIFY(!main->IsShowingDetails());
        app.ObeyCommand(CAppearanceApp::kCommandSwitchLayout, nullptr);
        QVERIFY(main->IsShowingDetails());

        // Back to the stored codec and size for the other tests.
        emit codec->activated(2);
        emit size->activated(1);
        app.Quit();
    }
};

QTEST_MAIN(VideoSendTest)
#include "videosend_qtest.moc"
