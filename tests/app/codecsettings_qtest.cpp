// The compressor's settings as the user handles them from the main window: 'CSET' runs dialog
// 157 titled "Compression Settings"; OK goes on to the compression settings dialog (scripted
// here), whose confirmed block reaches the compressor, tells the session the codec changed,
// and is there at the next start; a codec picked there makes the source again with it;
// defaults forget the block; cancel changes nothing. Stored blocks that are not ours give the
// defaults.
//
// ZORVI_SCREENSHOT_DIR=folder (on a real display) saves the screen with the compressor's dialog.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/AppStrings.h"
#include "app/CAppVideo.h"
#include "app/CMainVideoControls.h"
#include "app/CReflectWind.h"
#include "foundation/CRepeater.h"
#include "foundation/ResourceStrings.h"
#include "session/engine/CConference.h"
#include "session/engine/CConnection.h"
#include "settings/CPref.h"
#include "tests/app/AppTestSupport.h"
#include "tests/peers/CPeerProcess.h"
#include "video/BigEndian.h"
#include "video/CImageCompressionQT.h"
#include "video/CVideoSource.h"
#include "video/CodecCodes.h"
#include "video/CodecSettingsBlock.h"
#include "video/ICodecSettingsRunner.h"
#include "video/ui/CCodecSettingsDialog.h"
#include "video/ui/CDriverSettingsDialog.h"

namespace {

constexpr int kEventMs = 15'000;
constexpr const char* kBlockKey = "kCodecSettingMessage";

// Stands in for the compression settings dialog: records what it was shown and answers.
class ScriptedRunner : public ICodecSettingsRunner {
public:
    std::function<std::optional<CodecSettings>(const CodecSettings&)> answer;
    std::vector<CodecSettings> shown;

    std::optional<CodecSettings> RunCodecSettings(const CodecSettings& current) override {
        shown.push_back(current);
        return answer ? answer(current) : std::nullopt;
    }
};

// Answers dialog 157 when it shows: the title is checked, DFLT ticked if asked, then OK or
// Cancel.
std::unique_ptr<CPoller> Answer157(bool defaults, bool ok, QString* title) {
    return std::make_unique<CPoller>([=] {
        auto* dialog = VisibleTopLevel<CDriverSettingsDialog>();
        if (!dialog)
            return false;
        *title = dialog->windowTitle();
        if (defaults)
            Pane<QAbstractButton>(dialog, "DFLT")->click();
        Pane<QAbstractButton>(dialog, ok ? "OKAY" : "CNCL")->click();
        return true;
    });
}

// The Motion JPEG compressor's settings in use.
std::optional<CodecSettings> MjpegSettings(CAppVideo& video) {
    auto* mjpeg = dynamic_cast<CImageCompressionQT*>(video.Source()->Compressor());
    if (!mjpeg)
        return std::nullopt;
    return mjpeg->GetSettings();
}

// The bytes of one frame of the (still) picture as the compressor in use makes it.
uint32_t FrameBytes(CAppVideo& video) {
    CImageCompression* compressor = video.Source()->Compressor();
    if (!compressor || compressor->Begin() != 0)
        return 0;
    CompressedFrame frame;
    const uint32_t bytes = compressor->Compress(frame) == 0 ? frame.length : 0;
    compressor->End();
    return bytes;
}

std::vector<uint8_t> StoredBlock() {
    std::vector<uint8_t> block;
    CPref::Read(kBlockKey, &block);
    return block;
}

}  // namespace

class CodecSettingsTest : public QObject {
    Q_OBJECT

    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;

    // Starts the application on the built-in still picture with Motion JPEG.
    static void StartStill(TestApp& app) {
        app.Start();
        CAppVideo& video = app.GetConference().Video();
        video.SetKind(CAppVideo::EKind::kStill);
        video.SetCodecType(codec::kMjpa);
    }

private slots:
    void initTestCase() {
        CAppStrings::Install();
        CPref::Write("kUsePlist", true);
        LoadPreferences(fPreferences);
    }

    // With a session: OK in 157 and a confirmed higher quality reach the Motion JPEG
    // compressor (bigger frames) and tell the session; the block is there after a restart;
    // cancel in either dialog changes nothing; defaults go back to the codec's own settings.
    void confirmedQualityReachesTheCompressorAndSurvivesARestart() {
        CPeerProcess reflector;
        const int port = StartTestReflector(reflector, kEventMs);
        QVERIFY(port > 0);
        const CodecSettings defaults = *GetCodecDefaultSettings(codec::kMjpa);
        uint32_t defaultBytes = 0, bestBytes = 0;
        {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            StartStill(app);
            CAppVideo& video = app.GetConference().Video();
            CReflectWind* main = app.GetMainWind();
            auto* controls = main->findChild<CMainVideoControls*>();
            QVERIFY(controls);
            ScriptedRunner runner;
            controls->SetCodecSettingsRunner(&runner);
            QCOMPARE(MjpegSettings(video), defaults);
            defaultBytes = FrameBytes(video);
            QVERIFY(defaultBytes > 0);

            QVERIFY(JoinWithRoomForVideo(*main, port, "desk"));
            CConnection* session = app.GetConference().Core().Session();
            QVERIFY(session);
            CVideoSource* source = video.Source();
            const uint32_t generation = session->GetCodecGeneration();

            // Cancel in 157: the compressor's dialog never shows.
            QString title;
            auto answer = Answer157(false, false, &title);
            Pane<QAbstractButton>(main, "CSET")->click();
            QCOMPARE(title, QString::fromStdString(
                                getrestring(CAppStrings::kList, CAppStrings::kCodecSettingsTitle)));
            QVERIFY(runner.shown.empty());

            // Cancel in the compressor's dialog: nothing changes.
            answer = Answer157(false, true, &title);
            Pane<QAbstractButton>(main, "CSET")->click();
            QCOMPARE(runner.shown.size(), size_t(1));
            QCOMPARE(runner.shown[0], PresetCodecSettings(codec::kMjpa, Menu2Quality(3)));
            QVERIFY(!video.GetCodecSettings());
            QCOMPARE(MjpegSettings(video), defaults);
            QCOMPARE(session->GetCodecGeneration(), generation);
            QVERIFY(StoredBlock().empty());

            runner.answer = [](const CodecSettings& shown) {
                CodecSettings best = shown;
                best.spatialQuality = 1024;
                return best;
            };
            answer = Answer157(false, true, &title);
            Pane<QAbstractButton>(main, "CSET")->click();
            QCOMPARE(runner.shown.size(), size_t(2));
            QVERIFY(video.GetCodecSettings());
            QCOMPARE(video.GetCodecSettings()->spatialQuality, 1024u);
            QCOMPARE(MjpegSettings(video)->spatialQuality, 1024u);
            QCOMPARE(video.Source(), source);  // applied to the compressor in use
            QVERIFY(session->GetCodecGeneration() > generation);
            QCOMPARE(Pane<QLabel>(main, "CDSC")->text(), QStringLiteral("Motion JPEG"));
            bestBytes = FrameBytes(video);
            QVERIFY2(bestBytes > defaultBytes * 3 / 2,
                     qPrintable(QStringLiteral("%1 vs %2").arg(bestBytes).arg(defaultBytes)));
            QCOMPARE(StoredBlock(), codec_settings_block::Encode(*video.GetCodecSettings()));
            main->DoDisconnect();
            app.Quit();
        }
        {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            app.Start();
            CAppVideo& video = app.GetConference().Video();
            QVERIFY(video.GetCodecSettings());
            QCOMPARE(MjpegSettings(video)->spatialQuality, 1024u);
            QTRY_VERIFY_WITH_TIMEOUT(FrameBytes(video) > defaultBytes * 3 / 2, kEventMs);

            // Defaults in 157 forget the block: the codec's own settings again.
            QString title;
            auto answer = Answer157(true, true, &title);
            Pane<QAbstractButton>(app.GetMainWind(), "CSET")->click();
            QVERIFY(!video.GetCodecSettings());
            QCOMPARE(MjpegSettings(video), defaults);
            QVERIFY(FrameBytes(video) < bestBytes * 2 / 3);
            QVERIFY(StoredBlock().empty());
            app.Quit();
        }
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        QVERIFY(!app.GetConference().Video().GetCodecSettings());
        app.Quit();
    }

    // A codec picked in the compressor's dialog makes the source again with it, at that
    // codec's picture size, and the pop-up and description follow.
    void codecPickedInTheDialogRebuildsTheSource() {
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        StartStill(app);
        CAppVideo& video = app.GetConference().Video();
        CReflectWind* main = app.GetMainWind();
        ScriptedRunner runner;
        main->findChild<CMainVideoControls*>()->SetCodecSettingsRunner(&runner);
        runner.answer = [](const CodecSettings& shown) {
            CodecSettings h264 = shown;
            h264.codecType = codec::kAvc1;
            return h264;
        };
        const CVideoSource* before = video.Source();
        QCOMPARE(before->GetGWBounds().Width(), CAppVideo::kMjpegPaneWidth);
        QString title;
        auto answer = Answer157(false, true, &title);
        Pane<QAbstractButton>(main, "CSET")->click();
        QCOMPARE(video.GetCodecType(), codec::kAvc1);
        QVERIFY(video.Source() != before);
        QCOMPARE(video.Source()->GetCodecType(), codec::kAvc1);
        QCOMPARE(video.Source()->GetGWBounds().Width(), CAppVideo::kH26xPaneWidth);
        QCOMPARE(video.GetCodecSettings()->codecType, codec::kAvc1);
        QCOMPARE(Pane<QComboBox>(main, "CDEC")->currentText(), QStringLiteral("H.264"));
        QCOMPARE(Pane<QLabel>(main, "CDSC")->text(), QStringLiteral("H.264"));
        QVERIFY(FrameBytes(video) > 0);
        int stored = 0;
        QCOMPARE(CPref::Read("kVidCodecType", &stored), 0);
        QCOMPARE(uint32_t(stored), codec::kAvc1);

        if (const QByteArray dir = qgetenv("ZORVI_SCREENSHOT_DIR"); !dir.isEmpty()) {
            // The compressor's own dialog beside the main window, as OK in 157 shows it.
            CCodecSettingsDialog dialog(*video.GetCodecSettings(), main);
            dialog.setWindowTitle(title);
            dialog.move(main->frameGeometry().right() + 20, main->y());
            dialog.show();
            QTest::qWait(1500);
            QProcess::execute("import",
                              {"-window", "root", QString::fromUtf8(dir) + "/codec-settings.png"});
        }

        // The codec pop-up forgets settings made for the codec it leaves.
        video.SetCodecType(codec::kMjpa);
        QVERIFY(!video.GetCodecSettings());
        QVERIFY(StoredBlock().empty());
        app.Quit();
    }

    // A stored block that is not one we wrote, or was kept without its codec, gives the
    // codec's defaults; the one kept without its codec is deleted.
    void damagedStoredBlocksGiveTheDefaults() {
        CodecSettings good = *GetCodecDefaultSettings(codec::kMjpa);
        good.spatialQuality = 768;
        const std::vector<uint8_t> block = codec_settings_block::Encode(good);
        std::vector<uint8_t> badQuality = block;
        be::Put32(&badQuality[6], 5000);
        const struct {
            const char* what;
            std::vector<uint8_t> block;
            uint32_t codecType;  // 0: no codec type stored
            bool kept;
        } cases[] = {
            {"good", block, codec::kMjpa, true},
            {"one short", std::vector<uint8_t>(block.begin(), block.end() - 1), codec::kMjpa,
             false},
            {"quality out of range", badQuality, codec::kMjpa, false},
            {"made for another codec", block, codec::kH263, false},
            {"kept without its codec", block, 0, false},
        };
        for (const auto& c : cases) {
            CPref::Write(kBlockKey, c.block);
            if (c.codecType)
                CPref::Write("kVidCodecType", int(c.codecType));
            else
                CPref::Delete("kVidCodecType");
            CPref::Sync();
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            app.Start();
            CAppVideo& video = app.GetConference().Video();
            video.SetKind(CAppVideo::EKind::kStill);
            QVERIFY2(bool(video.GetCodecSettings()) == c.kept, c.what);
            if (video.GetCodecType() == codec::kMjpa)
                QVERIFY2(MjpegSettings(video)->spatialQuality == (c.kept ? 768u : 256u), c.what);
            if (!c.codecType)
                QVERIFY2(StoredBlock().empty(), c.what);
            app.Quit();
        }
        CPref::Delete(kBlockKey);
        CPref::Write("kVidCodecType", int(codec::kMjpa));
    }
};

QTEST_MAIN(CodecSettingsTest)
#include "codecsettings_qtest.moc"
