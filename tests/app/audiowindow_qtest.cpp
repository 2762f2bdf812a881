// The audio window across starts: a first start shows it, a start after quitting with it
// closed does not, command 10009 brings it back, and the legacy record answers when the
// preference is missing.
#include <QTest>

#include "app/CAppearanceApp.h"
#include "audio/ui/CAudioWind.h"
#include "foundation/CRepeater.h"
#include "settings/CPref.h"
#include "settings/CPreferences.h"
#include "tests/app/AppTestSupport.h"

class AudioWindowTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;

    // Starts the program on memory devices; whether the audio window came up.
    bool StartShowsAudioWindow(TestApp& app) {
        app.GetConference().Audio().SetBackendFactory(MemorySpeakers({"Desk Speakers"}));
        app.Start();
        CAudioWind* window = CAudioWind::GetAudioWind();
        if (window)
            window->Station().SetDeviceWatch(false);
        return window && window->isVisible();
    }

private slots:
    void initTestCase() { LoadPreferences(fPreferences); }

    void theWindowComesBackAsItWasLeft() {
        CPref::Delete("kAudioWindVisible");
        {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            QVERIFY(StartShowsAudioWindow(app));  // a first start shows it
            CAudioWind::GetAudioWind()->close();  // closing it deletes it: no audio
            QTRY_VERIFY(!CAudioWind::GetAudioWind());
            app.Quit();
        }
        int visible = -1;
        QCOMPARE(CPref::Read("kAudioWindVisible", &visible), 0);
        QCOMPARE(visible, 0);
        {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            QVERIFY(!StartShowsAudioWindow(app));
            app.ObeyCommand(CAppearanceApp::kCommandShowAudioWindow, nullptr);
            QVERIFY(CAudioWind::GetAudioWind() && CAudioWind::GetAudioWind()->isVisible());
            CAudioWind::GetAudioWind()->Station().SetDeviceWatch(false);
            app.Quit();
        }
        // Without the preference the legacy record decides; it was written at the last quit.
        CPref::Delete("kAudioWindVisible");
        {
            TestApp app(CRepeaterLoop::Main(), fPreferences);
            QVERIFY(StartShowsAudioWindow(app));
            app.Quit();
        }
        QVERIFY(!CAudioWind::GetAudioWind());
        CPref::Write("kAudioWindVisible", 0);
    }
};

QTEST_MAIN(AudioWindowTest)
#include "audiowindow_qtest.moc"
