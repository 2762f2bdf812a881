// Talking from the application, through the real sound path: a PulseAudio daemon of the
// test's own has a null sink "zorvi_mic" whose monitor is the default source, so speech that
// pacat plays into that sink is what zorvi's microphone hears. zorvi joins the test reflector
// with its audio window open, a zorvi-cli records what it hears, and the recording is compared
// with the speech: for every sending codec, with the talk button gating and the squelch
// silencing noise; muting silences zorvi's speaker.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/AppStrings.h"
#include "app/CAppearanceApp.h"
#include "app/CReflectWind.h"
#include "audio/AudioCodecIds.h"
#include "audio/CWaveFile.h"
#include "audio/ui/CAudioWind.h"
#include "audio/ui/CBevelButton.h"
#include "foundation/CClock.h"
#include "foundation/CRepeater.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "session/engine/CConnection.h"
#include "settings/CPref.h"
#include "tests/app/AppTestSupport.h"
#include "tests/peers/CPeerProcess.h"
#include "tests/support/CPulseServer.h"
#include "tests/support/SpeechCompare.h"

namespace {

constexpr int kEventMs = 15'000;
constexpr int kRate = 8000;

struct codec_case_t {
    int selection;
    const char* announced;
    double minSnr;
    double minCorrelation;
};

}  // namespace

class TalkingTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;
    CPulseServer fPulse;
    CPeerProcess fReflector;
    int fPort = 0;
    std::string fDir;
    wave_t fSpeech;
    QTimer fDrain;

    CAudioWind* OpenTalkingApp(TestApp& app, int selection, bool pushToTalk, int squelch) {
        CPref::Write("kAudioCodecSelect", selection);
        CPref::Write("kAudioPTT", pushToTalk ? 1 : 0);
        CPref::Write("kAudioMicGain", 71);  // unity
        CPref::Write("kAudioSquelch", squelch);
        CPref::Write("kAudioEchoCancel", false);  // nothing plays: the codec path alone
        CPref::Write("kAudioMute", 1);
        app.Start();
        app.ObeyCommand(CAppearanceApp::kCommandShowAudioWindow, nullptr);
        return CAudioWind::GetAudioWind();
    }

    // Joins as "talker" and waits until the recorder asks for our audio.
    bool JoinWithListener(TestApp& app, std::unique_ptr<CPeerProcess>& recorder) {
        recorder = StartCliClient(fPort, "bob", 3, {"--record-audio", fDir + "/heard"});
        if (recorder->WaitFor({"\"connected\""}, kEventMs).empty())
            return false;
        app.GetMainWind()->ConnectTo(UniqueLoopbackAddress(1), uint16_t(fPort), 0, "talker");
        CConnection* session = app.GetConference().Core().Session();
        if (!session)
            return false;
        // An entry from a link may send 60 kbit/s; G.711 needs more.
        session->SetRates(10, 200, 10, 200);
        (void)QTest::qWaitFor([&] { return session->HasListeners(); }, kEventMs);
        return session->HasListeners();
    }

    // Plays a raw file into the microphone's sink; the monotonic time it started.
    int64_t Say(const std::string& raw) {
        const int64_t started = NowMillis();
        const pid_t player = fPulse.Play(raw, "zorvi_mic");
        (void)QTest::qWaitFor([&] { return CPulseServer::HasExited(player); }, 30'000);
        return started;
    }

    void WriteRaw(const std::string& path, const std::vector<int16_t>& samples) {
        FILE* file = std::fopen(path.c_str(), "wb");
        QVERIFY(file);
        std::fwrite(samples.data(), 2, samples.size(), file);
        std::fclose(file);
    }

    struct heard_t {
        double snr = -100, delayMs = 0, correlation = 0, gain = 0;
    };

    // One talk: the speech into the microphone, the recording compared with it.
    void TalkOnce(int selection, const QString& announced, heard_t* result) {
        std::filesystem::remove_all(fDir + "/heard");
        setenv("ZORVI_BUNDLE_DIR", (fDir + "/bundle").c_str(), 1);

        TestApp app(CRepeaterLoop::Main(), fPreferences);
        CAudioWind* wind = OpenTalkingApp(app, selection, false, 0);
        QVERIFY(wind);
        QCOMPARE(wind->Station().GetCodecSelection(), selection);
        std::unique_ptr<CPeerProcess> bob;
        QVERIFY(JoinWithListener(app, bob));

        auto* talk = FindPaneByID<CBevelButton>(wind, FourCC("MIKE"));
        QTest::mouseClick(talk, Qt::LeftButton);  // toggle mode: on
        QVERIFY(wind->Station().IsMicLive());
        QTest::qWait(300);
        const int64_t said = Say(fDir + "/speech.raw");
        QTest::qWait(600);
        QTest::mouseClick(talk, Qt::LeftButton);  // off
        QVERIFY(!wind->Station().IsMicLive());
        const std::string heard =
            bob->WaitFor({"\"audio\"", "\"talker\"", "\"stopped\""}, kEventMs);
        QVERIFY2(!heard.empty(), "the recorder heard nothing");
        QVERIFY2(heard.find("\"codec\":\"" + announced.toStdString() + "\"") != std::string::npos,
                 heard.c_str());
        const long long firstMs = JsonNumber(heard, "first_ms");
        QVERIFY(firstMs > 0);
        bob->WriteLine("quit");
        QCOMPARE(bob->WaitForExit(kEventMs), 0);
        app.GetMainWind()->DoDisconnect();
        app.Quit();

        wave_t recording;
        QCOMPARE(ReadWaveFile(fDir + "/heard/talker.wav", &recording), 0);
        // The speech starts in the recording where the clocks say, plus the path's delay.
        const int earliest = int((said - firstMs) * kRate / 1000);
        const heard_speech_t compared = CompareHeardSpeech(fSpeech.samples, recording.samples,
                                                           earliest, earliest + kRate * 6 / 10);
        result->gain = compared.gain;
        result->snr = compared.snr;
        result->delayMs = double(compared.alignment.lag - earliest) * 1000.0 / kRate;
        result->correlation = compared.alignment.correlation;
    }

private slots:
    void initTestCase() {
        CAppStrings::Install();
        LoadPreferences(fPreferences);
        if (access("/usr/bin/espeak-ng", X_OK) != 0 || access("/usr/bin/sox", X_OK) != 0)
            QSKIP("espeak-ng and sox make the speech");
        if (access(BuildPath("cli/zorvi-cli").c_str(), X_OK) != 0)
            QSKIP("zorvi-cli is not built");
        if (const std::string problem = fPulse.Start("zorvi_speaker"); !problem.empty())
            QSKIP(problem.c_str());
        QVERIFY(fPulse.AddNullSink("zorvi_mic"));
        QVERIFY(fPulse.Pactl({"set-default-source", "zorvi_mic.monitor"}));
        QVERIFY(fPulse.Pactl({"set-default-sink", "zorvi_speaker"}));
        fDir = fPulse.Dir();
        QVERIFY(RunToEnd({"/usr/bin/espeak-ng", "-w", fDir + "/speech22.wav",
                          "Audio travels through the reflector. One, two, three, four."}));
        QVERIFY(RunToEnd({"/usr/bin/sox", "-D", fDir + "/speech22.wav", "-r", "8000", "-b", "16",
                          "-c", "1", fDir + "/speech.wav"}));
        QCOMPARE(ReadWaveFile(fDir + "/speech.wav", &fSpeech), 0);
        WriteRaw(fDir + "/speech.raw", fSpeech.samples);
        // Zorvi's companion programs (G.729A) come from the build tree.
        std::filesystem::create_directories(fDir + "/bundle/Helpers");
        for (const char* helper : {"voxpack", "voxunpack"})
            std::filesystem::create_symlink(BuildPath(std::string("companions/") + helper),
                                            fDir + "/bundle/Helpers/" + helper);
        fPort = StartTestReflector(fReflector, kEventMs);
        QVERIFY(fPort > 0);
        // The reflector reports every datagram: read its reports so its pipe never fills.
        connect(&fDrain, &QTimer::timeout, this, [this] {
            std::string line;
            for (int i = 0; i < 1000 && fReflector.ReadLine(line, 1); ++i) {
            }
        });
        fDrain.start(50);
    }

    void cleanupTestCase() { fPulse.Stop(); }

    void speechReachesTheRecordingWithEachCodec_data() {
        QTest::addColumn<int>("selection");
        QTest::addColumn<QString>("announced");
        QTest::addColumn<double>("minSnr");
        QTest::addColumn<double>("minCorrelation");
        QTest::newRow("G.711 mu-law") << int(kAudioCodecUlaw) << "g711u" << 8.0 << 0.9;
        QTest::newRow("G.711 A-law") << int(kAudioCodecAlaw) << "g711a" << 8.0 << 0.9;
        QTest::newRow("G.723.1 5.3") << int(kAudioCodecG723_53) << "g723" << 3.0 << 0.8;
        QTest::newRow("G.723.1 6.3") << int(kAudioCodecG723_63) << "g723" << 4.0 << 0.85;
        QTest::newRow("G.729A") << int(kAudioCodecG729) << "g729" << 0.5 << 0.6;
    }

    void speechReachesTheRecordingWithEachCodec() {
        QFETCH(int, selection);
        QFETCH(QString, announced);
        QFETCH(double, minSnr);
        QFETCH(double, minCorrelation);
        // Real-time sound on a busy two-core machine can drop a block now and then (the sound
        // server reports an underrun): a talk below the bar is tried once more.
        heard_t heard;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            TalkOnce(selection, announced, &heard);
            if (QTest::currentTestFailed())
                return;
            std::printf(
                "%s: segmental SNR %.1f dB, mouth-to-ear delay %.0f ms, correlation "
                "%.3f, level %.2f (talk %d)\n",
                QTest::currentDataTag(), heard.snr, heard.delayMs, heard.correlation, heard.gain,
                attempt);
            if (heard.snr >= minSnr && heard.correlation >= minCorrelation)
                break;
        }
        QVERIFY2(heard.snr >= minSnr, qPrintable(QString::number(heard.snr)));
        QVERIFY2(heard.correlation >= minCorrelation,
                 qPrintable(QString::number(heard.correlation)));
        QVERIFY(heard.delayMs >= 0 && heard.delayMs < 600);
    }

    // Push-to-talk: nothing leaves while the button is released, speech while it is held,
    // nothing again once it is let go. The squelch silences noise below its level. Turning the
    // speaker off silences what a participant says to us.
    void theTalkButtonGatesSquelchSilencesAndMuteSilences() {
        std::filesystem::remove_all(fDir + "/heard");
        TestApp app(CRepeaterLoop::Main(), fPreferences);
        CAudioWind* wind = OpenTalkingApp(app, kAudioCodecUlaw, true, 0);
        QVERIFY(wind);
        std::unique_ptr<CPeerProcess> bob;
        QVERIFY(JoinWithListener(app, bob));
        CAudioStation& station = wind->Station();

        // Released: the speech is not sent.
        Say(fDir + "/speech.raw");
        QCOMPARE(station.GetDatagramsSent(), uint64_t(0));
        QCOMPARE(bob->Count({"\"audio\"", "\"talker\""}), 0);

        // Held: sent, and bob hears it start.
        auto* talk = FindPaneByID<CBevelButton>(wind, FourCC("MIKE"));
        QTest::mousePress(talk, Qt::LeftButton);
        QVERIFY(station.IsMicLive());
        Say(fDir + "/speech.raw");
        QVERIFY(station.GetDatagramsSent() > 0);
        QVERIFY(!bob->WaitFor({"\"audio\"", "\"talker\"", "\"started\""}, kEventMs).empty());
        QTest::mouseRelease(talk, Qt::LeftButton);
        QVERIFY(!station.IsMicLive());
        QTest::qWait(300);
        const uint64_t sent = station.GetDatagramsSent();
        Say(fDir + "/speech.raw");
        QCOMPARE(station.GetDatagramsSent(), sent);

        // Squelch: low noise (about -40 dBFS) under a squelch of 60 arrives as silence.
        std::vector<int16_t> noise(kRate * 2);
        for (int16_t& sample : noise)
            sample = int16_t((std::rand() % 601) - 300);
        WriteRaw(fDir + "/noise.raw", noise);
        wind->SetSquelch(60);
        wind->SetPushToTalk(0);
        QTest::mouseClick(talk, Qt::LeftButton);
        QVERIFY(station.IsMicLive());
        const uint64_t beforeNoise = station.GetDatagramsSent();
        Say(fDir + "/noise.raw");
        QTest::mouseClick(talk, Qt::LeftButton);
        QVERIFY(station.GetDatagramsSent() > beforeNoise);
        QVERIFY(!bob->WaitFor({"\"audio\"", "\"talker\"", "\"stopped\""}, kEventMs).empty());
        bob->WriteLine("quit");
        QCOMPARE(bob->WaitForExit(kEventMs), 0);
        wave_t recording;
        QCOMPARE(ReadWaveFile(fDir + "/heard/talker.wav", &recording), 0);
        // The last two seconds recorded are the noise, squelched to nothing.
        QVERIFY(recording.samples.size() > size_t(kRate) * 2);
        int loudest = 0;
        for (size_t i = recording.samples.size() - size_t(kRate) * 3 / 2;
             i < recording.samples.size(); ++i)
            loudest = std::max(loudest, std::abs(int(recording.samples[i])));
        QVERIFY2(loudest <= 16, qPrintable(QString::number(loudest)));

        // Mute: what participants say reaches the real speaker only while it is on; its level
        // is what the speaker meter shows.
        wind->SetVUspk(1);
        std::vector<int16_t> tone(2 * 240);
        for (size_t i = 0; i < 240; ++i)
            tone[2 * i] = tone[2 * i + 1] =
                int16_t(8000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
        auto loudestWhilePlaying = [&] {
            float loudest = 0;
            for (int block = 0; block < 40; ++block) {
                station.Play(tone.data(), int(tone.size() * 2));
                QTest::qWait(30);
                loudest = std::max(loudest, station.UpdateLevels().speaker);
            }
            return loudest;
        };
        QVERIFY(loudestWhilePlaying() > 0.05f);
        wind->SetMute(0);
        QTest::qWait(600);  // what was queued plays out
        QCOMPARE(loudestWhilePlaying(), 0.0f);
        app.GetMainWind()->DoDisconnect();
        app.Quit();
    }
};

QTEST_MAIN(TalkingTest)
#include "talking_qtest.moc"
