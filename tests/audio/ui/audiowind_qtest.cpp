// The audio window offscreen on memory devices: its state with no settings and with stored
// ones (written back when it goes), the device popups, the talk button with the mouse, the
// key and the toggle, the meters and the squelch pointer, and dialogs 154 and 156.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "audio/AudioCodecIds.h"
#include "audio/CMemoryAudioBackend.h"
#include "audio/ui/CAudioWind.h"
#include "audio/ui/CBandwidthDialog.h"
#include "audio/ui/CBevelButton.h"
#include "audio/ui/CG723OptionsDialog.h"
#include "audio/ui/CSquelchControl.h"
#include "audio/ui/CVUMeter.h"
#include "settings/CPref.h"
#include "tests/support/Panes.h"

namespace {

// Every setting key the window reads or writes; init deletes each one so that each test starts
// with no stored settings.
const char* const kKeys[] = {"key_kAudioInDev",  "key_kAudioOutDev",    "kAudioVUspk",
                             "kOutputVolume",    "kAudioMute",          "kAudioVUmic",
                             "kAudioMicGain",    "kAudioMicLive",       "kAudioSquelch",
                             "kAudioPTT",        "kAudioCodecSelect",   "kAudioG723options",
                             "kAudioEchoCancel", "kAudioNoiseSuppress", "kAudioTalkKey"};

// The expected lists in the popup test show which popup each of these default devices lands in:
// "desk mic" only as an input, "Alpha Speakers" only as an output, and "Zed Headset" in both.
std::unique_ptr<IAudioBackend> Devices(std::vector<audio_device_info_t> devices = {
                                           {"Zed Headset", 1, 2, 8000},
                                           {"desk mic", 1, 0, 8000},
                                           {"Alpha Speakers", 0, 2, 8000}}) {
    return std::make_unique<CMemoryAudioBackend>(std::move(devices));
}

// Each test builds a fresh window on the shared preference store, so settings written by one
// window are what the next window in the same test reads.
std::unique_ptr<CAudioWind> MakeWindow(std::unique_ptr<IAudioBackend> backend = Devices()) {
    auto window = std::make_unique<CAudioWind>(nullptr, CPref::Store(), std::move(backend));
    window->Station().SetDeviceWatch(false);  // memory devices run only when pumped
    window->show();
    return window;
}

// A sound system whose next look at its devices finds `plugged` too.
class CPluggableBackend : public CMemoryAudioBackend {
public:
    using CMemoryAudioBackend::CMemoryAudioBackend;
    std::vector<audio_device_info_t> plugged;
    int refreshes = 0;
    // Appends `plugged` to whatever is already listed on every call and counts the calls, so a
    // test can see how many times the window asked for a refresh.
    bool RefreshDevices() override {
        ++refreshes;
        auto devices = GetDevices();
        devices.insert(devices.end(), plugged.begin(), plugged.end());
        SetDevices(devices, 0, 0);
        return true;
    }
};

// Returns the popup's item texts in display order, which lets a test compare both the order and
// the contents.
QStringList Items(QComboBox* popup) {
    QStringList items;
    for (int i = 0; i < popup->count(); ++i)
        items << popup->itemText(i);
    return items;
}

// A fake session for the bandwidth warning: it may send `kbps`.
class CLimitedSession : public IAudioSession {
public:
    // The session reports listeners and a fixed send limit, so the window checks the chosen
    // codec's rate against `kbps`.
    explicit CLimitedSession(int kbps) : fKbps(kbps) {}
    bool HasListeners() override { return true; }
    int GetMaxSendKbps() override { return fKbps; }
    int SendAudio(const uint8_t*, int, int, uint32_t) override { return 1; }
    void SetAudioComponent(std::optional<uint8_t>) override {}

private:
    int fKbps;
};

// Toggles a check box as a keyboard user does.
void Click(QCheckBox* box) {
    // Focus comes first because the space key only toggles the box that has keyboard focus.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

// Answers the first visible dialog of class T with `answer`, polling while a modal loop runs.
template <class T>
class CAnswerer : public QObject {
public:
    // A modal dialog blocks the test inside its own event loop, so the timer keeps firing inside
    // that loop every 20 ms until a matching visible dialog appears.
    explicit CAnswerer(std::function<void(T*)> answer) : fAnswer(std::move(answer)) {
        connect(&fTimer, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<T*>(top); dialog && dialog->isVisible()) {
                    // The timer stops before the answer runs, so each answerer handles one dialog
                    // only once.
                    fTimer.stop();
                    fAnswer(dialog);
                    return;
                }
        });
        fTimer.start(20);
    }

private:
    std::function<void(T*)> fAnswer;
    QTimer fTimer;
};

}  // namespace

class AudioWindTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so no test sees settings left behind by another.
    void init() {
        for (const char* key : kKeys)
            CPref::Delete(key);
    }

    // The expected defaults with nothing stored: speaker off, push-to-talk on with a momentary
    // talk button, the first codec item, a transmit buffer of 60, the options button shown, both
    // sliders at 50, squelch 0, and echo cancellation on with noise suppression off.
    void withoutSettingsTheSpeakerIsOffPushToTalkIsOnAndG7231At53IsChosen() {
        auto window = MakeWindow();
        CAudioStation& station = window->Station();
        QVERIFY(!station.IsSpeakerOn());
        QVERIFY(!Pane<QCheckBox>(window.get(), "MUTE")->isChecked());
        QVERIFY(Pane<QCheckBox>(window.get(), "PTT_")->isChecked());
        QCOMPARE(Pane<CBevelButton>(window.get(), "MIKE")->GetBehaviour(),
                 CBevelButton::kMomentary);
        QCOMPARE(Pane<QComboBox>(window.get(), "CDEC")->currentIndex(), 0);
        QCOMPARE(station.GetCodecSelection(), int(kAudioCodecG723_53));
        QCOMPARE(station.GetAnnouncedCodec(), int(kAudioCodecG723));
        QCOMPARE(station.GetTransmitBufferSize(), 60);
        QVERIFY(!Pane<QPushButton>(window.get(), "OPTN")->isHidden());
        QCOMPARE(Pane<QSlider>(window.get(), "VOLC")->value(), 50);
        QCOMPARE(Pane<QSlider>(window.get(), "MICG")->value(), 50);
        QCOMPARE(Pane<CSquelchControl>(window.get(), "SQLC")->value(), 0);
        QVERIFY(Pane<QCheckBox>(window.get(), "AEC_")->isChecked());
        QVERIFY(!Pane<QCheckBox>(window.get(), "NSUP")->isChecked());
        QVERIFY(station.HasMicrophone() && station.HasSpeaker());
        QVERIFY(!station.IsMicLive());
    }

    void storedSettingsAreAppliedAndWrittenBack_data() {
        QTest::addColumn<int>("codec");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("announced");
        QTest::addColumn<int>("buffer");
        QTest::addColumn<bool>("options");
        // Columns are the stored selection, the expected popup index, the announced codec, the
        // transmit buffer size and whether the options button shows; the last row's -1 index
        // expects no item to be selected.
        QTest::newRow("A-law") << 8 << 3 << 8 << 1200 << false;
        QTest::newRow("mu-law") << 0 << 4 << 0 << 1200 << false;
        QTest::newRow("G.729A") << 18 << 2 << 18 << 80 << false;
        // The 6.3 selection keeps the popup on item 1 and shows the options button, but the
        // announced codec (4) differs from the stored selection (22).
        QTest::newRow("G.723.1 6.3") << 22 << 1 << 4 << 72 << true;
        QTest::newRow("no codec") << 5 << -1 << 31 << 0 << false;
    }

    void storedSettingsAreAppliedAndWrittenBack() {
        QFETCH(int, codec);
        QFETCH(int, item);
        QFETCH(int, announced);
        QFETCH(int, buffer);
        QFETCH(bool, options);
        CPref::Write("kAudioCodecSelect", codec);
        CPref::Write("kOutputVolume", 80);
        CPref::Write("kAudioMicGain", 30);
        CPref::Write("kAudioSquelch", 25);
        CPref::Write("kAudioMute", 1);
        CPref::Write("kAudioPTT", 0);
        CPref::Write("kAudioVUmic", 0);
        CPref::Write("kAudioMicLive", 1);  // never read: the microphone starts off
        CPref::Write("kAudioNoiseSuppress", true);
        // Stored in capitals, yet the popup is expected to show "Zed Headset", and that spelling
        // is written back, so the device name is matched without regard to case.
        CPref::Write("key_kAudioInDev", "ZED HEADSET");
        {
            // The window lives only inside this block; destroying it at the closing brace is what
            // writes the settings back.
            auto window = MakeWindow();
            CAudioStation& station = window->Station();
            QCOMPARE(Pane<QComboBox>(window.get(), "CDEC")->currentIndex(), item);
            QCOMPARE(station.GetAnnouncedCodec(), announced);
            QCOMPARE(station.GetTransmitBufferSize(), buffer);
            QCOMPARE(!Pane<QPushButton>(window.get(), "OPTN")->isHidden(), options);
            QCOMPARE(Pane<QSlider>(window.get(), "VOLC")->value(), 80);
            QCOMPARE(station.GetVolume(), 80);
            QCOMPARE(Pane<QSlider>(window.get(), "MICG")->value(), 30);
            QCOMPARE(Pane<CSquelchControl>(window.get(), "SQLC")->value(), 25);
            // A stored mute of 1 leaves the speaker on, which matches the MUTE box turning the
            // speaker on in controlsCommandTheStation.
            QVERIFY(station.IsSpeakerOn());
            QVERIFY(!station.GetMicMeter());
            QVERIFY(!station.IsMicLive());
            QVERIFY(station.Cleaner().GetNoiseSuppression());
            QCOMPARE(Pane<CBevelButton>(window.get(), "MIKE")->GetBehaviour(),
                     CBevelButton::kToggle);
            QCOMPARE(Pane<QComboBox>(window.get(), "AUIN")->currentText(), QString("Zed Headset"));
            // Changed by the user, then written when the window goes.
            Pane<QSlider>(window.get(), "VOLC")->setValue(65);
            Pane<CSquelchControl>(window.get(), "SQLC")->setValue(40);
            Click(Pane<QCheckBox>(window.get(), "AEC_"));
            QVERIFY(!station.Cleaner().GetEchoCancellation());
        }
        int value = -1;
        QCOMPARE(CPref::Read("kOutputVolume", &value), 0);
        QCOMPARE(value, 65);
        QCOMPARE(CPref::Read("kAudioSquelch", &value), 0);
        QCOMPARE(value, 40);
        QCOMPARE(CPref::Read("kAudioCodecSelect", &value), 0);
        // For the "no codec" row (announced 31), the value read back is 31 instead of the stored
        // 5; every other row reads back the stored selection.
        QCOMPARE(value, announced == 31 ? 31 : codec);
        QCOMPARE(CPref::Read("kAudioMicLive", &value), 0);
        // Although 1 was stored, 0 is written back because the microphone was never live.
        QCOMPARE(value, 0);
        bool echo = true;
        QCOMPARE(CPref::Read("kAudioEchoCancel", &echo), 0);
        QVERIFY(!echo);
        char name[64] = {};
        QCOMPARE(CPref::Read("key_kAudioInDev", name, sizeof name), 0);
        QCOMPARE(QString(name), QString("Zed Headset"));
    }

    void devicePopupsAreSortedWithoutCaseAndHiddenWhenEmpty() {
        auto window = MakeWindow();
        QCOMPARE(Items(Pane<QComboBox>(window.get(), "AUIN")),
                 QStringList({"desk mic", "Zed Headset"}));
        QCOMPARE(Items(Pane<QComboBox>(window.get(), "AOUT")),
                 QStringList({"Alpha Speakers", "Zed Headset"}));
        // The first window is destroyed before the second is built, so only one window uses the
        // store at a time.
        window.reset();
        auto speakersOnly = MakeWindow(Devices({{"Alpha Speakers", 0, 2, 8000}}));
        // With no device that can record, the input popup is hidden while the output popup stays.
        QVERIFY(Pane<QComboBox>(speakersOnly.get(), "AUIN")->isHidden());
        QVERIFY(!Pane<QComboBox>(speakersOnly.get(), "AOUT")->isHidden());
    }

    void openingADevicePopupFindsADevicePluggedInSinceAndKeepsTheChoice() {
        auto owned = std::make_unique<CPluggableBackend>(std::vector<audio_device_info_t>{
            {"Zed Headset", 1, 2, 8000}, {"desk mic", 1, 0, 8000}});
        CPluggableBackend* backend = owned.get();
        auto window = MakeWindow(std::move(owned));
        auto* input = Pane<QComboBox>(window.get(), "AUIN");
        auto* output = Pane<QComboBox>(window.get(), "AOUT");
        input->setCurrentIndex(int(Items(input).indexOf("Zed Headset")));
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // test emits it to stand in for the user picking the headset.
        emit input->activated(input->currentIndex());
        QCOMPARE(window->Station().GetMicrophoneName(), std::string("Zed Headset"));
        backend->plugged = {{"Bright USB Headset", 1, 2, 8000}};
        // The plugged device is not listed yet: the window asks the backend to refresh only when a
        // popup opens.
        QCOMPARE(Items(output), QStringList({"Zed Headset"}));

        output->showPopup();
        // Exactly one refresh, and it updates both popups, including the one that was not opened.
        QCOMPARE(backend->refreshes, 1);
        QCOMPARE(Items(output), QStringList({"Bright USB Headset", "Zed Headset"}));
        QCOMPARE(Items(input), QStringList({"Bright USB Headset", "desk mic", "Zed Headset"}));
        // The refresh rebuilds the lists but keeps the chosen microphone selected and running.
        QCOMPARE(input->currentText(), QString("Zed Headset"));
        QCOMPARE(window->Station().GetMicrophoneName(), std::string("Zed Headset"));
        QVERIFY(window->Station().HasSpeaker());
        QVERIFY(window->Station().HasMicrophone());
        output->hidePopup();

        // The new device is there to choose.
        output->setCurrentIndex(0);
        // Item 0 is the new headset, because "Bright" sorts before "Zed".
        emit output->activated(0);
        QCOMPARE(window->Station().GetSpeakerName(), std::string("Bright USB Headset"));
    }

    void theTalkButtonIsLiveWhileHeldOrTogglesAndTheKeyWorksToo() {
        auto window = MakeWindow();
        window->show();
        CAudioStation& station = window->Station();
        auto* talk = Pane<CBevelButton>(window.get(), "MIKE");
        QTest::mousePress(talk, Qt::LeftButton);
        QVERIFY(station.IsMicLive());
        QTest::mouseRelease(talk, Qt::LeftButton);
        QVERIFY(!station.IsMicLive());
        // With no stored key, F8 is the talk key; in momentary mode it keeps the microphone live
        // only while it is held.
        QTest::keyPress(window.get(), Qt::Key_F8);
        QVERIFY(station.IsMicLive());
        QTest::keyRelease(window.get(), Qt::Key_F8);
        QVERIFY(!station.IsMicLive());

        // Toggle mode: clicks and the key turn it on and off.
        Click(Pane<QCheckBox>(window.get(), "PTT_"));
        QTest::mouseClick(talk, Qt::LeftButton);
        QVERIFY(station.IsMicLive());
        QTest::mouseClick(talk, Qt::LeftButton);
        QVERIFY(!station.IsMicLive());
        QTest::keyClick(window.get(), Qt::Key_F8);
        QVERIFY(station.IsMicLive());
        // Changing the mode while talking turns the microphone off.
        Click(Pane<QCheckBox>(window.get(), "PTT_"));
        QVERIFY(!station.IsMicLive());
        QCOMPARE(talk->GetValue(), 0);
    }

    void controlsCommandTheStation() {
        auto window = MakeWindow();
        CAudioStation& station = window->Station();
        Pane<QSlider>(window.get(), "MICG")->setValue(90);
        QCOMPARE(station.GetMicGain(), 90);
        // Checking MUTE, which starts unchecked, turns the speaker on.
        Click(Pane<QCheckBox>(window.get(), "MUTE"));
        QVERIFY(station.IsSpeakerOn());
        Click(Pane<QCheckBox>(window.get(), "SPKC"));
        QVERIFY(!station.GetSpeakerMeter());
        // Item 3 is A-law, which has no options, so the options button hides, and the microphone
        // restarts with the new codec.
        Pane<QComboBox>(window.get(), "CDEC")->setCurrentIndex(3);
        emit Pane<QComboBox>(window.get(), "CDEC")->activated(3);
        QCOMPARE(station.GetCodecSelection(), int(kAudioCodecAlaw));
        QVERIFY(Pane<QPushButton>(window.get(), "OPTN")->isHidden());
        QVERIFY(station.IsMicThreadRunning());  // the microphone was started again
    }

    void aDeviceThatStopsIsToldOnceAndChoosingItAgainWorks() {
        auto window = MakeWindow();
        CAudioStation& station = window->Station();
        // Watching is switched on only now, so the memory devices, which never report activity,
        // look silent.
        station.SetDeviceWatch(true);  // the memory devices never call back: they "stopped"
        // CheckDevices takes a time in ms: at 1000 nothing is reported yet, and at 1000 +
        // kSilentDeviceMs + 1 the silence has lasted past the limit, so the notice names both
        // devices.
        window->CheckDevices(1000);
        QVERIFY(window->DeviceNotice().isEmpty());
        window->CheckDevices(1000 + CAudioStation::kSilentDeviceMs + 1);
        QVERIFY2(window->DeviceNotice().contains("microphone and speaker"),
                 qPrintable(window->DeviceNotice()));
        // The microphone thread stops on its own, so the test polls for up to 5 s instead of
        // checking at once.
        QVERIFY(QTest::qWaitFor([&] { return !station.IsMicThreadRunning(); }, 5000));
        QVERIFY(!station.HasSpeaker());
        window->SetMicLive(1);  // talking into a lost microphone is harmless
        window->SetMicLive(0);
        // Chosen again, both run and the notice goes.
        for (const char* id : {"AUIN", "AOUT"}) {
            auto* popup = PaneNamed<QComboBox>(window.get(), id);
            // Re-emitting activated for the current item stands in for the user choosing the same
            // device again, which restarts it.
            emit popup->activated(popup->currentIndex());
        }
        QVERIFY(window->DeviceNotice().isEmpty());
        QVERIFY(station.IsMicThreadRunning());
        QVERIFY(station.HasSpeaker());
    }

    void meterSegmentsLightByLevel_data() {
        QTest::addColumn<float>("power");
        QTest::addColumn<int>("lit");
        // At full power (1.0) 15 segments light, at 0.1 (-20 dB) 8 light, at 0 none, and at 5.7
        // all 20 light; every segment at or above `lit` must stay dark.
        QTest::newRow("0 dB") << 1.0f << 15;
        QTest::newRow("-20 dB") << 0.1f << 8;
        QTest::newRow("silence") << 0.0f << 0;
        QTest::newRow("+15.1 dB") << 5.7f << 20;
    }

    void meterSegmentsLightByLevel() {
        QFETCH(float, power);
        QFETCH(int, lit);
        CVUMeter meter;
        meter.resize(16, 100);
        meter.SetLevel(power);
        for (int i = 0; i < CVUMeter::kSegments; ++i)
            QCOMPARE(meter.IsLit(i), i < lit);
        // Segment 0 at the bottom, one pixel narrower at each end.
        QCOMPARE(meter.SegmentRect(0).bottom(), 100 - 2);
        QCOMPARE(meter.SegmentRect(19).top(), 1);
    }

    void theSquelchPointerFollowsItsValueAndADrag() {
        CSquelchControl squelch;
        squelch.resize(12, 109);
        squelch.SetValue(50);
        // The pointer sits at height - 4 - value: for 109 and 50 that is 55, and its rectangle
        // spans 51 to 59, four pixels each side.
        QCOMPARE(squelch.PointerY(), 109 - 54);
        QCOMPARE(squelch.PointerRect().top(), 109 - 58);
        QCOMPARE(squelch.PointerRect().bottom(), 109 - 50);
        squelch.SetValue(150);
        // Values above 100 are clamped to 100.
        QCOMPARE(squelch.value(), 100);
        squelch.SetValue(50);
        // A press beside the pointer does nothing; a drag of the pointer sets the value.
        QTest::mousePress(&squelch, Qt::LeftButton, {}, QPoint(6, 100));
        QTest::mouseRelease(&squelch, Qt::LeftButton, {}, QPoint(6, 100));
        QCOMPARE(squelch.value(), 50);
        QTest::mousePress(&squelch, Qt::LeftButton, {}, QPoint(6, squelch.PointerY()));
        // A move event with the left button held is sent directly; at y 109 - 4 - 25 = 80 it maps
        // back to the value 25.
        QMouseEvent move(QEvent::MouseMove, QPointF(6, 109 - 4 - 25), QPointF(), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&squelch, &move);
        QTest::mouseRelease(&squelch, Qt::LeftButton, {}, QPoint(6, 109 - 4 - 25));
        QCOMPARE(squelch.value(), 25);
    }

    void theBandwidthWarningExplainsAndTheButtonGoesOff() {
        auto window = MakeWindow();
        window->show();
        CAudioStation& station = window->Station();
        Pane<QComboBox>(window.get(), "CDEC")->setCurrentIndex(4);  // G.711 mu-law, 64 kbit/s
        emit Pane<QComboBox>(window.get(), "CDEC")->activated(4);
        // The session allows only 30 kbit/s against the codec's 64, so going live triggers the
        // bandwidth dialog.
        station.SetConnection(std::make_shared<CLimitedSession>(30));
        QString shown;
        // The answerer must exist before the click, because the dialog's modal loop blocks the
        // click until someone answers it.
        CAnswerer<CBandwidthDialog> answerer([&](CBandwidthDialog* dialog) {
            shown = dialog->Text();
            QTest::mouseClick(Pane<QPushButton>(dialog, "OKAY"), Qt::LeftButton);
        });
        // Toggle mode is used so that a single click asks to go live; after the dialog, the button
        // value returns to 0 and the microphone stays off.
        Click(Pane<QCheckBox>(window.get(), "PTT_"));  // toggle
        QTest::mouseClick(Pane<CBevelButton>(window.get(), "MIKE"), Qt::LeftButton);
        QVERIFY2(shown.contains("64 kbit/s") && shown.contains("30 kbit/s"), qPrintable(shown));
        QVERIFY(!station.IsMicLive());
        QCOMPARE(Pane<CBevelButton>(window.get(), "MIKE")->GetValue(), 0);
        // Detaches the fake session before the window goes.
        station.SetConnection(nullptr);
    }

    void g7231OptionsAreChosenInTheirDialog() {
        auto window = MakeWindow();
        window->show();
        // Ticking USVX and pressing OKAY must set UseVx to 1 and leave a sending codec in place.
        CAnswerer<CG723OptionsDialog> answerer([](CG723OptionsDialog* dialog) {
            Click(Pane<QCheckBox>(dialog, "USVX"));
            QTest::mouseClick(Pane<QPushButton>(dialog, "OKAY"), Qt::LeftButton);
        });
        // The options button is shown by default because the default codec has options.
        QTest::mouseClick(Pane<QPushButton>(window.get(), "OPTN"), Qt::LeftButton);
        QCOMPARE(window->Station().GetG723Options().UseVx, 1);
        QVERIFY(window->Station().HasSendingCodec());
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init before each one.
QTEST_MAIN(AudioWindTest)
#include "audiowind_qtest.moc"
