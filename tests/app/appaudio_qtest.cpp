// The application's speaker: opened when the main window connects to the test reflector,
// playing what a participant (zorvi-cli) says, and a clear notice when there is no speaker.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/AppStrings.h"
#include "app/CAppAudio.h"
#include "app/CAppearanceApp.h"
#include "app/CMessageDialog.h"
#include "app/CReflectWind.h"
#include "audio/CMemoryAudioBackend.h"
#include "audio/CWaveFile.h"
#include "audio/ui/CAudioWind.h"
#include "chat/ui/CChatDisplay.h"
#include "chat/ui/CChatWind.h"
#include "foundation/CRepeater.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "settings/CPref.h"
#include "tests/app/AppTestSupport.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/TempHome.h"

namespace {

// One timeout, 15 seconds, for starting the reflector, waiting for transcript text and waiting on
// the command-line client.
constexpr int kEventMs = 15'000;

QString Transcript(TestApp& app) {
    // Plain text, so the checks match the notice's words without any formatting around them.
    return app.GetChatWind()->GetDisplay()->toPlainText();
}

// Whether any message dialog is on the screen.
bool AlertShown() {
    // A dialog counts only while visible; a hidden one left over from earlier does not make this
    // true.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<CMessageDialog*>(window) && window->isVisible())
            return true;
    return false;
}

}  // namespace

class AppAudioTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;  // as main() loads it
    const TempHome& fHome = fEnvironment.home;
    CPeerProcess fReflector;
    // Zero until initTestCase starts the reflector; every connection in this class uses the port
    // found then.
    int fPort = 0;

    void Connect(CReflectWind* main) {
        // Connects under the name "listener"; every connection uses the same address and port.
        main->ConnectTo(UniqueLoopbackAddress(1), uint16_t(fPort), 0, "listener");
    }

private slots:
    void initTestCase() {
        CAppStrings::Install();
        LoadPreferences(fPreferences);
        // One reflector serves every test in this class.
        fPort = StartTestReflector(fReflector, kEventMs);
        QVERIFY(fPort > 0);
    }

    // portAudio keeps the machine's own sound system; otherwise memory speakers with the listed
    // device names replace it. playing is the expected IsPlaying after connecting, and expected is
    // text the transcript must contain exactly once.
    void withoutASpeakerTheSessionGoesOnAndTheChatSaysSoOncePerRun_data() {
        QTest::addColumn<bool>("portAudio");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("expected");
        // Whatever this machine has, no device is called that: the notice names it.
        QTest::newRow("sound system, unknown name")
            << true << "No Such Speaker 7" << QStringList() << false << "No Such Speaker 7";
        QTest::newRow("no device at all")
            << false << "" << QStringList() << false << "No sound output device";
        // The stored name matches no memory device, so the only one, "Desk Speakers", plays and
        // the notice names both.
        QTest::newRow("stored name not found, default plays")
            << false << "Gone Speakers" << QStringList{"Desk Speakers"} << true
            << "\"Gone Speakers\" was not found; \"Desk Speakers\" plays instead";
    }

    void withoutASpeakerTheSessionGoesOnAndTheChatSaysSoOncePerRun() {
        QFETCH(bool, portAudio);
        QFETCH(QString, preference);
        QFETCH(QStringList, devices);
        QFETCH(bool, playing);
        QFETCH(QString, expected);
        // An empty preference removes the key instead of writing an empty name, so the "no device
        // at all" row runs with no stored choice.
        if (preference.isEmpty())
            CPref::Delete("key_kAudioOutDev");
        else
            CPref::Write("key_kAudioOutDev", preference.toUtf8().constData());

        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        // The backend factory is replaced before any connection, so the first connection already
        // opens the memory speakers.
        if (!portAudio) {
            std::vector<std::string> names;
            for (const QString& name : devices)
                names.push_back(name.toStdString());
            app.GetConference().Audio().SetBackendFactory(MemorySpeakers(names));
        }

        // Told once in the transcript, with the device's name, and never as an alert: the
        // second connection says nothing more.
        for (int connection = 0; connection < 2; ++connection) {
            Connect(main);
            QVERIFY(main->IsConnected());
            QCOMPARE(app.GetConference().Audio().IsPlaying(), playing);
            QTRY_VERIFY_WITH_TIMEOUT(Transcript(app).contains(expected), kEventMs);
            // Half a second gives a repeated notice time to appear before it is counted.
            QTest::qWait(500);
            QVERIFY(main->IsConnected());
            // The transcript persists across both connections, so a count still at 1 after the
            // second shows the notice was not repeated.
            QCOMPARE(Transcript(app).count(expected), 1);
            QVERIFY(!AlertShown());
            main->DoDisconnect();
            QVERIFY(!app.GetConference().Audio().IsPlaying());
        }
        app.Quit();
        // Removes the stored device so rows and tests that follow do not inherit it.
        CPref::Delete("key_kAudioOutDev");
    }

    // Without the audio window the conference's own speaker plays; with it, the window's
    // station does, once its speaker is switched on.
    void aParticipantsSpeechReachesTheSpeaker_data() {
        QTest::addColumn<bool>("audioWindow");
        QTest::newRow("no audio window") << false;
        QTest::newRow("audio window, speaker on") << true;
    }

    void aParticipantsSpeechReachesTheSpeaker() {
        QFETCH(bool, audioWindow);
        const std::string cli = BuildPath("cli/zorvi-cli");
        // The client must exist and be executable; otherwise the test is skipped, not failed.
        if (access(cli.c_str(), X_OK) != 0)
            QSKIP("zorvi-cli is not built");
        // Two seconds of a 440 Hz tone at 8 kHz.
        std::vector<int16_t> tone(16000);
        // 16000 samples at 8000 Hz make two seconds; a peak of 8000 is about a quarter of the
        // 16-bit range.
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
        const std::string wave = fHome.Root() + "/tone.wav";
        // One channel at 8000 Hz, matching the samples just made.
        const std::vector<uint8_t> bytes = BuildWave(tone.data(), tone.size(), 1, 8000);
        FILE* file = std::fopen(wave.c_str(), "wb");
        QVERIFY(file != nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);

        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        CReflectWind* main = app.GetMainWind();
        CMemoryAudioBackend* speakers = nullptr;
        // The factory fills speakers with the single memory device once audio opens; the pump
        // below reads from it.
        app.GetConference().Audio().SetBackendFactory(MemorySpeakers({"Desk Speakers"}, &speakers));
        if (audioWindow) {
            CAudioWind* window = app.MakeAudioWindow();
            // Device watching is turned off and the station set before connecting, so the window's
            // station is in place when speech arrives.
            window->Station().SetDeviceWatch(false);
            window->SetMute(1);
        }
        Connect(main);
        QVERIFY(main->IsConnected());
        QVERIFY(app.GetConference().Audio().IsPlaying());
        // An empty problem means no missing-speaker notice applies here.
        QVERIFY(app.GetConference().Audio().GetProblem().empty());

        // The talker sends the tone file encoded as G.711 mu-law.
        auto talker =
            StartCliClient(fPort, "talker", 3, {"--send-audio", wave, "--codec", "g711u"});
        QVERIFY(talker->IsRunning());
        // The sound system asks for what to play as a device would, 10 ms at a time.
        double loudest = 0;
        QTimer pump;
        QObject::connect(&pump, &QTimer::timeout, [&] {
            float samples[480 * 2];
            // Asks for 480 frames; every value in the buffer is then scanned for the loudest
            // sample.
            speakers->PumpOutput(0, samples, 480);
            for (float sample : samples)
                loudest = std::max(loudest, double(std::fabs(sample)));
        });
        pump.start(10);
        // A peak above 0.1 shows the tone, not silence, reached the speaker.
        QTRY_VERIFY_WITH_TIMEOUT(loudest > 0.1, kEventMs);
        // Waits for a line naming both audio-send and finished, so the whole file was sent before
        // quitting.
        QVERIFY(!talker->WaitFor({"\"audio-send\"", "\"finished\""}, kEventMs).empty());
        talker->WriteLine("quit");
        // The client must exit cleanly, with status 0.
        QCOMPARE(talker->WaitForExit(kEventMs), 0);
        pump.stop();
        main->DoDisconnect();
        // The audio window is closed before checking that nothing plays any more.
        if (audioWindow)
            CAudioWind::CloseAudioWind();
        QVERIFY(!app.GetConference().Audio().IsPlaying());
        app.Quit();
    }
};

QTEST_MAIN(AppAudioTest)
#include "appaudio_qtest.moc"
